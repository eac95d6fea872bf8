/*
 * Implements a sound device that plays into memory or a file and records from memory or a file.
 * Each open stream is a VirtualWavePort that keeps its own timing: an anchor time and frame count
 * from which the clock allows frames at the format's rate. The stream's thread asks ready() how
 * many frames may move, moves them with transfer(), and blocks in wait() until the next deadline.
 * VirtualWaveDevice holds the played bytes, the source, the step hooks and the counters under one
 * mutex. Before each wait a port reports its deadline there, so settle() can tell when every
 * stream is idle at the clock's reading.
 */
#include "platform/virtual_wave_device.h"

#include "platform/clock.h"
#include "platform/wave_port.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <limits>

namespace platform {

namespace {

constexpr int64_t MicrosPerSecond = 1000 * 1000;
constexpr int64_t Forever = std::numeric_limits<int64_t>::max();
/// Unpaced, the device takes any amount at once.
constexpr int64_t Unlimited = std::numeric_limits<int64_t>::max() / 4;
/// On a clock that moves by itself a paced stream looks at least this often,
/// so its position moves in steps no coarser than this.
constexpr int64_t LongestStepUs = 10 * 1000;
/// settle() gives up after this much real time (a stream that never waits
/// is a fault the test then reports).
constexpr auto SettleGuard = std::chrono::seconds(10);

// Division rounding up. For a >= 0, ceilDiv(7, 2) is 4. For a negative a, C++ truncation toward
// zero already rounds up: -7 / 2 is -3.
int64_t ceilDiv(int64_t a, int64_t b) {
    return a >= 0 ? (a + b - 1) / b : a / b;
}

} // namespace

/// One open stream of the virtual device. Its timing and counts belong to the
/// stream's thread; its waiting state (for settle) to the device's lock.
class VirtualWavePort final : public WavePort {
public:
    // Rate and block align are kept at 1 or more, so no division by zero can occur and no frame is
    // zero bytes. Silence is 128 for unsigned 8-bit samples and 0 for signed 16-bit. m_owner keeps
    // the device alive for as long as m_device refers to it.
    VirtualWavePort(std::shared_ptr<VirtualWaveDevice> Device, bool Output,
                    const WaveFormatEx& Format)
        : m_owner(std::move(Device)), m_device(*m_owner), m_output(Output),
          m_paced(m_device.options().paced), m_rate(std::max<int64_t>(Format.nSamplesPerSec, 1)),
          m_align(std::max<int64_t>(Format.nBlockAlign, 1)),
          m_silence(Format.wBitsPerSample == 8 ? 128 : 0) {}

    ~VirtualWavePort() override { close(); }

    WaveStepAction step(WaveStep Step) override { return m_device.step(Step); }

    // Frames the stream may move now: 0 while paused, any number when unpaced, otherwise the
    // clock's allowance minus what has moved. Example at 8000 Hz, anchored at 1,000,000 us with 0
    // frames: at 1,010,000 us the allowance is 80 frames, so with 30 moved it returns 50.
    int64_t ready(int64_t ArrivalUs) override {
        if (m_held)
            return 0;
        if (!m_paced)
            return Unlimited;
        if (m_idle) {
            // Frames move again from when they came in, or from where the
            // last ones ran out when the new ones were there in time.
            const bool gap = m_ranOut && ArrivalUs > m_ranOutUs;
            // A gap counts only when the new frames come after the old ones ran out, and only if
            // frames have moved since the last drop.
            anchorAt(m_ranOut ? std::max(ArrivalUs, m_ranOutUs) : ArrivalUs);
            if (gap && m_movedSinceDrop > 0) {
                ++m_gaps;
                m_device.countGap(m_output);
            }
        }
        // Anchoring at a ran-out time still ahead of the clock makes the allowance smaller than
        // m_moved; the max turns that into 0.
        return std::max<int64_t>(allowance(currentClock().microseconds()) - m_moved, 0);
    }

    int64_t transfer(uint8_t* Data, int64_t Frames) override {
        // Example: 100 frames of 16-bit stereo (align 4) are 400 bytes.
        const size_t bytes = static_cast<size_t>(Frames * m_align);
        if (m_output)
            m_device.keepPlayed(Data, bytes);
        else
            m_device.readSource(Data, bytes, m_silence);
        m_moved += Frames;
        m_movedSinceDrop += Frames;
        return Frames;
    }

    // Anchoring afresh stops the paused time from counting as allowance, which would otherwise
    // release a burst of frames.
    void resumeStream() override {
        m_held = false;
        if (m_paced)
            anchorAt(currentClock().microseconds());
    }

    bool pauseStream() override {
        m_held = true;
        return true;
    }

    // Clears m_ranOut, so the next ready() anchors at the arrival time and counts no gap.
    void drop() override {
        m_idle = true;
        m_ranOut = false;
        m_movedSinceDrop = 0;
    }

    // Records when the moved frames finish on the clock. Example: anchored at 0 with 80 frames
    // moved at 8000 Hz gives m_ranOutUs 10,000 us.
    void starved() override {
        if (m_idle || !m_paced)
            return;
        m_idle = true;
        m_ranOut = true;
        m_ranOutUs = m_anchorUs + ceilDiv((m_moved - m_anchorFrames) * MicrosPerSecond, m_rate);
    }

    // The deadline stays Forever when nothing is wanted, or when the stream is unpaced, paused or
    // idle. The wait then ends only on an interrupt or a wake.
    void wait(int64_t FramesWanted, int64_t, const std::atomic<bool>& Interrupt) override {
        int64_t deadline = Forever;
        if (FramesWanted > 0 && m_paced && !m_held && !m_idle) {
            const Clock& clock = currentClock();
            if (clock.movesByItself()) {
                const int64_t end =
                    m_anchorUs +
                    ceilDiv((m_moved + FramesWanted - m_anchorFrames) * MicrosPerSecond, m_rate);
                // Either the time by which FramesWanted more frames are allowed, or 10 ms from
                // now, whichever comes first.
                deadline = std::min(end, clock.microseconds() + LongestStepUs);
            } else {
                // Every frame counts on a clock a test moves: the position
                // then reads exactly what the clock allows.
                deadline =
                    m_anchorUs + ceilDiv((m_moved + 1 - m_anchorFrames) * MicrosPerSecond, m_rate);
            }
        }
        // Registering the wait under the device's lock before blocking lets settle() see this port
        // as waiting. endWait clears the mark once the wait returns.
        m_device.beginWait(this, deadline, &Interrupt);
        waitForClock(deadline, [&] { return Interrupt.load(); });
        m_device.endWait(this);
    }

    void wake() override { wakeClockWaiters(); }

    // m_closed makes the device hear of the close only once, from close() or from the destructor.
    void close() override {
        if (!m_closed) {
            m_closed = true;
            m_device.portClosed(this, m_output);
        }
    }

    int64_t xruns() const override { return m_gaps.load(); }

    // Under the device's lock.
    bool settledAt(int64_t NowUs) const {
        // Settled means blocked in a wait that is not interrupted and whose deadline lies after
        // the clock's reading, so nothing is due yet.
        return m_blocked && !m_interrupt->load() && m_deadline > NowUs;
    }
    bool m_blocked = false;
    int64_t m_deadline = 0;
    const std::atomic<bool>* m_interrupt = nullptr;

private:
    // Frames already moved become the base, and the clock's allowance counts from Us.
    void anchorAt(int64_t Us) {
        m_anchorUs = Us;
        m_anchorFrames = m_moved;
        m_idle = false;
        m_ranOut = false;
    }
    int64_t allowance(int64_t NowUs) const {
        // Integer division rounds down, so a frame is allowed only once the whole of its time has
        // passed.
        return m_anchorFrames + (NowUs - m_anchorUs) * m_rate / MicrosPerSecond;
    }

    std::shared_ptr<VirtualWaveDevice> m_owner;
    VirtualWaveDevice& m_device;
    const bool m_output;
    const bool m_paced;
    const int64_t m_rate;
    const int64_t m_align;
    const uint8_t m_silence;

    // The stream's thread only (and close, after it has ended).
    bool m_closed = false;
    bool m_held = false;
    bool m_idle = true;    ///< the next frames anchor the timing anew
    bool m_ranOut = false; ///< idle because the frames ran out at m_ranOutUs
    int64_t m_ranOutUs = 0;
    int64_t m_anchorUs = 0;
    int64_t m_anchorFrames = 0;
    int64_t m_moved = 0;
    int64_t m_movedSinceDrop = 0;
    // Atomic because xruns() may be read from outside the stream's thread.
    std::atomic<int64_t> m_gaps{0};
};

// ---------------------------------------------------------------------------

VirtualWaveDevice::VirtualWaveDevice(VirtualWaveOptions Options) : m_options(std::move(Options)) {
    // When fopen fails, m_capture stays null and the played bytes go to memory instead.
    if (!m_options.captureFile.empty())
        m_capture = std::fopen(m_options.captureFile.c_str(), "wb");
}

VirtualWaveDevice::~VirtualWaveDevice() {
    if (m_capture)
        std::fclose(m_capture);
}

std::string VirtualWaveDevice::productName() const {
    return m_options.paced ? "Virtual wave device" : "Virtual wave device (unpaced)";
}

WaveCaps VirtualWaveDevice::caps() const {
    std::lock_guard lock(m_mutex);
    WaveCaps caps;
    caps.productName = productName();
    caps.driverVersion = 0x0100;
    caps.formats = m_formats;
    caps.channels = 2;
    return caps;
}

void VirtualWaveDevice::setFormats(uint32_t Bits) {
    std::lock_guard lock(m_mutex);
    m_formats = Bits;
}

// Block align must equal channels times bytes per sample. For example, 16-bit stereo needs 4.
bool VirtualWaveDevice::takes(const WaveFormatEx& Format) {
    return Format.wFormatTag == WAVE_FORMAT_PCM &&
           (Format.wBitsPerSample == 8 || Format.wBitsPerSample == 16) &&
           (Format.nChannels == 1 || Format.nChannels == 2) &&
           Format.nBlockAlign == Format.nChannels * Format.wBitsPerSample / 8 &&
           Format.nSamplesPerSec >= 1 && Format.nSamplesPerSec <= 200000;
}

void VirtualWaveDevice::setHighestRate(uint32_t Hz) {
    std::lock_guard lock(m_mutex);
    m_highestRate = Hz;
}

bool VirtualWaveDevice::accepts(const WaveFormatEx& Format) const {
    std::lock_guard lock(m_mutex);
    return takes(Format) && (m_highestRate == 0 || Format.nSamplesPerSec <= m_highestRate);
}

std::vector<uint8_t> VirtualWaveDevice::played() const {
    std::lock_guard lock(m_mutex);
    return m_played;
}

void VirtualWaveDevice::clearPlayed() {
    std::lock_guard lock(m_mutex);
    m_played.clear();
}

int64_t VirtualWaveDevice::playedBytes() const {
    std::lock_guard lock(m_mutex);
    return m_playedBytes;
}

// m_sourceSet makes openPort keep these bytes rather than read the source file.
void VirtualWaveDevice::setSource(std::vector<uint8_t> Bytes) {
    std::lock_guard lock(m_mutex);
    m_source = std::move(Bytes);
    m_sourcePos = 0;
    m_sourceSet = true;
}

// Replaces an existing entry for the step, so each step has at most one entry.
void VirtualWaveDevice::setStep(WaveStep Step, WaveStepAction Action) {
    std::lock_guard lock(m_mutex);
    for (auto& entry : m_steps) {
        if (entry.first == Step) {
            entry.second = Action;
            return;
        }
    }
    m_steps.emplace_back(Step, Action);
}

void VirtualWaveDevice::clearSteps() {
    std::lock_guard lock(m_mutex);
    m_steps.clear();
}

WaveStepAction VirtualWaveDevice::step(WaveStep Step) const {
    std::lock_guard lock(m_mutex);
    for (const auto& entry : m_steps)
        if (entry.first == Step)
            return entry.second;
    // A step without an entry acts normally.
    return {};
}

int64_t VirtualWaveDevice::underruns() const {
    std::lock_guard lock(m_mutex);
    return m_underruns;
}

int64_t VirtualWaveDevice::overruns() const {
    std::lock_guard lock(m_mutex);
    return m_overruns;
}

int32_t VirtualWaveDevice::opens() const {
    std::lock_guard lock(m_mutex);
    return m_opens;
}

// Waits, for at most 10 seconds of real time, until each open port is settledAt the clock's
// current reading. A direction with no open port counts as settled. The predicate reads the clock
// afresh at every check.
void VirtualWaveDevice::settle() {
    std::unique_lock lock(m_mutex);
    const auto settled = [&] {
        const int64_t now = currentClock().microseconds();
        return (!m_output || m_output->settledAt(now)) && (!m_input || m_input->settledAt(now));
    };
    m_settled.wait_for(lock, SettleGuard, settled);
}

std::unique_ptr<WavePort> VirtualWaveDevice::openPort(bool Output, const WaveFormatEx& Format,
                                                      MMRESULT& Error) {
    // accepts() takes m_mutex itself, so it runs before this function locks.
    if (!accepts(Format)) {
        Error = WAVERR_BADFORMAT;
        return nullptr;
    }
    std::unique_lock lock(m_mutex);
    VirtualWavePort*& slot = Output ? m_output : m_input;
    // Only one port per direction can be open; a second open gets MMSYSERR_ALLOCATED.
    if (slot) {
        Error = MMSYSERR_ALLOCATED;
        return nullptr;
    }
    if (!Output) {
        // The source file is read again at every input open unless setSource replaced it, and the
        // position is reset so each recording starts at the beginning.
        if (!m_sourceSet && !m_options.sourceFile.empty()) {
            std::ifstream in(m_options.sourceFile, std::ios::binary);
            m_source.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        m_sourcePos = 0;
    }
    lock.unlock();
    auto port = std::make_unique<VirtualWavePort>(shared_from_this(), Output, Format);
    lock.lock();
    // slot is a reference to m_output or m_input, so this records the port in the device.
    slot = port.get();
    ++m_opens;
    Error = MMSYSERR_NOERROR;
    return std::unique_ptr<WavePort>(std::move(port));
}

void VirtualWaveDevice::portClosed(VirtualWavePort* Port, bool Output) {
    {
        std::lock_guard lock(m_mutex);
        VirtualWavePort*& slot = Output ? m_output : m_input;
        // The slot is cleared only if it still holds this port.
        if (slot == Port)
            slot = nullptr;
        // Flushing makes the capture file hold everything played so far.
        if (Output && m_capture)
            std::fflush(m_capture);
    }
    m_settled.notify_all();
}

void VirtualWaveDevice::beginWait(VirtualWavePort* Port, int64_t DeadlineUs,
                                  const std::atomic<bool>* Interrupt) {
    {
        std::lock_guard lock(m_mutex);
        Port->m_blocked = true;
        Port->m_deadline = DeadlineUs;
        Port->m_interrupt = Interrupt;
    }
    // The notification makes a waiting settle() check its condition again.
    m_settled.notify_all();
}

void VirtualWaveDevice::endWait(VirtualWavePort* Port) {
    std::lock_guard lock(m_mutex);
    Port->m_blocked = false;
}

void VirtualWaveDevice::countGap(bool Output) {
    std::lock_guard lock(m_mutex);
    // A gap on output counts as an underrun, on input as an overrun.
    ++(Output ? m_underruns : m_overruns);
}

void VirtualWaveDevice::keepPlayed(const uint8_t* Data, size_t Bytes) {
    std::lock_guard lock(m_mutex);
    // Played bytes go to the capture file or to memory, not both; m_playedBytes counts them either
    // way.
    if (m_capture)
        std::fwrite(Data, 1, Bytes, m_capture);
    else
        m_played.insert(m_played.end(), Data, Data + Bytes);
    m_playedBytes += static_cast<int64_t>(Bytes);
}

void VirtualWaveDevice::readSource(uint8_t* Data, size_t Bytes, uint8_t Silence) {
    std::lock_guard lock(m_mutex);
    // Example: with a 1000-byte source at position 900 and a request for 400 bytes, 100 bytes are
    // copied, 300 bytes of silence follow, and the position becomes 1000.
    const size_t left = m_source.size() - std::min(m_sourcePos, m_source.size());
    const size_t copied = std::min(left, Bytes);
    std::copy_n(m_source.begin() + static_cast<std::ptrdiff_t>(m_sourcePos), copied, Data);
    std::fill(Data + copied, Data + Bytes, Silence);
    m_sourcePos += copied;
}

} // namespace platform
