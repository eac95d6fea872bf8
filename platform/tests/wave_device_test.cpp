// The wave devices: the run's lists and how a device is selected, the
// virtual device paced by a ManualClock (which headers come back when, the
// position, pause before start, reset, underruns, what it keeps), its input,
// its failure hooks, and ALSA's file plugin as a device that needs no card.
#include "platform/alsa_wave.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "platform/testing/test_home.h"
#include "platform/wave_device.h"
#include "platform/wave_device_list.h"
#include "platform/wave_stream.h"
#include "platform/testing/wait_cap.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <numeric>
#include <thread>
#include <vector>

using namespace platform;
namespace fs = std::filesystem;

namespace {

// nBlockAlign is bytes per frame: 2 channels of 16 bits give 4, and at 48000 Hz nAvgBytesPerSec is
// then 192000.
WaveFormatEx pcm(uint32_t rate, uint16_t channels, uint16_t bits) {
    WaveFormatEx f;
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = channels;
    f.nSamplesPerSec = rate;
    f.wBitsPerSample = bits;
    f.nBlockAlign = static_cast<uint16_t>(channels * bits / 8);
    f.nAvgBytesPerSec = rate * f.nBlockAlign;
    return f;
}

const WaveFormatEx CdFormat = pcm(44100, 2, 16);
const WaveFormatEx DatFormat = pcm(48000, 2, 16);
// queue() multiplies this by 4 bytes a frame, so 1 ms of DatFormat is 192 bytes.
constexpr int64_t MsFrames = 48; // frames of a millisecond in DatFormat

/// What a device told its owner, in order.
class Notices {
public:
    // The callback may run on a device's own thread, so every count and list change takes the
    // mutex and wakes anyone blocked in waitForDone.
    WaveCallback callback() {
        return [this](WaveMessage message, WaveHdr* header) {
            std::lock_guard lock(m_mutex);
            // Open and Close are only counted. Every other message is taken as a header given
            // back, and the headers are kept in the order they arrive.
            if (message == WaveMessage::Open)
                ++opens;
            else if (message == WaveMessage::Close)
                ++closes;
            else
                m_done.push_back(header);
            m_changed.notify_all();
        };
    }
    // Returns a copy, so the caller reads a snapshot while the device may go on adding headers.
    std::vector<WaveHdr*> done() {
        std::lock_guard lock(m_mutex);
        return m_done;
    }
    /// For devices that run on real time (ALSA): waits up to WaitCap.
    bool waitForDone(size_t count) {
        // Returns false if count is not reached within WaitCap, so the caller's ASSERT fails
        // instead of hanging.
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, platform::testsupport::WaitCap,
                                  [&] { return m_done.size() >= count; });
    }
    int opens = 0;
    int closes = 0;

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<WaveHdr*> m_done;
};

/// A header with its own data, the bytes counting from First.
struct Buffer {
    // Fills data with first, first+1, and so on, wrapping at 256, so buffers begun at different
    // values can be told apart in what a device played or a file holds. header.lpData points at
    // data's storage.
    Buffer(size_t bytes, uint8_t first = 0) : data(bytes) {
        std::iota(data.begin(), data.end(), first);
        header.lpData = data.data();
        header.dwBufferLength = static_cast<uint32_t>(bytes);
    }
    std::vector<uint8_t> data;
    WaveHdr header;
};

// Reads the whole file as bytes. A file that cannot be opened gives an empty vector.
std::vector<uint8_t> fileBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// ---------------------------------------------------------------------------

TEST(WaveDeviceSelection, ReadsTheVirtualDeviceAndAlsaNames) {
    // Each case gives the text, whether it selects a device, and the expected kind, pacing,
    // capture file and ALSA name. For a rejected text the other fields are not checked.
    struct Case {
        const char* text;
        bool selects;
        WaveDeviceSelection::Kind kind;
        bool paced;
        const char* capture;
        const char* alsaName;
    };
    // Blanks around the text are ignored, virtual options may come in any order, and paced is the
    // default. Rejected: empty text, alsa with no name, a prefix run on into other letters, an
    // unknown option, an empty capture path, and an ALSA name without "alsa:".
    const Case cases[] = {
        {"virtual", true, WaveDeviceSelection::Kind::Virtual, true, "", ""},
        {" virtual:unpaced,capture=/tmp/a.raw ", true, WaveDeviceSelection::Kind::Virtual, false,
         "/tmp/a.raw", ""},
        {"virtual:capture=/tmp/b.raw,paced", true, WaveDeviceSelection::Kind::Virtual, true,
         "/tmp/b.raw", ""},
        {"alsa:file:FILE=/tmp/x.raw,FORMAT=raw", true, WaveDeviceSelection::Kind::Alsa, true, "",
         "file:FILE=/tmp/x.raw,FORMAT=raw"},
        {"", false, {}, true, "", ""},
        {"alsa:", false, {}, true, "", ""},
        {"virtualx", false, {}, true, "", ""},
        {"virtual:loud", false, {}, true, "", ""},
        {"virtual:capture=", false, {}, true, "", ""},
        {"hw:0", false, {}, true, "", ""},
    };
    for (const Case& c : cases) {
        const auto selection = parseWaveDeviceSelection(c.text);
        ASSERT_EQ(selection.has_value(), c.selects) << c.text;
        if (!selection)
            continue;
        EXPECT_EQ(selection->kind, c.kind) << c.text;
        EXPECT_EQ(selection->virtualOptions.paced, c.paced) << c.text;
        EXPECT_EQ(selection->virtualOptions.captureFile, fs::path(c.capture)) << c.text;
        EXPECT_EQ(selection->alsaName, c.alsaName) << c.text;
    }
}

// With no variable and no file there is no selection. The audio.ini setting, with CRLF line ends,
// then selects an unpaced virtual device, and the variable overrides it with ALSA.
TEST(WaveDeviceSelection, TheEnvironmentWinsOverTheSetting) {
    testsupport::useFreshHome();
    ::unsetenv(WaveDeviceVariable);
    EXPECT_FALSE(configuredWaveDeviceSelection());
    std::ofstream(configDir() / "audio.ini") << "[Devices]\r\nSelect=virtual:unpaced\r\n";
    auto selection = configuredWaveDeviceSelection();
    ASSERT_TRUE(selection);
    EXPECT_FALSE(selection->virtualOptions.paced);
    ::setenv(WaveDeviceVariable, "alsa:file:FILE=/dev/null", 1);
    selection = configuredWaveDeviceSelection();
    ::unsetenv(WaveDeviceVariable);
    ASSERT_TRUE(selection);
    EXPECT_EQ(selection->kind, WaveDeviceSelection::Kind::Alsa);
}

TEST(WaveDeviceList, AlsasNullDeviceNeverCountsAsASoundCard) {
    // Whatever PCMs the machine lists, none of the hints is named "null".
    for (const AlsaPcmHint& hint : alsaPcmHints())
        EXPECT_NE(hint.name, "null");
}

TEST(WaveDeviceList, WithoutASelectionAndWithoutCardsThereIsNoDevice) {
    // An empty selection on a host with no cards leaves both lists empty, and even WAVE_MAPPER
    // answers BADDEVICEID.
    ScopedWaveDevices none("");
    EXPECT_EQ(waveOutGetNumDevs(), 0u);
    EXPECT_EQ(waveInGetNumDevs(), 0u);
    WaveCaps caps;
    EXPECT_EQ(waveOutGetDevCaps(0, caps), MMSYSERR_BADDEVICEID);
    EXPECT_EQ(waveOutGetDevCaps(WAVE_MAPPER, caps), MMSYSERR_BADDEVICEID);
    std::unique_ptr<WaveDevice> device;
    EXPECT_EQ(waveOutOpen(&device, WAVE_MAPPER, CdFormat, nullptr, 0), MMSYSERR_BADDEVICEID);
    EXPECT_EQ(selectedVirtualWaveDevice(), nullptr);
}

TEST(WaveDeviceList, TheSelectedVirtualDeviceIsListedFirstInBothDirectionsAndIsTheMapper) {
    // The virtual device alone is id 0 for output and for input, and WAVE_MAPPER resolves to it.
    // Ids 1 and -2 are out of range.
    ScopedWaveDevices devices("virtual");
    ASSERT_NE(devices.virtualDevice(), nullptr);
    EXPECT_EQ(waveOutGetNumDevs(), 1u);
    EXPECT_EQ(waveInGetNumDevs(), 1u);
    for (const int32_t id : {0, WAVE_MAPPER}) {
        WaveCaps caps;
        ASSERT_EQ(waveOutGetDevCaps(id, caps), MMSYSERR_NOERROR);
        EXPECT_EQ(caps.productName, "Virtual wave device");
        EXPECT_EQ(caps.formats, WAVE_FORMAT_ALL_BANDS);
    }
    WaveCaps caps;
    EXPECT_EQ(waveOutGetDevCaps(1, caps), MMSYSERR_BADDEVICEID);
    EXPECT_EQ(waveOutGetDevCaps(-2, caps), MMSYSERR_BADDEVICEID);
    // With WAVE_FORMAT_QUERY the device pointer may be null because the format is only checked:
    // 16-bit passes, 12-bit is refused with WAVERR_BADFORMAT.
    EXPECT_EQ(waveOutOpen(nullptr, 0, CdFormat, nullptr, WAVE_FORMAT_QUERY), MMSYSERR_NOERROR);
    WaveFormatEx odd = pcm(44100, 2, 12);
    EXPECT_EQ(waveOutOpen(nullptr, 0, odd, nullptr, WAVE_FORMAT_QUERY), WAVERR_BADFORMAT);
    EXPECT_EQ(waveInOpen(nullptr, WAVE_MAPPER, pcm(11025, 1, 8), nullptr, WAVE_FORMAT_QUERY),
              MMSYSERR_NOERROR);
}

TEST(WaveDeviceList, EveryCodeADeviceAnswersHasAText) {
    // Each of the 13 listed codes gets a non-empty text. An unknown code answers BADERRNUM and
    // leaves the caller's string as it was.
    for (const MMRESULT code :
         {MMSYSERR_NOERROR, MMSYSERR_ERROR, MMSYSERR_BADDEVICEID, MMSYSERR_ALLOCATED,
          MMSYSERR_INVALHANDLE, MMSYSERR_NODRIVER, MMSYSERR_NOMEM, MMSYSERR_NOTSUPPORTED,
          MMSYSERR_INVALFLAG, MMSYSERR_INVALPARAM, WAVERR_BADFORMAT, WAVERR_STILLPLAYING,
          WAVERR_UNPREPARED}) {
        std::string text;
        EXPECT_EQ(waveOutGetErrorText(code, text), MMSYSERR_NOERROR) << code;
        EXPECT_FALSE(text.empty()) << code;
    }
    std::string text = "kept";
    EXPECT_EQ(waveInGetErrorText(999, text), MMSYSERR_BADERRNUM);
    EXPECT_EQ(text, "kept");
}

// ---------------------------------------------------------------------------
// The virtual output on a ManualClock

class VirtualWaveOutput : public ::testing::Test {
protected:
    void SetUp() override {
        device = devices.virtualDevice();
        // Opens the output at 48 kHz, stereo, 16 bits, with the callback feeding notices.
        ASSERT_EQ(waveOutOpen(&out, 0, DatFormat, notices.callback(), 0), MMSYSERR_NOERROR);
    }
    void TearDown() override {
        // Reset gives back any header still queued, because close answers STILLPLAYING while
        // headers are queued. A test that closed out itself resets the pointer, so this step is
        // skipped.
        if (out) {
            out->reset();
            EXPECT_EQ(out->close(), MMSYSERR_NOERROR);
        }
    }
    /// Prepares and queues a buffer of Ms milliseconds.
    Buffer& queue(int64_t ms) {
        // The size is ms × 48 frames × 4 bytes, so 100 ms is 19200 bytes. The pattern starts at 16
        // times the buffer's index, so each buffer's bytes differ.
        buffers.push_back(std::make_unique<Buffer>(static_cast<size_t>(ms * MsFrames * 4),
                                                   static_cast<uint8_t>(buffers.size() * 16)));
        WaveHdr* h = &buffers.back()->header;
        EXPECT_EQ(out->prepareHeader(h), MMSYSERR_NOERROR);
        EXPECT_EQ(out->write(h), MMSYSERR_NOERROR);
        return *buffers.back();
    }
    void advanceMs(int64_t ms) {
        // The clock counts microseconds. settle lets the device catch up to the new time before
        // the test looks, so no real time passes.
        clock.advance(ms * 1000);
        device->settle();
    }
    int64_t positionFrames() {
        WaveTimeUnit unit = WaveTimeUnit::Samples;
        int64_t value = -1;
        EXPECT_EQ(out->getPosition(unit, value), MMSYSERR_NOERROR);
        return value;
    }
    size_t doneCount() { return notices.done().size(); }

    // Members are built in order: the manual clock is installed by ScopedClock before
    // ScopedWaveDevices makes the virtual device.
    ManualClock clock;
    ScopedClock scopedClock{clock};
    ScopedWaveDevices devices{"virtual"};
    VirtualWaveDevice* device = nullptr;
    Notices notices;
    std::unique_ptr<WaveDevice> out;
    std::vector<std::unique_ptr<Buffer>> buffers;
};

TEST_F(VirtualWaveOutput, AHeaderComesBackOnlyWhenTheClockHasPlayedItsLastSample) {
    EXPECT_EQ(notices.opens, 1);
    // Two 100 ms headers. At 99 ms nothing is back and the position is 99 × 48 = 4752 frames. At
    // 100 ms the first comes back with DONE set and INQUEUE clear, while the second is still
    // queued.
    queue(100);
    queue(100);
    device->settle();
    EXPECT_EQ(doneCount(), 0u);
    advanceMs(99);
    EXPECT_EQ(doneCount(), 0u);
    EXPECT_EQ(positionFrames(), 99 * MsFrames);
    advanceMs(1);
    ASSERT_EQ(doneCount(), 1u);
    EXPECT_EQ(notices.done()[0], &buffers[0]->header);
    EXPECT_TRUE(buffers[0]->header.dwFlags.load() & WHDR_DONE);
    EXPECT_FALSE(buffers[0]->header.dwFlags.load() & WHDR_INQUEUE);
    EXPECT_TRUE(buffers[1]->header.dwFlags.load() & WHDR_INQUEUE);
    // At 250 ms both are back, and the position holds at the 200 ms actually played instead of
    // following the clock.
    advanceMs(150);
    EXPECT_EQ(doneCount(), 2u);
    EXPECT_EQ(positionFrames(), 200 * MsFrames) << "the position ran on without anything to play";
    std::vector<uint8_t> expected = buffers[0]->data;
    expected.insert(expected.end(), buffers[1]->data.begin(), buffers[1]->data.end());
    // played() holds the bytes in the order they were played: both buffers, end to end.
    EXPECT_EQ(device->played(), expected);
    EXPECT_EQ(device->underruns(), 0);
}

TEST_F(VirtualWaveOutput, APauseBeforeAnythingIsQueuedHoldsUntilTheRestart) {
    // A pause before the first write holds the queue: 500 ms pass with nothing back and the
    // position at 0.
    ASSERT_EQ(out->pause(), MMSYSERR_NOERROR);
    queue(50);
    queue(50);
    advanceMs(500);
    EXPECT_EQ(doneCount(), 0u);
    EXPECT_EQ(positionFrames(), 0);
    ASSERT_EQ(out->restart(), MMSYSERR_NOERROR);
    advanceMs(50);
    EXPECT_EQ(doneCount(), 1u);
    // After the restart the first buffer ends at 50 ms. The pause then freezes 20 ms, so the
    // second buffer needs 30 + 20 ms more rather than 30, and the position counts only the 100 ms
    // played.
    ASSERT_EQ(out->pause(), MMSYSERR_NOERROR);
    advanceMs(20);
    ASSERT_EQ(out->restart(), MMSYSERR_NOERROR);
    advanceMs(30);
    EXPECT_EQ(doneCount(), 1u) << "the pause was not held";
    advanceMs(20);
    EXPECT_EQ(doneCount(), 2u);
    EXPECT_EQ(positionFrames(), 100 * MsFrames);
}

TEST_F(VirtualWaveOutput, AResetGivesBackEveryHeaderInOrderKeepsThePauseAndStartsThePositionAgain) {
    // Four 100 ms headers, 150 ms played, then a pause and a reset. All four come back in queue
    // order, with DONE set and INQUEUE clear, before reset returns.
    for (int i = 0; i < 4; ++i)
        queue(100);
    advanceMs(150);
    ASSERT_EQ(out->pause(), MMSYSERR_NOERROR);
    ASSERT_EQ(out->reset(), MMSYSERR_NOERROR);
    // Every header is back before the reset returns.
    const std::vector<WaveHdr*> done = notices.done();
    ASSERT_EQ(done.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(done[i], &buffers[i]->header);
        EXPECT_EQ(buffers[i]->header.dwFlags.load() & (WHDR_DONE | WHDR_INQUEUE), WHDR_DONE);
    }
    // The position starts again at 0, while playedBytes keeps the 150 ms that played: 150 × 48 × 4
    // = 28800 bytes.
    EXPECT_EQ(positionFrames(), 0);
    EXPECT_EQ(device->playedBytes(), 150 * MsFrames * 4)
        << "a reset keeps what had played, and only that";
    // The pause survives the reset: a 10 ms header waits through 100 ms and plays only after
    // restart, making the position 10 ms of frames.
    queue(10);
    advanceMs(100);
    EXPECT_EQ(doneCount(), 4u) << "the reset lifted the pause";
    ASSERT_EQ(out->restart(), MMSYSERR_NOERROR);
    advanceMs(10);
    EXPECT_EQ(doneCount(), 5u);
    EXPECT_EQ(positionFrames(), 10 * MsFrames);
}

TEST_F(VirtualWaveOutput, AGapInThePlayingIsCountedAndAddsNoSilence) {
    queue(10);
    advanceMs(10);
    // The second header comes exactly as the first ends, so there is no gap. The third is queued
    // at 40 ms although the second ended at 20 ms, and that counts as one underrun, seen from the
    // device and from the handle's xruns. playedBytes is 30 ms of data, with no silence for the
    // gap.
    queue(10); // in time: no gap
    advanceMs(30);
    EXPECT_EQ(device->underruns(), 0);
    queue(10); // 20 ms late
    advanceMs(10);
    EXPECT_EQ(doneCount(), 3u);
    EXPECT_EQ(device->underruns(), 1);
    EXPECT_EQ(out->xruns(), 1);
    EXPECT_EQ(device->playedBytes(), 30 * MsFrames * 4);
}

TEST_F(VirtualWaveOutput, TheOwnersMistakesAreAnsweredWithTheirCodes) {
    Buffer loose(64);
    // A header that was never prepared is refused with UNPREPARED. A queued header can be neither
    // unprepared nor written again, close is refused while it plays, and start answers
    // NOTSUPPORTED on an output.
    EXPECT_EQ(out->write(&loose.header), WAVERR_UNPREPARED);
    Buffer& queued = queue(10);
    EXPECT_EQ(out->unprepareHeader(&queued.header), WAVERR_STILLPLAYING);
    EXPECT_EQ(out->write(&queued.header), WAVERR_STILLPLAYING);
    EXPECT_EQ(out->close(), WAVERR_STILLPLAYING);
    EXPECT_EQ(out->start(), MMSYSERR_NOTSUPPORTED);
    advanceMs(10);
    // Once played, the header can be unprepared, which clears PREPARED, and close sends one Close
    // notice. The closed handle then answers INVALHANDLE and is dropped, so TearDown skips it.
    EXPECT_EQ(out->unprepareHeader(&queued.header), MMSYSERR_NOERROR);
    EXPECT_FALSE(queued.header.dwFlags.load() & WHDR_PREPARED);
    EXPECT_EQ(out->close(), MMSYSERR_NOERROR);
    EXPECT_EQ(notices.closes, 1);
    EXPECT_EQ(out->reset(), MMSYSERR_INVALHANDLE);
    out.reset();
}

TEST_F(VirtualWaveOutput, OnlyOneOutputIsOpenAtATime) {
    std::unique_ptr<WaveDevice> second;
    // The fixture's output is still open, so a second open of id 0 answers ALLOCATED even in
    // another format, and the device counted one open.
    EXPECT_EQ(waveOutOpen(&second, 0, CdFormat, nullptr, 0), MMSYSERR_ALLOCATED);
    EXPECT_EQ(device->opens(), 1);
}

TEST_F(VirtualWaveOutput, DestroyingAnOpenDeviceGivesItsHeadersBackAndClosesIt) {
    Buffer& a = queue(100);
    // Destroying the handle with a header queued leaves that header DONE and not INQUEUE, but
    // sends no notice. The device is then free for a new open.
    out.reset();
    EXPECT_EQ(a.header.dwFlags.load() & (WHDR_DONE | WHDR_INQUEUE), WHDR_DONE);
    EXPECT_EQ(doneCount(), 0u) << "no notice reaches an owner that is going";
    std::unique_ptr<WaveDevice> again;
    EXPECT_EQ(waveOutOpen(&again, 0, CdFormat, nullptr, 0), MMSYSERR_NOERROR);
    EXPECT_EQ(again->close(), MMSYSERR_NOERROR);
}

struct HookCase {
    const char* name;
    // Picks the call the test makes fail, and names the instance after it.
    WaveStep step;
};

class VirtualWaveHooks : public VirtualWaveOutput,
                         public ::testing::WithParamInterface<HookCase> {};

// A failing step answers its code and changes nothing.
TEST_P(VirtualWaveHooks, AFailingStepAnswersItsCodeAndChangesNothing) {
    // The header is queued before the hook is set. After the failing call and clearSteps it still
    // plays to its end, which shows that the failure did not stop the device.
    Buffer& a = queue(10);
    device->setStep(GetParam().step, WaveStepAction::fail(MMSYSERR_NOMEM));
    MMRESULT result = MMSYSERR_NOERROR;
    WaveTimeUnit unit = WaveTimeUnit::Samples;
    int64_t value = 0;
    Buffer b(64);
    // Each step is driven through its own call. A failing prepare leaves PREPARED clear, a failing
    // write leaves the header out of the queue, and a failing reset leaves header a queued.
    switch (GetParam().step) {
    case WaveStep::Prepare:
        result = out->prepareHeader(&b.header);
        EXPECT_FALSE(b.header.dwFlags.load() & WHDR_PREPARED);
        break;
    case WaveStep::Write:
        out->prepareHeader(&b.header);
        result = out->write(&b.header);
        EXPECT_FALSE(b.header.dwFlags.load() & WHDR_INQUEUE);
        break;
    case WaveStep::Pause:
        result = out->pause();
        break;
    case WaveStep::Reset:
        result = out->reset();
        EXPECT_TRUE(a.header.dwFlags.load() & WHDR_INQUEUE);
        break;
    case WaveStep::Position:
        result = out->getPosition(unit, value);
        break;
    default:
        break;
    }
    EXPECT_EQ(result, MMSYSERR_NOMEM);
    device->clearSteps();
    advanceMs(10);
    EXPECT_EQ(doneCount(), 1u) << "the device stopped playing";
}

// Each instance is named after its step, so a failure shows which call was made to fail.
INSTANTIATE_TEST_SUITE_P(Steps, VirtualWaveHooks,
                         ::testing::Values(HookCase{"Prepare", WaveStep::Prepare},
                                           HookCase{"Write", WaveStep::Write},
                                           HookCase{"Pause", WaveStep::Pause},
                                           HookCase{"Reset", WaveStep::Reset},
                                           HookCase{"Position", WaveStep::Position}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(VirtualWaveOutput, ASilentWriteHangsTheDeviceFromThatHeaderOnUntilAReset) {
    queue(10);
    // The silent write accepts the second header but never plays it, and the third waits behind
    // it. After 100 ms only the first is back, close is refused, and reset gives back the two held
    // headers. A header queued after that plays in 10 ms.
    device->setStep(WaveStep::Write, WaveStepAction::silent());
    queue(10);
    device->clearSteps();
    queue(10);
    advanceMs(100);
    EXPECT_EQ(doneCount(), 1u);
    EXPECT_EQ(out->close(), WAVERR_STILLPLAYING);
    ASSERT_EQ(out->reset(), MMSYSERR_NOERROR);
    EXPECT_EQ(doneCount(), 3u);
    queue(10);
    advanceMs(10);
    EXPECT_EQ(doneCount(), 4u);
}

TEST_F(VirtualWaveOutput, ASilentResetGivesNothingBackAndASilentCloseSendsNoNotice) {
    Buffer& a = queue(100);
    // A silent reset answers NOERROR but gives nothing back, and the header stays INQUEUE. A real
    // reset then empties the queue so close can succeed, and the silent close sends no Close
    // notice.
    device->setStep(WaveStep::Reset, WaveStepAction::silent());
    EXPECT_EQ(out->reset(), MMSYSERR_NOERROR);
    EXPECT_TRUE(a.header.dwFlags.load() & WHDR_INQUEUE);
    device->clearSteps();
    ASSERT_EQ(out->reset(), MMSYSERR_NOERROR);
    device->setStep(WaveStep::Close, WaveStepAction::silent());
    EXPECT_EQ(out->close(), MMSYSERR_NOERROR);
    EXPECT_EQ(notices.closes, 0);
    out.reset();
}

TEST(VirtualWaveOpen, ASilentOpenSendsNoNoticeAndAFailingOneOpensNothing) {
    ScopedWaveDevices devices("virtual:unpaced");
    Notices notices;
    std::unique_ptr<WaveDevice> out;
    // A failing open answers its code and leaves out null. A silent open succeeds without an Open
    // notice. A failing Query step makes the device report BADFORMAT for CD format, which it
    // otherwise accepts.
    devices.virtualDevice()->setStep(WaveStep::Open, WaveStepAction::fail(MMSYSERR_ALLOCATED));
    EXPECT_EQ(waveOutOpen(&out, 0, CdFormat, notices.callback(), 0), MMSYSERR_ALLOCATED);
    EXPECT_EQ(out, nullptr);
    devices.virtualDevice()->setStep(WaveStep::Open, WaveStepAction::silent());
    ASSERT_EQ(waveOutOpen(&out, 0, CdFormat, notices.callback(), 0), MMSYSERR_NOERROR);
    EXPECT_EQ(notices.opens, 0);
    EXPECT_EQ(out->close(), MMSYSERR_NOERROR);
    devices.virtualDevice()->setStep(WaveStep::Query, WaveStepAction::fail(WAVERR_BADFORMAT));
    EXPECT_EQ(waveOutOpen(nullptr, 0, CdFormat, nullptr, WAVE_FORMAT_QUERY), WAVERR_BADFORMAT);
}

// The position is counted in 64 bits: an unpaced device plays 2^31 frames
// of 8-bit mono in a moment, into a capture file that keeps nothing.
TEST(VirtualWavePosition, CountsPastTwoToTheThirtyOneFrames) {
    ScopedWaveDevices devices("virtual:unpaced,capture=/dev/null");
    Notices notices;
    std::unique_ptr<WaveDevice> out;
    ASSERT_EQ(waveOutOpen(&out, 0, pcm(200000, 1, 8), notices.callback(), 0), MMSYSERR_NOERROR);
    Buffer buffer(size_t{1} << 24);
    out->prepareHeader(&buffer.header);
    // At 8-bit mono one byte is one frame, so each write is 2^24 frames. 2^31 / 2^24 + 1 = 129
    // writes make 129 × 2^24 bytes, just past 2^31.
    const size_t writes = (size_t{1} << 31) / buffer.data.size() + 1;
    for (size_t i = 0; i < writes; ++i) {
        ASSERT_EQ(out->write(&buffer.header), MMSYSERR_NOERROR);
        // The same header is written again only after its Done notice, so it is never queued
        // twice. Unpaced, each notice comes as fast as the data reaches the capture.
        ASSERT_TRUE(notices.waitForDone(i + 1));
    }
    WaveTimeUnit unit = WaveTimeUnit::Bytes;
    int64_t position = 0;
    ASSERT_EQ(out->getPosition(unit, position), MMSYSERR_NOERROR);
    EXPECT_EQ(position, static_cast<int64_t>(writes * buffer.data.size()));
    EXPECT_GT(position, int64_t{1} << 31);
    EXPECT_EQ(out->close(), MMSYSERR_NOERROR);
}

// ---------------------------------------------------------------------------
// The virtual input

TEST(VirtualWaveInput, RecordsTheSourceOnTheClockAndGivesBackAPartHeaderAtTheStop) {
    ManualClock clock;
    ScopedClock scopedClock(clock);
    ScopedWaveDevices devices("virtual");
    VirtualWaveDevice& device = *devices.virtualDevice();
    // At 1000 Hz one byte is one frame and one millisecond, so 100000 µs of clock records 100
    // bytes.
    const WaveFormatEx mono8 = pcm(1000, 1, 8); // one frame a millisecond
    std::vector<uint8_t> source(150);
    std::iota(source.begin(), source.end(), uint8_t{1});
    // The source holds the bytes 1 to 150. Past its end the device records 128, checked at
    // b.data[50].
    device.setSource(source);
    Notices notices;
    std::unique_ptr<WaveDevice> in;
    ASSERT_EQ(waveInOpen(&in, 0, mono8, notices.callback(), 0), MMSYSERR_NOERROR);
    Buffer a(100, 0xEE), b(100, 0xEE), c(100, 0xEE);
    for (Buffer* x : {&a, &b, &c}) {
        in->prepareHeader(&x->header);
        ASSERT_EQ(in->write(&x->header), MMSYSERR_NOERROR);
    }
    // Input has no pause. The 50 ms before start record nothing, and the 100 ms after it fill a
    // with the first 100 source bytes.
    EXPECT_EQ(in->pause(), MMSYSERR_NOTSUPPORTED);
    clock.advance(50'000);
    device.settle();
    EXPECT_TRUE(notices.done().empty()) << "recorded before the start";
    ASSERT_EQ(in->start(), MMSYSERR_NOERROR);
    clock.advance(100'000);
    device.settle();
    ASSERT_EQ(notices.done().size(), 1u);
    EXPECT_EQ(a.header.dwBytesRecorded, 100u);
    EXPECT_EQ(a.data, std::vector<uint8_t>(source.begin(), source.begin() + 100));
    // 70 ms more, then stop. b comes back with 70 bytes: the last 50 of the source, then 20 of
    // silence. The position of 170 counts the frames since start.
    clock.advance(70'000);
    device.settle();
    ASSERT_EQ(in->stop(), MMSYSERR_NOERROR);
    ASSERT_EQ(notices.done().size(), 2u);
    EXPECT_EQ(b.header.dwBytesRecorded, 70u);
    EXPECT_EQ(std::vector<uint8_t>(b.data.begin(), b.data.begin() + 50),
              std::vector<uint8_t>(source.begin() + 100, source.end()));
    EXPECT_EQ(b.data[50], 128) << "silence after the source's end";
    WaveTimeUnit unit = WaveTimeUnit::Samples;
    int64_t position = 0;
    in->getPosition(unit, position);
    EXPECT_EQ(position, 170);
    EXPECT_TRUE(c.header.dwFlags.load() & WHDR_INQUEUE) << "an empty header stays at the stop";
    // c, still empty, comes back only at the reset, with 0 bytes, and the reset sets the position
    // back to 0.
    ASSERT_EQ(in->reset(), MMSYSERR_NOERROR);
    ASSERT_EQ(notices.done().size(), 3u);
    EXPECT_EQ(c.header.dwBytesRecorded, 0u);
    in->getPosition(unit, position);
    EXPECT_EQ(position, 0);
    EXPECT_EQ(in->close(), MMSYSERR_NOERROR);
}

// ---------------------------------------------------------------------------
// A port that cannot hold what it has at a pause (as some ALSA devices): it
// drops it, and the stream plays it again from the last frame heard.

class DroppingPort : public WavePort {
public:
    // ready answers 0 while held and a large count otherwise. Each transfer counts as unheard
    // until hear() takes away what the test says has played, and latency reports that unheard
    // count.
    int64_t ready(int64_t) override { return m_held ? 0 : 1 << 20; }
    int64_t transfer(uint8_t* data, int64_t frames) override {
        std::lock_guard lock(m_mutex);
        taken.insert(taken.end(), data, data + frames * 4);
        m_unheard += frames;
        return frames;
    }
    int64_t latency() override {
        std::lock_guard lock(m_mutex);
        return m_unheard;
    }
    void resumeStream() override { m_held = false; }
    // Returning false tells the stream that the port did not hold its frames across the pause.
    // drop sets the unheard count to 0.
    bool pauseStream() override {
        m_held = true;
        drop();
        return false;
    }
    void drop() override {
        std::lock_guard lock(m_mutex);
        m_unheard = 0;
    }
    void starved() override {}
    // Sleeps up to 5 ms, or until interrupt is set and wake notifies, so the stream's thread polls
    // without spinning.
    void wait(int64_t, int64_t, const std::atomic<bool>& interrupt) override {
        std::unique_lock lock(m_mutex);
        m_wake.wait_for(lock, std::chrono::milliseconds(5), [&] { return interrupt.load(); });
    }
    void wake() override { m_wake.notify_all(); }
    void close() override {}
    int64_t xruns() const override { return 0; }

    /// The device has played Frames more.
    void hear(int64_t frames) {
        std::lock_guard lock(m_mutex);
        m_unheard -= frames;
    }
    std::vector<uint8_t> takenBytes() {
        std::lock_guard lock(m_mutex);
        return taken;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::vector<uint8_t> taken;
    int64_t m_unheard = 0;
    std::atomic<bool> m_held{false};
};

TEST(WaveStreamPause, APortThatCannotHoldPlaysTheUnheardFramesAgainAfterTheRestart) {
    auto port = std::make_unique<DroppingPort>();
    DroppingPort& fake = *port;
    Notices notices;
    WaveStream stream(WaveStream::Direction::Output, CdFormat, std::move(port), notices.callback());
    std::vector<std::unique_ptr<Buffer>> buffers;
    // Three buffers of 100 frames each (400 bytes at 4 bytes a frame). hear(150) leaves 150 frames
    // unheard and gives the first header back. The pause then drops those 150 frames.
    for (int i = 0; i < 3; ++i) {
        buffers.push_back(
            std::make_unique<Buffer>(400, static_cast<uint8_t>(i * 100))); // 100 frames
        stream.prepareHeader(&buffers.back()->header);
        ASSERT_EQ(stream.write(&buffers.back()->header), MMSYSERR_NOERROR);
    }
    fake.hear(150);
    ASSERT_TRUE(notices.waitForDone(1));
    ASSERT_EQ(stream.pause(), MMSYSERR_NOERROR);
    EXPECT_EQ(notices.done().size(), 1u);
    ASSERT_EQ(stream.restart(), MMSYSERR_NOERROR);
    // After the restart the port must have taken all three buffers once, then again from frame
    // 150: buffer 1 from byte 200, which is its frame 50, followed by all of buffer 2.
    std::vector<uint8_t> expected;
    for (const auto& b : buffers)
        expected.insert(expected.end(), b->data.begin(), b->data.end());
    expected.insert(expected.end(), buffers[1]->data.begin() + 200, buffers[1]->data.end());
    expected.insert(expected.end(), buffers[2]->data.begin(), buffers[2]->data.end());
    // Polls until that many bytes have arrived or WaitCap has passed, so a stream that sends too
    // little fails instead of hanging.
    const auto guard = std::chrono::steady_clock::now() + platform::testsupport::WaitCap;
    while (fake.takenBytes().size() < expected.size() && std::chrono::steady_clock::now() < guard)
        std::this_thread::yield();
    EXPECT_EQ(fake.takenBytes(), expected)
        << "the dropped frames were not played again from the last one heard";
    // Hearing 150 more lets the last two headers come back. The position is 300 frames, with the
    // replayed frames counted once.
    fake.hear(150);
    ASSERT_TRUE(notices.waitForDone(3));
    WaveTimeUnit unit = WaveTimeUnit::Samples;
    int64_t position = 0;
    stream.getPosition(unit, position);
    EXPECT_EQ(position, 300);
    EXPECT_EQ(stream.close(), MMSYSERR_NOERROR);
}

// ---------------------------------------------------------------------------
// ALSA's file plugin: a PCM that writes what it plays into a file, with no
// card behind it.

class AlsaWaveFile : public ::testing::Test {
protected:
    void SetUp() override {
        // The file plugin writes raw samples to alsa.raw in the fresh home, so what played can be
        // compared byte for byte.
        folder = testsupport::useFreshHome();
        file = folder / "alsa.raw";
        devices =
            std::make_unique<ScopedWaveDevices>("alsa:file:FILE=" + file.string() + ",FORMAT=raw");
    }
    fs::path folder;
    fs::path file;
    std::unique_ptr<ScopedWaveDevices> devices;
};

TEST_F(AlsaWaveFile, TheSelectedPcmIsTheOnlyDeviceAndAnswersTheFormatQuery) {
    EXPECT_EQ(waveOutGetNumDevs(), 1u);
    WaveCaps caps;
    ASSERT_EQ(waveOutGetDevCaps(0, caps), MMSYSERR_NOERROR);
    // The product name is the PCM name after "alsa:". A format tag other than WAVE_FORMAT_PCM is
    // refused, and so is 12-bit PCM.
    EXPECT_EQ(caps.productName, "file:FILE=" + file.string() + ",FORMAT=raw");
    EXPECT_TRUE(caps.formats & WAVE_FORMAT_4S16);
    EXPECT_EQ(waveOutOpen(nullptr, 0, CdFormat, nullptr, WAVE_FORMAT_QUERY), MMSYSERR_NOERROR);
    WaveFormatEx adpcm = CdFormat;
    adpcm.wFormatTag = 2;
    EXPECT_EQ(waveOutOpen(nullptr, 0, adpcm, nullptr, WAVE_FORMAT_QUERY), WAVERR_BADFORMAT);
    EXPECT_EQ(waveOutOpen(nullptr, 0, pcm(44100, 2, 12), nullptr, WAVE_FORMAT_QUERY),
              WAVERR_BADFORMAT);
}

TEST_F(AlsaWaveFile, WhatIsWrittenReachesTheFileInOrderAlsoAfterAPause) {
    Notices notices;
    std::unique_ptr<WaveDevice> out;
    ASSERT_EQ(waveOutOpen(&out, 0, CdFormat, notices.callback(), 0), MMSYSERR_NOERROR);
    EXPECT_EQ(notices.opens, 1);
    std::vector<std::unique_ptr<Buffer>> buffers;
    // Paused before writing: three buffers queue, the restart comes after the third, and the other
    // three are written while it plays. 35280 bytes is 200 ms of CdFormat (176400 bytes a second /
    // 5).
    ASSERT_EQ(out->pause(), MMSYSERR_NOERROR);
    for (int i = 0; i < 6; ++i) {
        buffers.push_back(std::make_unique<Buffer>(35280, static_cast<uint8_t>(i * 7)));
        out->prepareHeader(&buffers.back()->header);
        ASSERT_EQ(out->write(&buffers.back()->header), MMSYSERR_NOERROR);
        if (i == 2) {
            ASSERT_EQ(out->restart(), MMSYSERR_NOERROR);
        }
    }
    // A pause and restart once three headers are back must neither lose nor repeat data: all six
    // come back in order, the byte position is 6 × 35280, and the file holds exactly the six
    // buffers end to end.
    ASSERT_TRUE(notices.waitForDone(3));
    ASSERT_EQ(out->pause(), MMSYSERR_NOERROR);
    ASSERT_EQ(out->restart(), MMSYSERR_NOERROR);
    ASSERT_TRUE(notices.waitForDone(6));
    const std::vector<WaveHdr*> done = notices.done();
    for (size_t i = 0; i < done.size(); ++i)
        EXPECT_EQ(done[i], &buffers[i]->header);
    WaveTimeUnit unit = WaveTimeUnit::Bytes;
    int64_t position = 0;
    ASSERT_EQ(out->getPosition(unit, position), MMSYSERR_NOERROR);
    EXPECT_EQ(position, 6 * 35280);
    ASSERT_EQ(out->close(), MMSYSERR_NOERROR);
    EXPECT_EQ(notices.closes, 1);
    std::vector<uint8_t> expected;
    for (const auto& b : buffers)
        expected.insert(expected.end(), b->data.begin(), b->data.end());
    EXPECT_EQ(fileBytes(file), expected);
}

// ALSA's "null" device is no sound card, but named it records (without
// touching the samples): the input side of the ALSA port, without a card.
TEST(AlsaWaveInput, RecordsFromANamedPcmIntoTheQueuedHeadersInOrder) {
    // Only counts and order are checked, not the recorded samples. The buffers start filled with
    // 0xEE, and 8820 bytes is 50 ms of CdFormat.
    ScopedWaveDevices devices("alsa:null");
    EXPECT_EQ(waveInGetNumDevs(), 1u);
    Notices notices;
    std::unique_ptr<WaveDevice> in;
    ASSERT_EQ(waveInOpen(&in, 0, CdFormat, notices.callback(), 0), MMSYSERR_NOERROR);
    std::vector<std::unique_ptr<Buffer>> buffers;
    for (int i = 0; i < 3; ++i) {
        buffers.push_back(std::make_unique<Buffer>(8820, 0xEE));
        in->prepareHeader(&buffers.back()->header);
        ASSERT_EQ(in->write(&buffers.back()->header), MMSYSERR_NOERROR);
    }
    ASSERT_EQ(in->start(), MMSYSERR_NOERROR);
    ASSERT_TRUE(notices.waitForDone(2));
    // Once two headers are full, the reset gives back the third after them and sets the position
    // back to 0. The position is set to 1 first, so the check shows that getPosition wrote it.
    ASSERT_EQ(in->reset(), MMSYSERR_NOERROR);
    const std::vector<WaveHdr*> done = notices.done();
    ASSERT_EQ(done.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(done[i], &buffers[i]->header);
    EXPECT_EQ(buffers[0]->header.dwBytesRecorded, 8820u);
    EXPECT_EQ(buffers[1]->header.dwBytesRecorded, 8820u);
    WaveTimeUnit unit = WaveTimeUnit::Samples;
    int64_t position = 1;
    ASSERT_EQ(in->getPosition(unit, position), MMSYSERR_NOERROR);
    EXPECT_EQ(position, 0) << "the reset did not start the position again";
    EXPECT_EQ(in->close(), MMSYSERR_NOERROR);
}

} // namespace
