/*
 * Plays and records PCM audio through ALSA behind the WaveDriver and WavePort interfaces, turning
 * wave format descriptions into ALSA parameters and ALSA's negative errno codes into MMRESULT
 * codes. AlsaDriver answers capability and format questions by opening the named PCM briefly. Its
 * openPort opens the PCM non-blocking, fixes the hardware and software parameters, prepares the
 * stream and gives it, with a new eventfd, to an AlsaWavePort, which then owns both. A port's
 * caller asks ready for room or frames, moves them with transfer, and sleeps in wait, which polls
 * the eventfd and the PCM; wake ends that sleep early. alsaPcmHints lists the PCM names ALSA
 * offers.
 */
#include "platform/alsa_wave.h"

#include <alsa/asoundlib.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace platform {

namespace {

constexpr uint16_t WAVE_FORMAT_IEEE_FLOAT = 3;
/// How much the device buffers ahead, and how often it wakes us (µs).
constexpr unsigned OutputBufferUs = 100 * 1000;
// These are requests: with 20 ms periods an output buffer holds about 5 periods and an input
// buffer about 25, but the device may settle on other sizes.
constexpr unsigned InputBufferUs = 500 * 1000;
constexpr unsigned PeriodUs = 20 * 1000;
/// The longest wait for room before the stream looks again (ms).
constexpr int LongestRoomWaitMs = 200;

// libasound reports its failures on standard error besides its return
// codes; ours come back as codes and texts of the wave functions.
void silentErrors(const char*, int, const char*, int, const char*, ...) {}

// call_once installs the handler once, however many of the entry points below call this first.
void quietAlsa() {
    static std::once_flag once;
    std::call_once(once, [] { snd_lib_error_set_handler(&silentErrors); });
}

// ALSA returns negative errno values, so the sign is flipped before matching: -EBUSY gives
// MMSYSERR_ALLOCATED, and any errno not listed gives MMSYSERR_ERROR.
MMRESULT resultOf(int Error) {
    switch (-Error) {
    case EBUSY:
    case EAGAIN:
        return MMSYSERR_ALLOCATED;
    case ENOENT:
    case ENODEV:
    case ENXIO:
        return MMSYSERR_NODRIVER;
    case ENOMEM:
        return MMSYSERR_NOMEM;
    case EINVAL:
        return WAVERR_BADFORMAT;
    default:
        return MMSYSERR_ERROR;
    }
}

/// ALSA's name for the sample layout of Format; false for a layout we do
/// not hand to ALSA (compressed formats, odd block sizes).
bool sampleFormat(const WaveFormatEx& Format, snd_pcm_format_t& Out) {
    // The block must be exactly channels times whole bytes per sample: 16-bit stereo needs
    // nBlockAlign 4, while 20-bit stereo with nBlockAlign 6 fails because 2 * (20 / 8) is 4.
    if (Format.nChannels == 0 || Format.nSamplesPerSec == 0 ||
        Format.nBlockAlign != Format.nChannels * (Format.wBitsPerSample / 8))
        return false;
    // 8-bit PCM is unsigned and wider PCM is signed little-endian; 24-bit samples are three packed
    // bytes, which matches the block check above.
    if (Format.wFormatTag == WAVE_FORMAT_PCM) {
        switch (Format.wBitsPerSample) {
        case 8:
            Out = SND_PCM_FORMAT_U8;
            return true;
        case 16:
            Out = SND_PCM_FORMAT_S16_LE;
            return true;
        case 24:
            Out = SND_PCM_FORMAT_S24_3LE;
            return true;
        case 32:
            Out = SND_PCM_FORMAT_S32_LE;
            return true;
        default:
            return false;
        }
    }
    if (Format.wFormatTag == WAVE_FORMAT_IEEE_FLOAT && Format.wBitsPerSample == 32) {
        Out = SND_PCM_FORMAT_FLOAT_LE;
        return true;
    }
    return false;
}

// Non-blocking: a busy device fails at once instead of waiting, and reads and writes later return
// -EAGAIN instead of sleeping.
int openPcm(const std::string& Name, bool Output, snd_pcm_t** Pcm) {
    quietAlsa();
    return snd_pcm_open(Pcm, Name.c_str(),
                        Output ? SND_PCM_STREAM_PLAYBACK : SND_PCM_STREAM_CAPTURE,
                        SND_PCM_NONBLOCK);
}

/// Narrows Hw to Format at exactly its rate; 0 or ALSA's error.
int restrictTo(snd_pcm_t* Pcm, snd_pcm_hw_params_t* Hw, const WaveFormatEx& Format) {
    // Access, format, channels and rate are narrowed in that order and the first failure stops the
    // chain; direction 0 asks for the rate exactly, not the nearest one.
    snd_pcm_format_t format;
    if (!sampleFormat(Format, format))
        return -EINVAL;
    int error = snd_pcm_hw_params_set_access(Pcm, Hw, SND_PCM_ACCESS_RW_INTERLEAVED);
    if (error >= 0)
        error = snd_pcm_hw_params_set_format(Pcm, Hw, format);
    if (error >= 0)
        error = snd_pcm_hw_params_set_channels(Pcm, Hw, Format.nChannels);
    if (error >= 0)
        error = snd_pcm_hw_params_set_rate(Pcm, Hw, Format.nSamplesPerSec, 0);
    return error < 0 ? error : 0;
}

// Builds the plain PCM formats that caps probes: 2 channels of 16 bits give nBlockAlign 4 and, at
// 44100 Hz, 176400 bytes per second.
WaveFormatEx pcmFormat(uint32_t Rate, uint16_t Channels, uint16_t Bits) {
    WaveFormatEx f;
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = Channels;
    f.nSamplesPerSec = Rate;
    f.wBitsPerSample = Bits;
    f.nBlockAlign = static_cast<uint16_t>(Channels * Bits / 8);
    f.nAvgBytesPerSec = Rate * f.nBlockAlign;
    return f;
}

// ALSA allocates the returned text with malloc, so it is copied and then freed; a missing field
// yields an empty string.
std::string hintValue(const void* Hint, const char* Id) {
    char* value = snd_device_name_get_hint(Hint, Id);
    if (!value)
        return {};
    std::string text(value);
    std::free(value);
    return text;
}

// ---------------------------------------------------------------------------

class AlsaWavePort final : public WavePort {
public:
    // Slot 0 of the poll array is the eventfd and the PCM's descriptors follow; a negative
    // descriptor count is treated as none, leaving only the wake slot.
    AlsaWavePort(snd_pcm_t* Pcm, bool Output, int64_t Rate, bool CanPause, int WakeFd)
        : m_pcm(Pcm), m_output(Output), m_rate(Rate), m_canPause(CanPause), m_wakeFd(WakeFd) {
        const int count = std::max(snd_pcm_poll_descriptors_count(m_pcm), 0);
        m_fds.resize(static_cast<size_t>(count) + 1);
        if (count > 0)
            snd_pcm_poll_descriptors(m_pcm, m_fds.data() + 1, static_cast<unsigned>(count));
        m_fds[0] = pollfd{m_wakeFd, POLLIN, 0};
    }

    ~AlsaWavePort() override { close(); }

    // Returns free frames for output or waiting frames for input. A dead or unrecoverable stream
    // reports 1 so that the caller goes on to transfer, which returns -1; a negative count means
    // an xrun or suspend and is asked again after recovery, never below 0.
    int64_t ready(int64_t) override {
        if (m_dead)
            return 1; // the transfer reports the failure
        snd_pcm_sframes_t avail = snd_pcm_avail_update(m_pcm);
        if (avail < 0) {
            if (!recover(static_cast<int>(avail)))
                return 1;
            avail = snd_pcm_avail_update(m_pcm);
        }
        return std::max<snd_pcm_sframes_t>(avail, 0);
    }

    // A failed read or write is recovered and tried once more; a second failure, or one that
    // recover refuses, marks the port dead, and from then on every transfer returns -1. -EAGAIN
    // means no room or frames yet and gives 0.
    int64_t transfer(uint8_t* Data, int64_t Frames) override {
        if (m_dead)
            return -1;
        const auto frames = static_cast<snd_pcm_uframes_t>(Frames);
        for (int attempt = 0; attempt < 2; ++attempt) {
            const snd_pcm_sframes_t n =
                m_output ? snd_pcm_writei(m_pcm, Data, frames) : snd_pcm_readi(m_pcm, Data, frames);
            if (n >= 0)
                return n;
            if (n == -EAGAIN)
                return 0;
            if (!recover(static_cast<int>(n)))
                break;
        }
        m_dead = true;
        return -1;
    }

    // Frames written but not yet heard; an input always reports 0.
    int64_t latency() override {
        if (!m_output)
            return 0;
        snd_pcm_sframes_t delay = 0;
        if (snd_pcm_delay(m_pcm, &delay) < 0)
            return 0; // an underrun: everything written has been heard
        return std::max<snd_pcm_sframes_t>(delay, 0);
    }

    // Output only lifts a hardware pause: a stream stopped by restartStream starts again by itself
    // once writes reach the start threshold, or through starved.
    void resumeStream() override {
        if (m_output) {
            if (m_hwPaused && snd_pcm_pause(m_pcm, 0) >= 0)
                m_hwPaused = false;
            return;
        }
        m_recording = true;
        if (snd_pcm_state(m_pcm) != SND_PCM_STATE_RUNNING) {
            snd_pcm_prepare(m_pcm);
            snd_pcm_start(m_pcm);
        }
    }

    // Input stops recording and discards what was captured. A running output keeps its frames only
    // through a hardware pause; otherwise they are dropped and false tells the caller they are
    // lost. An output in an xrun is prepared so the next write starts cleanly.
    bool pauseStream() override {
        if (!m_output) {
            m_recording = false;
            restartStream();
            return true;
        }
        switch (snd_pcm_state(m_pcm)) {
        case SND_PCM_STATE_RUNNING:
            if (m_canPause && snd_pcm_pause(m_pcm, 1) >= 0) {
                m_hwPaused = true;
                return true;
            }
            restartStream();
            return false;
        case SND_PCM_STATE_XRUN:
            snd_pcm_prepare(m_pcm);
            return true;
        default:
            return true; // not started: nothing plays until it is
        }
    }

    void drop() override {
        m_hwPaused = false;
        restartStream();
    }

    // The start threshold is the whole buffer, so a tail shorter than that would otherwise stay
    // PREPARED and never play.
    void starved() override {
        // The last frames wait below the start threshold: play them out.
        if (m_output && snd_pcm_state(m_pcm) == SND_PCM_STATE_PREPARED) {
            snd_pcm_sframes_t delay = 0;
            if (snd_pcm_delay(m_pcm, &delay) >= 0 && delay > 0)
                snd_pcm_start(m_pcm);
        }
    }

    void wait(int64_t FramesWanted, int64_t FramesUntilHeard,
              const std::atomic<bool>& Interrupt) override {
        if (Interrupt.load())
            return;
        // Frames until heard become milliseconds rounded up, at least 1: 441 frames at 44100 Hz
        // give (441000 + 44099) / 44100 = 11 ms.
        int timeoutMs = -1;
        if (FramesUntilHeard > 0)
            timeoutMs = static_cast<int>(
                std::max<int64_t>((FramesUntilHeard * 1000 + m_rate - 1) / m_rate, 1));
        // Only a caller that wants frames watches the PCM, and then sleeps no more than 200 ms;
        // with neither frames wanted nor frames to hear, timeout -1 waits for wake alone.
        const bool watchPcm = FramesWanted > 0 && !m_dead;
        if (watchPcm)
            timeoutMs = timeoutMs < 0 ? LongestRoomWaitMs : std::min(timeoutMs, LongestRoomWaitMs);
        const nfds_t count = watchPcm ? m_fds.size() : 1;
        for (pollfd& fd : m_fds)
            fd.revents = 0;
        ::poll(m_fds.data(), count, timeoutMs);
        // Reading empties the eventfd counter so that the next wait does not return at once; the
        // descriptor is non-blocking, so this does not block when nothing was written.
        uint64_t wakes = 0;
        [[maybe_unused]] const ssize_t n = ::read(m_wakeFd, &wakes, sizeof wakes);
    }

    // Adding 1 to the eventfd counter makes slot 0 readable and ends a poll in wait.
    void wake() override {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(m_wakeFd, &one, sizeof one);
    }

    // Handles are reset after closing, so a second close, such as the destructor's after an
    // explicit one, does nothing.
    void close() override {
        if (m_pcm) {
            snd_pcm_close(m_pcm);
            m_pcm = nullptr;
        }
        if (m_wakeFd >= 0) {
            ::close(m_wakeFd);
            m_wakeFd = -1;
        }
    }

    int64_t xruns() const override { return m_xruns.load(); }

private:
    /// Drops what waits and prepares the stream for new frames.
    void restartStream() {
        // Drop discards the waiting frames and stops the stream; it takes prepare before frames
        // can be read or written again.
        snd_pcm_drop(m_pcm);
        snd_pcm_prepare(m_pcm);
    }

    /// An underrun (overrun) prepares the stream and goes on, counted; a
    /// suspended device is resumed. False when the stream cannot go on.
    bool recover(int Error) {
        // -EPIPE is an xrun: it is counted and the stream prepared; capture does not start again
        // by itself, so it is restarted while recording. -ESTRPIPE means suspended: resume, or
        // prepare where the device cannot resume.
        if (Error == -EAGAIN)
            return true;
        if (Error == -EPIPE) {
            ++m_xruns;
            if (snd_pcm_prepare(m_pcm) < 0)
                return false;
            if (!m_output && m_recording)
                snd_pcm_start(m_pcm);
            return true;
        }
        if (Error == -ESTRPIPE) {
            int result = snd_pcm_resume(m_pcm);
            if (result < 0)
                result = snd_pcm_prepare(m_pcm);
            if (result >= 0 && !m_output && m_recording)
                snd_pcm_start(m_pcm);
            return result >= 0;
        }
        return false;
    }

    snd_pcm_t* m_pcm;
    const bool m_output;
    const int64_t m_rate;
    const bool m_canPause;
    int m_wakeFd;
    std::vector<pollfd> m_fds; ///< the wake-up first, then the PCM's
    // Set only after a successful hardware pause, so resumeStream unpauses only a stream this port
    // paused.
    bool m_hwPaused = false;
    bool m_recording = false;
    bool m_dead = false;
    std::atomic<int64_t> m_xruns{0};
};

class AlsaDriver final : public WaveDriver {
public:
    AlsaDriver(std::string PcmName, std::string ProductName)
        : m_name(std::move(PcmName)), m_productName(std::move(ProductName)) {}

    std::string productName() const override { return m_productName; }

    MMRESULT caps(bool Output, WaveCaps& Caps) override {
        Caps = WaveCaps{};
        Caps.productName = m_productName;
        Caps.driverVersion = (SND_LIB_MAJOR << 8) | SND_LIB_MINOR;
        Caps.formats = WAVE_FORMAT_ALL_BANDS;
        Caps.channels = 2;
        // A device that cannot be asked now (in use) claims every band; its
        // open says what it really takes.
        snd_pcm_t* pcm = nullptr;
        if (openPcm(m_name, Output, &pcm) < 0)
            return MMSYSERR_NOERROR;
        snd_pcm_hw_params_t* hw = nullptr;
        // The parameter block lives on the stack until caps returns; it is reset with
        // hw_params_any before each probe because restrictTo narrows it.
        snd_pcm_hw_params_alloca(&hw);
        uint32_t bits = 0;
        // Each of the 12 rate, bits and channel combinations takes the next flag up from
        // WAVE_FORMAT_1M08: 22050 Hz, 16-bit stereo comes after 4 + 2 + 1 others, so it is 1M08
        // shifted 7 places.
        uint32_t bit = WAVE_FORMAT_1M08;
        for (const uint32_t rate : {11025u, 22050u, 44100u}) {
            for (const uint16_t sampleBits : {uint16_t{8}, uint16_t{16}}) {
                for (const uint16_t channels : {uint16_t{1}, uint16_t{2}}) {
                    if (snd_pcm_hw_params_any(pcm, hw) >= 0 &&
                        restrictTo(pcm, hw, pcmFormat(rate, channels, sampleBits)) == 0)
                        bits |= bit;
                    bit <<= 1;
                }
            }
        }
        unsigned maxChannels = 0;
        // The largest channel count of the unrestricted device, capped to 16 bits; if it cannot be
        // read, the 2 set above stays.
        if (snd_pcm_hw_params_any(pcm, hw) >= 0 &&
            snd_pcm_hw_params_get_channels_max(hw, &maxChannels) >= 0)
            Caps.channels = static_cast<uint16_t>(std::min(maxChannels, 65535u));
        snd_pcm_close(pcm);
        Caps.formats = bits;
        return MMSYSERR_NOERROR;
    }

    MMRESULT query(bool Output, const WaveFormatEx& Format) override {
        snd_pcm_format_t format;
        // The format is checked before the device is opened, so a layout ALSA is never given gets
        // WAVERR_BADFORMAT even when the device is busy.
        if (!sampleFormat(Format, format))
            return WAVERR_BADFORMAT;
        snd_pcm_t* pcm = nullptr;
        const int error = openPcm(m_name, Output, &pcm);
        if (error < 0)
            return resultOf(error);
        snd_pcm_hw_params_t* hw = nullptr;
        snd_pcm_hw_params_alloca(&hw);
        const bool takes = snd_pcm_hw_params_any(pcm, hw) >= 0 && restrictTo(pcm, hw, Format) == 0;
        snd_pcm_close(pcm);
        return takes ? MMSYSERR_NOERROR : WAVERR_BADFORMAT;
    }

    MMRESULT openPort(bool Output, const WaveFormatEx& Format,
                      std::unique_ptr<WavePort>& Port) override {
        snd_pcm_t* pcm = nullptr;
        int error = openPcm(m_name, Output, &pcm);
        if (error < 0)
            return resultOf(error);
        // Every failure after a successful open closes the PCM here, so the port is the PCM's only
        // owner once it is made.
        const auto fail = [&](MMRESULT Result) {
            snd_pcm_close(pcm);
            return Result;
        };
        snd_pcm_hw_params_t* hw = nullptr;
        snd_pcm_hw_params_alloca(&hw);
        if (snd_pcm_hw_params_any(pcm, hw) < 0 || restrictTo(pcm, hw, Format) != 0)
            return fail(WAVERR_BADFORMAT);
        unsigned bufferUs = Output ? OutputBufferUs : InputBufferUs;
        unsigned periodUs = PeriodUs;
        int dir = 0;
        // The nearest-time calls may pick other sizes; what they chose is read back after
        // snd_pcm_hw_params installs the configuration.
        snd_pcm_hw_params_set_buffer_time_near(pcm, hw, &bufferUs, &dir);
        dir = 0;
        snd_pcm_hw_params_set_period_time_near(pcm, hw, &periodUs, &dir);
        if ((error = snd_pcm_hw_params(pcm, hw)) < 0)
            return fail(resultOf(error));
        const bool canPause = snd_pcm_hw_params_can_pause(hw) != 0;
        snd_pcm_uframes_t buffer = 0;
        snd_pcm_uframes_t period = 0;
        snd_pcm_hw_params_get_buffer_size(hw, &buffer);
        snd_pcm_hw_params_get_period_size(hw, &period, &dir);

        snd_pcm_sw_params_t* sw = nullptr;
        snd_pcm_sw_params_alloca(&sw);
        // An output starts once its buffer is full (or when the stream runs
        // out of frames); an input when recording starts.
        if (snd_pcm_sw_params_current(pcm, sw) < 0 ||
            snd_pcm_sw_params_set_start_threshold(pcm, sw, std::max<snd_pcm_uframes_t>(buffer, 1)) <
                0 ||
            snd_pcm_sw_params_set_avail_min(pcm, sw, std::max<snd_pcm_uframes_t>(period, 1)) < 0 ||
            snd_pcm_sw_params(pcm, sw) < 0)
            return fail(MMSYSERR_ERROR);
        // Preparing makes the first read or write valid; playback then starts at the start
        // threshold.
        if ((error = snd_pcm_prepare(pcm)) < 0)
            return fail(resultOf(error));
        const int wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        if (wakeFd < 0)
            return fail(MMSYSERR_NOMEM);
        // The port now owns both the PCM and the eventfd and closes them in its close.
        Port = std::make_unique<AlsaWavePort>(pcm, Output, Format.nSamplesPerSec, canPause, wakeFd);
        return MMSYSERR_NOERROR;
    }

private:
    std::string m_name;
    std::string m_productName;
};

} // namespace

std::vector<AlsaPcmHint> alsaPcmHints() {
    quietAlsa();
    std::vector<AlsaPcmHint> list;
    void** hints = nullptr;
    // Card -1 asks every card; a failure or no list gives an empty result.
    if (snd_device_name_hint(-1, "pcm", &hints) < 0 || !hints)
        return list;
    for (void** hint = hints; *hint; ++hint) {
        AlsaPcmHint entry;
        entry.name = hintValue(*hint, "NAME");
        // Hints without a name, and the null device, are left out.
        if (entry.name.empty() || entry.name == "null")
            continue;
        std::string description = hintValue(*hint, "DESC");
        std::replace(description.begin(), description.end(), '\n', ' ');
        entry.description = description.empty() ? entry.name : description;
        const std::string io = hintValue(*hint, "IOID");
        // A hint without IOID serves both directions.
        entry.output = io.empty() || io == "Output";
        entry.input = io.empty() || io == "Input";
        list.push_back(std::move(entry));
    }
    snd_device_name_free_hint(hints);
    return list;
}

std::shared_ptr<WaveDriver> makeAlsaDriver(std::string PcmName, std::string ProductName) {
    return std::make_shared<AlsaDriver>(std::move(PcmName), std::move(ProductName));
}

} // namespace platform
