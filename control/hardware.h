#pragma once
// THardware: the show program's link to the dissolve controller on the
// serial line. It owns the serial port, a millisecond clock that follows the
// controller's time code, and the projector state to send; it builds the
// controller's text commands, puts the link online and offline, and parses
// what the controller sends back (identification, time code, clock ticks).
//
// The status window with its indicators lives in control_ui
// (control/hardware_window.h); the link only tells it what to show through
// THardwareView, so that the link runs and is tested without a display.
//
// Threads: main thread only. Received bytes arrive through the port's
// main-thread event.

#include "control/controller_port.h"
#include "control/serial_av.h"
#include "engine/mm_rect.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform {
class IniFile;
class MainThreadToken;
} // namespace platform

namespace control {

/// A free-running millisecond clock on platform::currentClock(): it counts
/// show time while running and keeps its time while stopped.
class TMsClock {
public:
    /// Show time in ms: now - StartStamp while running, else KeptTime.
    int32_t GetTime() const;
    /// While running StartStamp = now - t, else KeptTime = t.
    void SetTime(int32_t Time);
    /// Nothing when unchanged; starting continues from KeptTime, stopping keeps the time.
    void SetRunning(bool Running);
    bool Running() const { return m_running; }

private:
    static int64_t now();

    bool m_running = false;
    int64_t m_keptTime = 0;   // ms
    int64_t m_startStamp = 0; // clock ms at show time 0
};

/// The three kinds of indicators the status window shows.
enum class TIndicatorKind { Projector, Relay, Voltage };

/// What the link needs of its status window: show values and keep the
/// indicators' places. Every call is for the main thread. Indices out of
/// range never reach it.
class THardwareView {
public:
    virtual ~THardwareView() = default;
    virtual void ShowProjectorPos(int Projector, uint16_t Pos) = 0;
    /// Brightness 0..1000.
    virtual void ShowProjectorHell(int Projector, uint16_t Hell) = 0;
    virtual void ShowProjectorSnap(int Projector, bool Snap) = 0;
    virtual void ShowRelaisState(int Relay, bool State) = 0;
    /// 0..1000 for 0.0..10.0 V.
    virtual void ShowDimmerVolt(int Channel, uint16_t Volt) = 0;
    /// Top-left corner of the indicator in its panel, or nothing when it is not shown.
    virtual std::optional<engine::TPoint> IndicatorPlace(TIndicatorKind Kind, int Nr) const = 0;
    /// Creates the indicator at the place, moves it there, or (no place) removes it.
    virtual void SetIndicatorPlace(TIndicatorKind Kind, int Nr,
                                   std::optional<engine::TPoint> Place) = 0;
};

/// The link's life as the window shows it.
enum class TLinkState : uint8_t {
    Offline,     // the operator's choice (SYNC up): the port is closed
    GoingOnline, // the identification was asked; its answer is awaited
    Online,      // the controller answered and takes the show
    Silent,      // an online controller has sent nothing for a while: asked again
    Looking,     // lost (the line failed or cannot be opened) or not answering: asked again
};

/// Why the link looks for its controller (what its notice says); a silent
/// controller is told by its own state.
enum class TLookReason : uint8_t { NoAnswer, Lost, Refused };

class THardware : public TControllerPort {
public:
    static constexpr int kProjectorCount = 16;
    static constexpr int kRelayCount = 12;
    static constexpr int kVoltageCount = 16;
    /// Every command occupies at least this many bytes on the line.
    static constexpr int kMinCommandBytes = 50;
    /// Pauses are queued in blocks of this many NUL bytes.
    static constexpr int kPauseBlock = 1000;
    /// SentPositions entry that is sent again next time.
    static constexpr uint16_t kStalePosition = 9999;
    /// SentLevels entry that is sent again next time.
    static constexpr uint8_t kStaleLevel = 255;
    /// The controller needs this long after the identification request
    /// before it takes commands.
    static constexpr int32_t kOnlineWait = 800; // ms
    /// Going online waits this long (from the request) for the answer
    /// before it says that the controller does not answer and looks for it.
    static constexpr int32_t kAnswerWait = 5000; // ms
    /// A controller lost, silent or not answering is asked this often.
    static constexpr int32_t kLookEvery = 1000; // ms
    /// An online controller that ticked and then sent nothing for this
    /// long is silent (it ticks every 50 ms, running or standing).
    static constexpr int32_t kSilentAfter = 3000; // ms
    /// The settings section of the indicator places.
    static constexpr const char* kLayoutSection = "Hardware";

    /// Waits the given milliseconds while posted main-thread work runs.
    using TDelayFunction = std::function<void(int32_t Ms)>;

    /// A null backend means the termios device of the system. The port is
    /// set up as the controller needs it (8 data bits, a 4096-byte transmit
    /// queue); the link is offline.
    explicit THardware(std::unique_ptr<platform::SerialBackend> Backend = nullptr);
    /// Goes offline first.
    ~THardware() override;
    THardware(const THardware&) = delete;
    THardware& operator=(const THardware&) = delete;

    /// The port, for the memory transfer, which talks to it directly.
    TSerialAV& Serial() { return *m_serial; }

    // --- online, port, address ---
    /// The controller answered and takes commands.
    bool Online() const { return m_state == TLinkState::Online; }
    TLinkState LinkState() const { return m_state; }
    /// The port is open (while looking: the line is there, the controller
    /// does not answer).
    bool PortOpen() const { return portOpen(); }
    /// True: opens the port, sends the identification request with the
    /// address and waits the controller's 800 ms; online when it has
    /// answered by then, else the answer is awaited (LinkStep) up to
    /// kAnswerWait from the request, after which the controller is looked
    /// for. A port that cannot be opened is looked for at once. Nothing
    /// opens a message box: NoticeText says what holds.
    /// False: from online, or while the controller was asked on the port
    /// still open, the state queued goes out whole, then "Q", 500 ms, the
    /// port closed, 300 ms; otherwise the port closes. Either
    /// way the link is offline and looks for nothing.
    void SetOnline(bool On);
    /// Waits (through the delay) until the link is online, has given up
    /// going online, or Ms have passed; true when online. For the memory
    /// transfer, which needs the answer before it goes on.
    bool WaitUntilOnline(int32_t Ms);
    /// The operator wants the controller (SYNC down): the link is not
    /// offline or, while going online or offline still waits, SYNC was
    /// last pressed on.
    bool Wanted() const;
    /// One step of the link's life, every 100 ms on the main thread: the
    /// answer awaited, an online controller's silence noticed, a lost,
    /// silent or unanswering controller asked once a second until it
    /// answers (it is then online, OnlineCount one up).
    void LinkStep();
    /// What the link has to tell the operator now (a line lost, a silent
    /// or unanswering controller, looked for); empty when nothing.
    std::string NoticeText() const;
    /// Called after the state, or what NoticeText says, changed.
    std::function<void()> OnLinkChange;
    /// Serial port number 1..9 (std::out_of_range otherwise, nothing
    /// changed). A link that is not offline goes offline, changes the port
    /// and goes online on the new one.
    void SetPort(int Port);
    int GetPort() const;
    /// Controller address 0..99; when online, "[0nn" tells the controller.
    void SetAddress(int32_t Address);
    int32_t Address() const { return m_address; }
    /// The waits of going online and offline; the default lets posted
    /// main-thread work run meanwhile (engine::DelayMS). Tests move a
    /// ManualClock instead of sleeping.
    void SetDelayFunction(TDelayFunction Delay);
    /// Waits Ms through that delay; the memory transfer waits for the
    /// controller this way too. Main thread.
    void Delay(int32_t Ms) { delay(Ms); }

    // --- controller clock ---
    /// The clock's time (ms).
    int32_t GetClock() const { return m_clock.GetTime(); }
    void SetClock(int32_t Ms) { m_clock.SetTime(Ms); }
    void RunClock(bool Run) { m_clock.SetRunning(Run); }
    const TMsClock& Clock() const { return m_clock; }

    // --- sending (TControllerPort) ---
    void ClearSendQueue() override;
    int32_t GetSendQueueLength() override;
    /// Text, CR and NULs up to max(length + 1, 50) bytes; nothing when the
    /// port is closed or the text is empty.
    void SendCommand(std::string_view Text) override;
    /// Ms x Baudrate div 10000 NUL bytes, in blocks of 1000 and the rest;
    /// nothing when the port is closed.
    void SendPause(int32_t Ms) override;
    /// The port is open (a failing line closes it).
    bool LineOpen() override { return portOpen(); }
    int32_t LineBaudrate() override { return m_serial->Baudrate(); }
    /// Snap mask, changed positions, changed brightness steps, pulses off.
    /// Only when online.
    void SendProjectorState();
    /// Marks everything as stale, so the next state sends it all.
    void ResetSentState();

    // --- receiving ---
    /// One byte from the controller: "G" identification and "Z" time code
    /// replies (hexadecimal digits, CR), "," stand and "." run ticks.
    void ParseByte(uint8_t Byte);
    /// While set (the memory transfer reads the port itself) received bytes
    /// are left in the port; handing the port back reads what waits there.
    void SetPortReadByDialog(bool Reading);
    bool PortReadByDialog() const { return m_portReadByDialog; }

    int32_t ModelNumber() const { return m_modelNumber; }
    int32_t ModelVersion() const { return m_modelVersion; }
    const std::string& HardwareText() const { return m_hardwareText; }
    /// The text for a model and version as the options show it.
    static std::string IdentificationText(int32_t Model, int32_t Version);
    /// Time last received or advanced by ticks (ms).
    int32_t ReceivedTime() const { return m_receivedTime; }
    bool ControllerRuns() const { return m_controllerRuns; }
    /// Called on a time jump and on a stand/run change, after the new
    /// state is stored.
    std::function<void()> OnClockChange;

    // --- while a show plays or renders ---
    /// Set by the main window while a show plays in cue-signal mode 0 (the
    /// show's feed keeps the time and sends the projectors' state itself)
    /// and while a render runs (the line is no business of a render).
    /// Meanwhile SendProjectorState sends nothing (the state it holds is
    /// the locator's, which would cross the feed's commands, or a render's)
    /// and the controller's reports leave the clock alone.
    void SetShowRuns(bool Runs);
    /// How often the link has gone online: a state sent at an earlier
    /// count never reached the controller now on the line.
    uint32_t OnlineCount() const { return m_onlineCount; }
    /// The clock stands at Ms and runs. What the controller reported before
    /// (its time, that its clock ran) is forgotten: a report of an earlier
    /// run carries into no later one.
    void StartClockAt(int32_t Ms);

    // --- state to send and show ---
    /// Projector 0..15 (others ignored).
    void SetProjectorPos(int Projector, uint16_t Position);
    /// Brightness 0..1000 (clamped into that range).
    void SetProjectorHell(int Projector, int32_t Brightness);
    void SetProjectorSnap(int Projector, bool Snap);
    /// Show only: relay 0..11, channel 0..15, level 0..1000.
    void SetRelaisState(int Relay, bool State);
    void SetDimmerVolt(int Channel, int32_t Level);

    const std::array<uint16_t, kProjectorCount>& Positions() const { return m_positions; }
    const std::array<uint16_t, kProjectorCount>& SentPositions() const { return m_sentPositions; }
    const std::array<int16_t, kProjectorCount>& Levels() const { return m_levels; }
    const std::array<uint8_t, kProjectorCount>& SentLevels() const { return m_sentLevels; }
    uint16_t SnapMask() const { return m_snapMask; }

    // --- status window ---
    /// The window that shows the indicators (nullptr: none). Not owned; the
    /// window clears it before it goes.
    void SetView(THardwareView* View) { m_view = View; }
    THardwareView* View() const { return m_view; }
    /// Indicator places into section "Hardware": "ProDisp", "10VDisp",
    /// "RelDisp" + two hexadecimal digits, (top shl 16) or (left and FFFF),
    /// -1 when not shown. Nothing without a view.
    void SaveDisplayLayout(platform::IniFile& Settings) const;
    /// Creates, moves or removes every indicator by what is stored;
    /// projectors 0, 1 and 2 default to left 0, 72 and 144 at top 0.
    void LoadDisplayLayout(platform::IniFile& Settings);
    /// The places when nothing is stored (a show without a settings file):
    /// projectors 0, 1 and 2 at left 0, 72 and 144, top 0, nothing else.
    void ShowDefaultDisplayLayout();

private:
    bool portOpen() const;
    /// From now on only an answer to a new request counts, and the port
    /// counts as opened now.
    void forgetAnswer();
    /// Opens the port afresh, forgetting an earlier answer or failure;
    /// false (the port closed) when it did not open.
    bool openPortAnew();
    void delay(int32_t ms);
    /// Sends the identification request and notes when.
    void ask();
    void goOffline();
    /// The controller may hold itself online: it answered, or it was asked
    /// on the port still open.
    bool mayBeOnlineAtItsEnd() const;
    /// Queues bytes in port blocks; false when the port refused them (the
    /// link then looks for the controller).
    bool queue(const uint8_t* data, size_t size);
    /// The line failed or refused bytes: an online link looks for the
    /// controller at once, any other state notes it for the next step.
    void lineFailed(TLookReason Reason);
    /// "COM n: " with language text 147.
    std::string cannotOpenText() const;
    /// The controller is looked for (from now on asked once a second).
    void startLooking(TLookReason Reason);
    /// An online controller fell silent: it is asked again as a lost one.
    void fallSilent();
    void closePort();
    /// The link is online: the state goes out (unless a show's feed sends it).
    void cameOnline();
    void setState(TLinkState State);
    void changed();
    void onPortError();
    void onRxData();
    void synchroniseClock();
    void endReply();
    void clockChanged();
    void
    applyDisplayLayout(const std::function<int32_t(const std::string& Key, int32_t Default)>& Read);

    std::unique_ptr<TSerialAV> m_serial;
    std::unique_ptr<platform::MainThreadToken> m_token;
    TMsClock m_clock;
    TDelayFunction m_delay;
    THardwareView* m_view = nullptr;

    TLinkState m_state = TLinkState::Offline;
    TLookReason m_lookReason = TLookReason::NoAnswer;
    bool m_switching = false;  // inside SetOnline's own waits
    bool m_wish = false;       // while switching: SYNC as last pressed, done after the waits
    bool m_lineFailed = false; // the port failed since it was opened
    bool m_answered = false;   // identification received since it was asked
    bool m_rxContinuationPosted = false;
    int32_t m_address = 0;
    bool m_portReadByDialog = false;

    std::array<uint16_t, kProjectorCount> m_positions{};
    std::array<uint16_t, kProjectorCount> m_sentPositions{};
    std::array<int16_t, kProjectorCount> m_levels{};
    std::array<uint8_t, kProjectorCount> m_sentLevels{};
    uint16_t m_snapMask = 0;

    int32_t m_modelNumber = 0;
    int32_t m_modelVersion = 0;
    std::string m_hardwareText;
    int32_t m_receivedTime = 0;
    bool m_controllerRuns = false;
    bool m_showRuns = false;
    uint32_t m_onlineCount = 0;
    // Clock ms: when the identification was last asked (-1: not since the
    // port opened), when the port opened (going online: when it began),
    // when the port is tried next, when a byte last came from the controller.
    int64_t m_askedMs = -1;
    int64_t m_openedMs = 0;
    int64_t m_nextTryMs = 0;
    int64_t m_heardMs = 0;
    bool m_ticked = false; // the controller ticked since it came online

    // Reply parser.
    char m_replyLetter = 0;
    uint32_t m_replyValue = 0;
    int m_replyDigits = 0;
    bool m_replyBroken = false;
};

} // namespace control
