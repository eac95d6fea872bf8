#pragma once
// TSerialAV: the show program's serial port. Text blocks go through a pool
// of transmit blocks to a writer thread of the port's own, which hands them
// to the line at the line rate and watches the line for received data,
// modem-line changes, breaks and rings. Everything the port reports arrives
// as events on the main thread, in this order within one batch: signal
// changes (CTS, DSR, RLSD), transmit empty, break, ring, received data.
//
// Threads: every public member is for the main thread only. The writer
// thread and the main thread share the block pool, the send queue, the
// counters and the receive queue under one lock.

#include "control/serial_pacer.h"
#include "platform/serial_device.h"

#include <array>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

namespace control {

enum eParity { paNone, PaOdd, paEven, paMark, paSpace };
enum eDataBits { d7bit, d8bit };
enum eStopBits { st1bit, st2bit };
enum eFlowControl { fcNone, fcRTS_CTS, fcDTR_DSR, fcXON_XOF };
enum eOpModes { rxNormal, rxMessage };
enum eNotifyErr { neDialog, neEvent, neNone };
enum eModemInSignal { CTS = 0, DSR = 1, RLSD = 2 };

/// The port's error: platform failures (with the system's text) and the
/// transmit queue's refusals.
class ESerialError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TSerialAV {
public:
    using TNotifyEvent = std::function<void(TSerialAV& Sender)>;
    using TRxMessageEvent = std::function<void(TSerialAV& Sender, const std::string& Message)>;
    using TSignalChangeEvent =
        std::function<void(TSerialAV& Sender, eModemInSignal Signal, bool SignalState)>;

    static constexpr int kBlockCount = 100;
    static constexpr int kBlockSize = 1024;
    static constexpr int kMaxQueueSize = 32768;
    /// A framed message that grows past this many bytes without its end
    /// character is dropped: garbage on the line must not grow memory.
    static constexpr size_t kMaxMessageLength = 32768;

    /// A null backend means the termios device of the system.
    explicit TSerialAV(std::unique_ptr<platform::SerialBackend> backend = nullptr);
    /// Closes the port (joining the writer thread).
    virtual ~TSerialAV();
    TSerialAV(const TSerialAV&) = delete;
    TSerialAV& operator=(const TSerialAV&) = delete;

    // --- the port ---
    bool Active() const { return m_active; }
    /// Closes the port when open, then opens it when the flag is set.
    /// Opening failures are reported by NotifyErrors and leave it closed.
    void SetActive(bool active);

    // --- line settings: a change reopens an open port ---
    int Port() const { return m_port; }
    /// 1..9; "COM n" maps to a device through platform::serialPortPath.
    void SetPort(int port);
    int Baudrate() const { return m_baudrate; }
    /// A rate outside the list shows "Baudrate is not valid" and changes nothing.
    void SetBaudrate(int baudrate);
    eParity Parity() const { return m_parity; }
    void SetParity(eParity parity);
    eDataBits DataBits() const { return m_dataBits; }
    void SetDataBits(eDataBits dataBits);
    eStopBits StopBits() const { return m_stopBits; }
    void SetStopBits(eStopBits stopBits);
    int RxQueueSize() const { return m_rxQueueSize; }
    /// Bytes; values above 32768 become 32768.
    void SetRxQueueSize(int size);
    int TxQueueSize() const { return m_txQueueSize; }
    void SetTxQueueSize(int size);
    eFlowControl FlowMode() const { return m_flowMode; }
    void SetFlowMode(eFlowControl mode);
    bool CheckParity() const { return m_checkParity; }
    void SetCheckParity(bool check);

    // --- receiving ---
    eOpModes RxEventMode() const { return m_rxEventMode; }
    void SetRxEventMode(eOpModes mode) { m_rxEventMode = mode; }
    uint8_t MessageStartChar() const { return m_messageStartChar; }
    void SetMessageStartChar(uint8_t c) { m_messageStartChar = c; }
    uint8_t MessageEndChar() const { return m_messageEndChar; }
    void SetMessageEndChar(uint8_t c) { m_messageEndChar = c; }
    int MessageAppendCount() const { return m_messageAppendCount; }
    void SetMessageAppendCount(int count) { m_messageAppendCount = count < 0 ? 0 : count & 0xFFFF; }

    eNotifyErr NotifyErrors() const { return m_notifyErrors; }
    void SetNotifyErrors(eNotifyErr mode) { m_notifyErrors = mode; }
    /// The last platform error (an errno value), 0 when none.
    int ErrorCode() const { return m_errorCode; }

    /// Bytes received and not yet read (0 when closed).
    int RxWaiting();
    /// Bytes queued here or in the line's transmit queue, not yet sent (0 when closed).
    int TxWaiting();

    // --- sending ---
    /// SendBlock with the text's bytes.
    void SendString(const std::string& text);
    /// Queues one block of at most 1024 bytes. Raises ESerialError "Port not
    /// Active", "BlockLen to high", "Queue has no free Buffers" or "Could not
    /// get Block".
    void SendBlock(const void* data, int length);
    /// Drops everything not yet sent; returns once the writer thread has
    /// let go of the block it was writing (or has ended). With a line end
    /// given, a line the far end has begun to receive is finished instead
    /// of cut: when the last byte on the line is neither NUL nor that end,
    /// the bytes up to and including the next end still go; what the
    /// device holds is never purged then (it is on its way).
    void ClearTxQueue(std::optional<uint8_t> FinishLineAt = std::nullopt);
    /// Discards what was received and not yet read.
    void PurgeRx();
    void SetDTR(bool on);
    void SetRTS(bool on);

    /// Reads one received byte into `value`; returns 1, or 0 when none waits.
    /// Raises "Port not Active" when closed.
    int ReadByte(uint8_t& value);

    // --- events, fired on the main thread ---
    TNotifyEvent OnRxData;
    TNotifyEvent OnTxEmpty;
    TNotifyEvent OnError;
    TNotifyEvent OnBreak;
    TNotifyEvent OnRing;
    TRxMessageEvent OnMessage;
    TSignalChangeEvent OnSignalChange;

    /// The line settings as the device gets them.
    platform::SerialLineSettings LineSettings() const;
    /// True while the writer thread runs (tests and the link's status).
    bool WriterRunning();

protected:
    virtual void DoTxEmpty();
    virtual void DoRxData();
    virtual void DoMessage(const std::string& message);
    virtual void DoSignalChange(eModemInSignal signal, bool state);
    virtual void DoBreak();
    virtual void DoRing();

private:
    struct Block {
        uint8_t data[kBlockSize];
        int32_t length;
        int32_t index;
        int32_t link; // next block in its list, -1 at the end
    };
    // What the writer thread's posted tasks reach; cut loose when the port
    // closes so that late events are dropped.
    struct Session {
        TSerialAV* owner = nullptr;
    };

    void openPort();
    void closePort();
    void reopen();
    /// Stores a line setting and reopens an open port, when it differs.
    template <class T> void setAndReopen(T& field, T value) {
        if (field == value)
            return;
        field = value;
        reopen();
    }
    void error(int code);
    /// Empties the send queue: every block free, none being written. Under m_lock.
    void resetPool();
    /// Puts a copy of the bytes at the queue's end in a free block (there is
    /// one). Under m_lock.
    void queueBlock(const void* data, int length);
    void writerMain(std::shared_ptr<Session> session);
    int writerStep(int64_t nowUs, int64_t& lastProgressUs, bool& lineBlocked);
    void postEvents(const std::shared_ptr<Session>& session, uint32_t mask);
    void handleLineEvents(uint32_t mask);
    void handleWriterFailure(int code);
    void frameMessages();
    void dispatch(const std::function<void()>& fire);
    int fillReceiveQueue();

    std::unique_ptr<platform::SerialBackend> m_device;

    int m_port = 1;
    int m_baudrate = 9600;
    eParity m_parity = paNone;
    eDataBits m_dataBits = d7bit;
    eStopBits m_stopBits = st1bit;
    int m_rxQueueSize = 1024;
    int m_txQueueSize = 1024;
    eFlowControl m_flowMode = fcNone;
    bool m_checkParity = true;
    eOpModes m_rxEventMode = rxNormal;
    uint8_t m_messageStartChar = 2;
    uint8_t m_messageEndChar = 3;
    int m_messageAppendCount = 0;
    eNotifyErr m_notifyErrors = neDialog;
    int m_errorCode = 0;

    bool m_active = false;
    bool m_stopping = false;
    std::shared_ptr<Session> m_session;
    std::thread m_writer;

    // Message framing (main thread).
    bool m_inMessage = false;
    int m_appendLeft = 0;
    std::string m_message;

    // Shared with the writer thread, under m_lock.
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::unique_ptr<std::array<Block, kBlockCount>> m_pool;
    int32_t m_freeList = -1;
    int32_t m_sendHead = -1;
    int32_t m_sendTail = -1;
    int m_blocksInUse = 0;
    int64_t m_queuedBytes = 0;
    bool m_purging = false;
    int m_pendingBlockMessages = 0;
    bool m_purgeRequested = false;
    bool m_stopRequested = false;
    bool m_writerReady = false;
    bool m_writerAlive = false;
    bool m_rxEventPending = false;
    int32_t m_current = -1; // block being written
    int32_t m_currentPos = 0;
    SerialPacer m_line;
    std::deque<uint8_t> m_received;
};

} // namespace control
