#include "control/serial_av.h"

#include "platform/clock.h"
#include "platform/error_text.h"
#include "platform/main_thread.h"
#include "platform/user_message.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <sys/resource.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace control {
namespace {

constexpr int kValidBaudrates[] = {300,   600,   1200,  2400,  4800,  9600,
                                   14400, 19200, 38400, 57600, 115200};

// How long opening waits for the writer thread to start, and how long a
// purge waits for it to let go of its block.
constexpr auto kWriterStartWait = std::chrono::milliseconds(3000);
constexpr auto kPurgeWait = std::chrono::milliseconds(1000);
// A block that makes no progress for this long fails the write.
constexpr int64_t kWriteTimeoutUs = 60'000'000;
// While bytes wait for their line time the writer looks at the clock at
// least this often (the clock may be a test's manual one).
constexpr int kPacingWakeMs = 10;
constexpr size_t kReadChunk = 256;

int64_t nowUs() { return platform::currentClock().microseconds(); }

int clampQueueSize(int size) { return std::clamp(size, 0, TSerialAV::kMaxQueueSize); }

} // namespace

TSerialAV::TSerialAV(std::unique_ptr<platform::SerialBackend> backend)
    : m_device(backend ? std::move(backend) : platform::createTermiosSerialBackend()),
      m_pool(std::make_unique<std::array<Block, kBlockCount>>()) {
    std::lock_guard lock(m_lock);
    resetPool();
}

TSerialAV::~TSerialAV() {
    if (m_active)
        closePort();
}

// ---------------------------------------------------------------- settings

platform::SerialLineSettings TSerialAV::LineSettings() const {
    platform::SerialLineSettings s;
    s.baudRate = m_baudrate;
    s.dataBits = m_dataBits == d7bit ? 7 : 8;
    static constexpr platform::SerialParity parities[] = {
        platform::SerialParity::None, platform::SerialParity::Odd, platform::SerialParity::Even,
        platform::SerialParity::Mark, platform::SerialParity::Space};
    s.parity = parities[m_parity];
    s.stopBits = m_stopBits == st2bit ? 2 : 1;
    s.checkParity = m_checkParity;
    static constexpr platform::SerialFlow flows[] = {
        platform::SerialFlow::None, platform::SerialFlow::RtsCts, platform::SerialFlow::DtrDsr,
        platform::SerialFlow::XonXoff};
    s.flow = flows[m_flowMode];
    return s;
}

void TSerialAV::reopen() {
    if (m_active)
        SetActive(true);
}

void TSerialAV::SetPort(int port) {
    if (port < 1 || port > 9)
        throw std::out_of_range("Range check error");
    setAndReopen(m_port, port);
}

void TSerialAV::SetBaudrate(int baudrate) {
    if (baudrate == m_baudrate)
        return;
    if (std::find(std::begin(kValidBaudrates), std::end(kValidBaudrates), baudrate) ==
        std::end(kValidBaudrates)) {
        platform::showUserMessage("Baudrate is not valid");
        return;
    }
    setAndReopen(m_baudrate, baudrate);
}

void TSerialAV::SetParity(eParity parity) { setAndReopen(m_parity, parity); }

void TSerialAV::SetDataBits(eDataBits dataBits) { setAndReopen(m_dataBits, dataBits); }

void TSerialAV::SetStopBits(eStopBits stopBits) { setAndReopen(m_stopBits, stopBits); }

void TSerialAV::SetRxQueueSize(int size) { setAndReopen(m_rxQueueSize, clampQueueSize(size)); }

void TSerialAV::SetTxQueueSize(int size) { setAndReopen(m_txQueueSize, clampQueueSize(size)); }

void TSerialAV::SetFlowMode(eFlowControl mode) { setAndReopen(m_flowMode, mode); }

void TSerialAV::SetCheckParity(bool check) { setAndReopen(m_checkParity, check); }

// ------------------------------------------------------------ open, close

void TSerialAV::SetActive(bool active) {
    assertMainThread();
    if (m_active)
        closePort();
    if (active)
        openPort();
}

void TSerialAV::resetPool() {
    for (int i = 0; i < kBlockCount; ++i) {
        Block& b = (*m_pool)[i];
        b.length = 0;
        b.index = i;
        b.link = i + 1 < kBlockCount ? i + 1 : -1;
    }
    m_freeList = 0;
    m_sendHead = m_sendTail = -1;
    m_blocksInUse = 0;
    m_current = -1;
    m_pendingBlockMessages = 0;
    m_queuedBytes = 0;
}

void TSerialAV::openPort() {
    if (int e = m_device->open(platform::serialPortPath(m_port))) {
        error(e);
        return;
    }
    // Any failure from here on closes the device again before it is
    // reported, so a failed open never leaves a half-open port behind.
    int e = m_device->configure(LineSettings());
    if (e == 0)
        e = m_device->setDTR(true);
    if (e != 0) {
        m_device->close();
        error(e);
        return;
    }
    {
        std::lock_guard lock(m_lock);
        resetPool();
        m_purging = false;
        m_purgeRequested = false;
        m_stopRequested = false;
        m_writerReady = false;
        m_writerAlive = true;
        m_rxEventPending = false;
        m_received.clear();
        m_line.configure(m_baudrate, LineSettings().bitsPerCharacter(),
                         static_cast<size_t>(std::max(m_txQueueSize, 1)));
    }
    m_inMessage = false;
    m_appendLeft = 0;
    m_message.clear();
    m_session = std::make_shared<Session>();
    m_session->owner = this;
    m_active = true;
    m_writer = std::thread(&TSerialAV::writerMain, this, m_session);

    bool ready;
    {
        std::unique_lock lock(m_lock);
        ready = m_changed.wait_for(lock, kWriterStartWait,
                                   [&] { return m_writerReady || !m_writerAlive; }) &&
                m_writerReady;
    }
    if (!ready) {
        closePort();
        error(ETIMEDOUT);
    }
}

void TSerialAV::closePort() {
    m_stopping = true;
    // The port closes whatever goes wrong on the way; a failure is kept in
    // ErrorCode but not raised, so that closing a hung-up line never stops
    // half-way.
    ClearTxQueue();
    int errors[] = {m_device->purge(true, false), m_device->setDTR(false), m_device->setRTS(false)};
    {
        std::lock_guard lock(m_lock);
        m_received.clear();
    }
    m_active = false;
    if (m_session)
        m_session->owner = nullptr; // events still on their way are dropped
    m_session.reset();
    {
        std::lock_guard lock(m_lock);
        m_stopRequested = true;
    }
    m_device->wake();
    // Joined, not abandoned: the thread may still be using the device.
    if (m_writer.joinable())
        m_writer.join();
    m_device->close();
    m_stopping = false;
    for (int e : errors)
        if (e != 0) {
            m_errorCode = e;
            break;
        }
}

// ---------------------------------------------------------------- errors

void TSerialAV::error(int code) {
    m_errorCode = code;
    switch (m_notifyErrors) {
    case neDialog: throw ESerialError(platform::systemErrorText(code));
    case neEvent:
        if (OnError)
            OnError(*this);
        break;
    case neNone: break;
    }
}

void TSerialAV::handleWriterFailure(int code) {
    // The writer thread has ended: the port is closed here, on the main
    // thread, and the failure reported. There is no caller to raise to, so
    // the dialog form shows the text.
    closePort();
    m_errorCode = code;
    switch (m_notifyErrors) {
    case neDialog: platform::showUserMessage(platform::systemErrorText(code)); break;
    case neEvent:
        if (OnError)
            dispatch([&] { OnError(*this); });
        break;
    case neNone: break;
    }
}

void TSerialAV::dispatch(const std::function<void()>& fire) {
    // Events run from the main thread's queue, where nobody could catch an
    // error a handler raises: it is shown, as for any window message.
    try {
        fire();
    } catch (const std::exception& e) {
        platform::showUserMessage(e.what());
    }
}

// ---------------------------------------------------------------- sending

void TSerialAV::SendString(const std::string& text) {
    SendBlock(text.data(), static_cast<int>(text.size()));
}

void TSerialAV::SendBlock(const void* data, int length) {
    assertMainThread();
    if (!m_active)
        throw ESerialError("Port not Active");
    if (length > kBlockSize)
        throw ESerialError("BlockLen to high");
    if (length < 0)
        throw std::invalid_argument("negative block length");
    {
        std::lock_guard lock(m_lock);
        if (m_blocksInUse >= kBlockCount)
            throw ESerialError("Queue has no free Buffers");
        if (m_freeList < 0)
            throw ESerialError("Could not get Block");
        queueBlock(data, length);
    }
    m_device->wake();
}

void TSerialAV::queueBlock(const void* data, int length) {
    Block& b = (*m_pool)[m_freeList];
    m_freeList = b.link;
    if (length > 0)
        std::memcpy(b.data, data, static_cast<size_t>(length));
    b.length = length;
    b.link = -1;
    if (m_sendTail >= 0)
        (*m_pool)[m_sendTail].link = b.index;
    else
        m_sendHead = b.index;
    m_sendTail = b.index;
    ++m_blocksInUse;
    m_queuedBytes += length;
    ++m_pendingBlockMessages;
}

void TSerialAV::ClearTxQueue(std::optional<uint8_t> FinishLineAt) {
    assertMainThread();
    if (!m_active)
        return;
    bool lineBegun = false;
    {
        // The writer thread moves bytes only under the lock: the queues are
        // trimmed here in one hold, and the writer acknowledges below.
        std::lock_guard lock(m_lock);
        m_purging = true;
        // A line has begun when the last byte out (-1: none yet) is text:
        // neither the padding's NUL nor the line's end.
        const int last = m_line.lastReleased();
        lineBegun = FinishLineAt && last > 0 && last != *FinishLineAt;
        std::vector<uint8_t> rest; // the end of a begun line still in its block
        if (lineBegun) {
            const size_t end = m_line.find(*FinishLineAt);
            if (end < m_line.size()) {
                m_line.keepFirst(end + 1);
            } else if (m_current >= 0) {
                const Block& b = (*m_pool)[m_current];
                const uint8_t* from = b.data + m_currentPos;
                const uint8_t* to = b.data + b.length;
                const uint8_t* found = std::find(from, to, *FinishLineAt);
                if (found != to)
                    rest.assign(from, found + 1);
            }
        } else {
            m_line.clear();
        }
        resetPool();
        if (!rest.empty())
            queueBlock(rest.data(), static_cast<int>(rest.size()));
        m_purgeRequested = true;
    }
    m_device->wake();
    // The pacer hands the device a byte only when a real line would have
    // sent it, so what the device still holds is the end of what is on its
    // way (the far end may not have read it yet): a purge would cut it,
    // whether or not the last byte out ended a line.
    int e = FinishLineAt ? 0 : m_device->purge(false, true);
    {
        // Bounded, and never waiting for a thread that has ended.
        std::unique_lock lock(m_lock);
        m_changed.wait_for(lock, kPurgeWait,
                           [&] { return !m_purgeRequested || !m_writerAlive; });
        m_purgeRequested = false;
        m_purging = false;
    }
    if (e != 0 && !m_stopping)
        error(e);
}

int TSerialAV::TxWaiting() {
    if (!m_active)
        return 0;
    // As in RxWaiting: the writer thread hands bytes from the line's queue
    // to the device only under the lock, so each byte counts once.
    std::lock_guard lock(m_lock);
    size_t inDevice = 0;
    m_device->outputQueued(inDevice);
    return static_cast<int>(m_queuedBytes + static_cast<int64_t>(m_line.size()) +
                            static_cast<int64_t>(inDevice));
}

bool TSerialAV::WriterRunning() {
    std::lock_guard lock(m_lock);
    return m_writerAlive;
}

void TSerialAV::SetDTR(bool on) {
    if (!m_active)
        return;
    if (int e = m_device->setDTR(on))
        error(e);
}

void TSerialAV::SetRTS(bool on) {
    if (!m_active)
        return;
    if (int e = m_device->setRTS(on))
        error(e);
}

// -------------------------------------------------------------- receiving

int TSerialAV::fillReceiveQueue() {
    size_t capacity = static_cast<size_t>(std::max(m_rxQueueSize, 1));
    while (m_received.size() < capacity) {
        uint8_t chunk[kReadChunk];
        size_t got = 0;
        if (int e = m_device->read(chunk, std::min(kReadChunk, capacity - m_received.size()), got))
            return e;
        if (got == 0)
            break;
        m_received.insert(m_received.end(), chunk, chunk + got);
    }
    return 0;
}

int TSerialAV::RxWaiting() {
    if (!m_active)
        return 0;
    // Both counts in one hold of the lock: a byte the writer thread moves
    // from the line to the queue in between would count twice.
    std::lock_guard lock(m_lock);
    size_t inDevice = 0;
    m_device->inputQueued(inDevice);
    return static_cast<int>(m_received.size() + inDevice);
}

int TSerialAV::ReadByte(uint8_t& value) {
    assertMainThread();
    if (!m_active)
        throw ESerialError("Port not Active");
    std::lock_guard lock(m_lock);
    bool wasFull = m_received.size() >= static_cast<size_t>(std::max(m_rxQueueSize, 1));
    // A line that fails here fails for the writer thread too, which reports
    // it once; reading only takes what is there.
    if (m_received.empty())
        fillReceiveQueue();
    if (m_received.empty())
        return 0;
    value = m_received.front();
    m_received.pop_front();
    if (wasFull)
        m_device->wake(); // the writer thread reads from the line again
    return 1;
}

void TSerialAV::PurgeRx() {
    if (!m_active)
        return;
    int e;
    {
        // The writer thread reads the line only under the lock: emptying the
        // device and the queue in one hold leaves it no moment to move bytes
        // from the one to the other, where they would outlive the purge.
        std::lock_guard lock(m_lock);
        e = m_device->purge(true, false);
        m_received.clear();
    }
    m_device->wake(); // a full queue had stopped the writer reading
    if (e != 0)
        error(e);
}

void TSerialAV::frameMessages() {
    std::shared_ptr<Session> session = m_session;
    uint8_t b = 0;
    while (m_active && m_session == session && ReadByte(b) == 1) {
        if (m_appendLeft > 0) {
            m_message.push_back(static_cast<char>(b));
            if (--m_appendLeft == 0)
                DoMessage(std::exchange(m_message, std::string()));
            continue;
        }
        if (b == m_messageStartChar) {
            m_message.assign(1, static_cast<char>(b));
            m_inMessage = true;
            continue;
        }
        if (!m_inMessage)
            continue;
        if (m_message.size() >= kMaxMessageLength) {
            m_inMessage = false;
            m_message.clear();
            continue;
        }
        m_message.push_back(static_cast<char>(b));
        if (b == m_messageEndChar) {
            m_inMessage = false;
            if (m_messageAppendCount == 0)
                DoMessage(std::exchange(m_message, std::string()));
            else
                m_appendLeft = m_messageAppendCount;
        }
    }
}

// ------------------------------------------------------ main-thread events

void TSerialAV::DoTxEmpty() {
    if (OnTxEmpty)
        OnTxEmpty(*this);
}
void TSerialAV::DoRxData() {
    if (OnRxData)
        OnRxData(*this);
}
void TSerialAV::DoMessage(const std::string& message) {
    if (OnMessage)
        OnMessage(*this, message);
}
void TSerialAV::DoSignalChange(eModemInSignal signal, bool state) {
    if (OnSignalChange)
        OnSignalChange(*this, signal, state);
}
void TSerialAV::DoBreak() {
    if (OnBreak)
        OnBreak(*this);
}
void TSerialAV::DoRing() {
    if (OnRing)
        OnRing(*this);
}

void TSerialAV::postEvents(const std::shared_ptr<Session>& session, uint32_t mask) {
    platform::postToMainThread([session, mask] {
        if (session->owner)
            session->owner->handleLineEvents(mask);
    });
}

void TSerialAV::handleLineEvents(uint32_t mask) {
    std::shared_ptr<Session> session = m_session;
    // A handler may close or reopen the port: the rest of the batch then
    // belongs to a line that is gone.
    auto current = [&] { return m_active && m_session == session; };

    static constexpr struct {
        uint32_t event;
        uint32_t status;
        eModemInSignal signal;
    } signals[] = {{platform::kSerialEventCts, platform::kModemCtsOn, CTS},
                   {platform::kSerialEventDsr, platform::kModemDsrOn, DSR},
                   {platform::kSerialEventRlsd, platform::kModemRlsdOn, RLSD}};
    for (const auto& s : signals) {
        if (!(mask & s.event) || !current())
            continue;
        dispatch([&] {
            uint32_t status = 0;
            if (int e = m_device->modemStatus(status))
                error(e);
            DoSignalChange(s.signal, (status & s.status) != 0);
        });
    }
    if ((mask & platform::kSerialEventTxEmpty) && current())
        dispatch([&] { DoTxEmpty(); });
    if ((mask & platform::kSerialEventBreak) && current())
        dispatch([&] { DoBreak(); });
    if ((mask & platform::kSerialEventRing) && current())
        dispatch([&] { DoRing(); });
    if ((mask & platform::kSerialEventRxChar) && current()) {
        {
            std::lock_guard lock(m_lock);
            m_rxEventPending = false;
        }
        if (m_rxEventMode == rxNormal)
            dispatch([&] { DoRxData(); });
        else if (OnMessage)
            dispatch([&] { frameMessages(); });
    }
}

// ------------------------------------------------------------ writer thread

int TSerialAV::writerStep(int64_t now, int64_t& lastProgressUs, bool& lineBlocked) {
    // Under m_lock. One pass: answer a purge, take the next block, move
    // what fits into the line's queue and hand the line what is due.
    if (m_purgeRequested) {
        // The queues were trimmed by the purge itself.
        m_purgeRequested = false;
        m_changed.notify_all();
    }
    if (m_current < 0 && m_pendingBlockMessages > 0) {
        --m_pendingBlockMessages;
        if (m_sendHead >= 0) {
            m_current = m_sendHead;
            m_sendHead = (*m_pool)[m_current].link;
            if (m_sendHead < 0)
                m_sendTail = -1;
            m_currentPos = 0;
        }
    }
    if (m_current >= 0) {
        Block& b = (*m_pool)[m_current];
        size_t n = m_line.push(b.data + m_currentPos, static_cast<size_t>(b.length - m_currentPos),
                               now);
        m_currentPos += static_cast<int32_t>(n);
        m_queuedBytes -= static_cast<int64_t>(n);
        if (n > 0)
            lastProgressUs = now;
        if (m_currentPos >= b.length) {
            b.link = m_freeList;
            m_freeList = b.index;
            --m_blocksInUse;
            m_current = -1;
        }
    }
    size_t before = m_line.size();
    if (int e = m_line.release(*m_device, now, lineBlocked))
        return e;
    if (m_line.size() != before || (m_current < 0 && m_line.empty()))
        lastProgressUs = now;
    return 0;
}

void TSerialAV::writerMain(std::shared_ptr<Session> session) {
    // Above normal where the system allows it; an ordinary user may not
    // raise a thread's priority, and the thread runs as well without.
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), -1);
    {
        std::lock_guard lock(m_lock);
        m_writerReady = true;
    }
    m_changed.notify_all();

    int failure = 0;
    int64_t lastProgress = nowUs();
    bool lineBlocked = false;
    bool txEmptyArmed = false;
    for (;;) {
        uint32_t events = 0;
        bool wantRead;
        int timeoutMs = -1;
        {
            std::lock_guard lock(m_lock);
            if (m_stopRequested)
                break;
            int64_t now = nowUs();
            if (!m_line.empty())
                txEmptyArmed = true;
            if ((failure = writerStep(now, lastProgress, lineBlocked)) != 0)
                break;
            if (txEmptyArmed && m_line.empty() && m_current < 0) {
                events |= platform::kSerialEventTxEmpty;
                txEmptyArmed = false;
            }
            if (now - lastProgress > kWriteTimeoutUs) {
                failure = ETIMEDOUT;
                break;
            }
            int64_t dueUs = m_line.untilNextDue(now);
            if (dueUs >= 0 || m_current >= 0 || m_pendingBlockMessages > 0)
                timeoutMs = static_cast<int>(
                    std::min<int64_t>(std::max<int64_t>(dueUs, 0) / 1000 + 1, kPacingWakeMs));
            if (m_current < 0 && m_pendingBlockMessages > 0)
                timeoutMs = 0;
            wantRead = m_received.size() < static_cast<size_t>(std::max(m_rxQueueSize, 1));
        }
        if (events != 0)
            postEvents(session, events);

        platform::SerialWaitResult result;
        if ((failure = m_device->wait(wantRead, lineBlocked, timeoutMs, result)) != 0)
            break;
        events = result.lineEvents;
        if (result.readable || result.hangup) {
            std::lock_guard lock(m_lock);
            size_t before = m_received.size();
            failure = fillReceiveQueue();
            if (m_received.size() > before && !m_rxEventPending) {
                m_rxEventPending = true;
                events |= platform::kSerialEventRxChar;
            }
        }
        if (events != 0)
            postEvents(session, events);
        if (failure == 0 && result.hangup)
            failure = EIO;
        if (failure != 0)
            break;
    }
    {
        std::lock_guard lock(m_lock);
        m_writerAlive = false;
    }
    m_changed.notify_all();
    if (failure != 0)
        platform::postToMainThread([session, failure] {
            if (session->owner)
                session->owner->handleWriterFailure(failure);
        });
}

} // namespace control
