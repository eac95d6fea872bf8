#include "control/hardware.h"

#include "engine/mm_time.h"
#include "platform/clock.h"
#include "platform/ini_file.h"
#include "platform/main_thread.h"
#include "show/language_texts.h"
#include "show/show_utils.h"
#include "show/text_format.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <stdexcept>

namespace control {
namespace {

// The controller needs these pauses around its offline command.
constexpr int32_t kQuitWait = 500;  // ms after "Q" before the port closes
constexpr int32_t kCloseWait = 300; // ms after closing
// Going offline lets what is queued reach the line, the waits polled in
// steps of this; a line that takes nothing for this long is given up.
constexpr int32_t kDrainStep = 50;        // ms
constexpr int32_t kDrainStallMs = 2000;   // ms
// WaitUntilOnline looks this often.
constexpr int32_t kOnlinePollStep = 50; // ms

// The controller's port: 8 data bits and a transmit queue that holds a
// whole burst of the feed's commands.
constexpr int kTxQueueSize = 4096;

// Replies carry at most eight hexadecimal digits (32 bits); a longer run is
// noise and its reply is dropped, so the value never overflows.
constexpr int kMaxReplyDigits = 8;
// Received bytes parsed per receive event before the rest is handed to a
// later turn of the main loop, so a flooding line cannot hold the main thread.
constexpr int kRxBytesPerTurn = 4096;

constexpr int32_t kJumpTolerance = 500; // ms: a larger difference is a time jump
constexpr int32_t kClockLead = 3000;    // ms the clock may run ahead of the controller
constexpr int32_t kTickMs = 50;         // ms one clock tick stands for

constexpr int kProjectorsWithDefaultPlace = 3;

// Formats one of our own fixed command or key texts (never a language text).
std::string fixed(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string fixed(const char* format, ...) {
    char buffer[64];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return std::string(buffer, static_cast<size_t>(std::clamp(n, 0, int(sizeof buffer) - 1)));
}

int32_t saturatedAdd(int32_t a, int32_t b) {
    int64_t sum = int64_t{a} + b;
    return static_cast<int32_t>(std::clamp<int64_t>(sum, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

const char* layoutKeyPrefix(TIndicatorKind kind) {
    switch (kind) {
    case TIndicatorKind::Projector:
        return "ProDisp";
    case TIndicatorKind::Voltage:
        return "10VDisp";
    case TIndicatorKind::Relay:
        return "RelDisp";
    }
    return "";
}

int indicatorCount(TIndicatorKind kind) {
    switch (kind) {
    case TIndicatorKind::Projector:
        return THardware::kProjectorCount;
    case TIndicatorKind::Voltage:
        return THardware::kVoltageCount;
    case TIndicatorKind::Relay:
        return THardware::kRelayCount;
    }
    return 0;
}

constexpr TIndicatorKind kLayoutOrder[] = {TIndicatorKind::Projector, TIndicatorKind::Voltage,
                                           TIndicatorKind::Relay};

} // namespace

// ------------------------------------------------------------------ clock

int64_t TMsClock::now() {
    return platform::currentClock().milliseconds();
}

int32_t TMsClock::GetTime() const {
    return static_cast<int32_t>(m_running ? now() - m_startStamp : m_keptTime);
}

void TMsClock::SetTime(int32_t Time) {
    if (m_running)
        m_startStamp = now() - Time;
    else
        m_keptTime = Time;
}

void TMsClock::SetRunning(bool Running) {
    if (Running == m_running)
        return;
    if (Running)
        m_startStamp = now() - m_keptTime;
    else
        m_keptTime = now() - m_startStamp;
    m_running = Running;
}

// ------------------------------------------------------------ life cycle

THardware::THardware(std::unique_ptr<platform::SerialBackend> Backend)
    : m_serial(std::make_unique<TSerialAV>(std::move(Backend))),
      m_token(std::make_unique<platform::MainThreadToken>()) {
    m_serial->SetDataBits(d8bit);
    m_serial->SetTxQueueSize(kTxQueueSize);
    // Failures of the line come to the link as events, so that it can go
    // offline and say so; raised errors would leave it online on a closed port.
    m_serial->SetNotifyErrors(neEvent);
    m_serial->OnRxData = [this](TSerialAV&) { onRxData(); };
    m_serial->OnError = [this](TSerialAV&) { onPortError(); };
    m_sentPositions.fill(kStalePosition);
    m_sentLevels.fill(kStaleLevel);
}

THardware::~THardware() {
    m_token->revoke();
    OnLinkChange = nullptr;
    try {
        if (mayBeOnlineAtItsEnd())
            goOffline();
    } catch (const std::exception&) {
        // Going away regardless: the port closes with m_serial.
    }
    m_serial->OnRxData = nullptr;
    m_serial->OnError = nullptr;
}

void THardware::SetDelayFunction(TDelayFunction Delay) {
    m_delay = std::move(Delay);
}

void THardware::delay(int32_t ms) {
    if (m_delay)
        m_delay(ms);
    else
        engine::DelayMS(ms, true);
}

bool THardware::portOpen() const {
    return m_serial->Active();
}

void THardware::forgetAnswer() {
    m_answered = false;
    m_askedMs = -1;
    m_openedMs = platform::currentClock().milliseconds();
}

bool THardware::openPortAnew() {
    m_lineFailed = false;
    forgetAnswer();
    try {
        m_serial->SetActive(true);
    } catch (const ESerialError&) {
        m_lineFailed = true;
    }
    if (portOpen() && !m_lineFailed)
        return true;
    closePort();
    return false;
}

void THardware::closePort() {
    if (portOpen())
        m_serial->SetActive(false);
    m_askedMs = -1;
}

void THardware::ask() {
    m_answered = false;
    m_askedMs = platform::currentClock().milliseconds();
    SendCommand(fixed("G0%2.2d", m_address));
}

void THardware::setState(TLinkState State) {
    m_state = State;
    changed();
}

void THardware::changed() {
    if (OnLinkChange)
        OnLinkChange();
}

// ---------------------------------------------------------------- online

void THardware::SetOnline(bool On) {
    assertMainThread();
    // A request made from inside the waits below (posted work runs there)
    // would interleave two switches on one port: the last one is carried
    // out once the switch under way is done (SYNC pressed twice quickly).
    if (m_switching) {
        m_wish = On;
        return;
    }
    m_wish = On;
    if (On) {
        if (m_state != TLinkState::Offline)
            return;
        m_switching = true;
        if (!openPortAnew()) {
            m_switching = false;
            startLooking(TLookReason::NoAnswer);
            return;
        }
        ResetSentState();
        setState(TLinkState::GoingOnline);
        engine::ProcessWindowMessages();
        ask();
        delay(kOnlineWait);
        m_switching = false;
        if (!m_wish) {
            SetOnline(false);
            return;
        }
        // An answer by now takes the link online; a later one through
        // LinkStep, without holding the window meanwhile.
        if (m_state == TLinkState::GoingOnline)
            LinkStep();
        return;
    }
    if (m_state == TLinkState::Offline)
        return;
    if (mayBeOnlineAtItsEnd()) {
        m_switching = true;
        goOffline();
        m_switching = false;
    } else {
        closePort();
    }
    setState(TLinkState::Offline);
    if (m_wish)
        SetOnline(true);
}

bool THardware::Wanted() const {
    return m_switching ? m_wish : m_state != TLinkState::Offline;
}

bool THardware::mayBeOnlineAtItsEnd() const {
    // A controller that heard the request went online, though its answer
    // has not come (late, or its own line to us broken): it is told to go
    // offline as an answering one is.
    return m_state == TLinkState::Online || m_state == TLinkState::Silent ||
           (portOpen() && !m_lineFailed && m_askedMs >= 0);
}

bool THardware::WaitUntilOnline(int32_t Ms) {
    const int64_t until = platform::currentClock().milliseconds() + std::max(Ms, 0);
    while (m_state == TLinkState::GoingOnline &&
           platform::currentClock().milliseconds() < until) {
        delay(kOnlinePollStep);
        LinkStep();
    }
    return Online();
}

void THardware::cameOnline() {
    m_heardMs = platform::currentClock().milliseconds();
    m_ticked = false;
    ++m_onlineCount;
    setState(TLinkState::Online);
    // A controller found again may have lost what it had (switched off and
    // on): it gets the whole state.
    ResetSentState();
    SendProjectorState();
}

void THardware::goOffline() {
    // What is queued (the state of the stop) reaches the controller whole
    // before "Q": a port closed under it would cut a command in two and
    // leave the projectors where the show was.
    const auto drain = [this] {
        int32_t left = GetSendQueueLength();
        int32_t stalled = 0;
        while (portOpen() && left > 0 && stalled < kDrainStallMs) {
            delay(kDrainStep);
            const int32_t now = GetSendQueueLength();
            stalled = now < left ? 0 : stalled + kDrainStep;
            left = now;
        }
    };
    drain();
    m_sentLevels.fill(0);
    SendCommand("Q");
    drain();
    delay(kQuitWait);
    closePort();
    delay(kCloseWait);
}

std::string THardware::cannotOpenText() const {
    return show::FormatText("COM%1.1d: %s", {GetPort(), show::LLStr(147)});
}

std::string THardware::NoticeText() const {
    if (m_state != TLinkState::Looking && m_state != TLinkState::Silent)
        return {};
    const std::string port = fixed("COM%d: ", GetPort());
    const char* looking = " Looking for it once a second.";
    if (m_state == TLinkState::Silent)
        return port + fixed("the controller has sent nothing for %d seconds.", kSilentAfter / 1000) +
               looking;
    switch (m_lookReason) {
    case TLookReason::NoAnswer:
        return cannotOpenText() + looking;
    case TLookReason::Lost:
        return port + "the line to the controller was lost." + looking;
    case TLookReason::Refused:
        return port + "the line to the controller takes nothing more." + looking;
    }
    return {};
}

void THardware::startLooking(TLookReason Reason) {
    m_lookReason = Reason;
    m_nextTryMs = platform::currentClock().milliseconds() + kLookEvery;
    setState(TLinkState::Looking);
}

void THardware::fallSilent() {
    // Only an answer to a request from now on takes the link online again.
    forgetAnswer();
    m_nextTryMs = platform::currentClock().milliseconds() + kLookEvery;
    setState(TLinkState::Silent);
}

void THardware::lineFailed(TLookReason Reason) {
    // Going online, looking, switching: the next step closes the port and
    // tries again later. Offline, the port was open without the link (the
    // memory transfer's own use); it is closed and nothing was promised.
    if (m_state != TLinkState::Online || m_switching) {
        m_lineFailed = true;
        return;
    }
    // The line broke under an online link (unplugged, failing device,
    // refused queue): no message box holds the operator's hands; the link
    // says so and looks for the controller until it answers again.
    closePort();
    startLooking(Reason);
}

void THardware::SetShowRuns(bool Runs) {
    assertMainThread();
    m_showRuns = Runs;
}

void THardware::LinkStep() {
    assertMainThread();
    if (m_switching)
        return;
    const int64_t now = platform::currentClock().milliseconds();
    switch (m_state) {
    case TLinkState::Offline:
        return;
    case TLinkState::Online:
        // Bytes that came and wait to be read are no silence (a busy main
        // thread reads late); nor is the memory dialog's own reading.
        if (m_ticked && !m_portReadByDialog && now - m_heardMs > kSilentAfter &&
            m_serial->RxWaiting() == 0)
            fallSilent();
        return;
    case TLinkState::GoingOnline:
    case TLinkState::Silent:
    case TLinkState::Looking:
        break;
    }
    if (m_lineFailed && portOpen()) {
        closePort();
        m_nextTryMs = now + kLookEvery;
        if (m_state == TLinkState::Silent)
            startLooking(TLookReason::Lost);
    }
    // A port open this long without an answer is opened anew: the name
    // may lead to another device by now (a controller plugged in again).
    if (portOpen() && !m_answered && m_state != TLinkState::GoingOnline &&
        now - m_openedMs >= kAnswerWait) {
        closePort();
        m_nextTryMs = now;
    }
    if (portOpen()) {
        // The controller needs its 800 ms after the request, as when going
        // online by hand.
        if (m_answered && m_askedMs >= 0 && now - m_askedMs >= kOnlineWait) {
            cameOnline();
            return;
        }
        // Going online, the port opened with the request: its answer is
        // given up on after kAnswerWait as a reopened port's would be.
        if (m_state == TLinkState::GoingOnline && now - m_openedMs >= kAnswerWait)
            startLooking(TLookReason::NoAnswer);
        if (!m_answered && (m_askedMs < 0 || now - m_askedMs >= kLookEvery))
            ask();
        return;
    }
    if (m_state == TLinkState::GoingOnline) {
        startLooking(TLookReason::NoAnswer);
        return;
    }
    if (now < m_nextTryMs)
        return;
    m_nextTryMs = now + kLookEvery;
    // Nothing is said of the attempts: the operator was told once.
    if (!openPortAnew())
        return;
    ResetSentState();
    ask();
    // The port (the line) is back: the notice says what holds now.
    changed();
}

void THardware::StartClockAt(int32_t Ms) {
    m_clock.SetRunning(false);
    m_clock.SetTime(Ms);
    m_clock.SetRunning(true);
    m_receivedTime = Ms;
    m_controllerRuns = false;
}

void THardware::onPortError() {
    lineFailed(TLookReason::Lost);
}

void THardware::SetPort(int Port) {
    assertMainThread();
    if (Port < 1 || Port > 9)
        throw std::out_of_range("Range check error");
    if (Port == GetPort() || m_switching)
        return;
    const bool wanted = m_state != TLinkState::Offline;
    if (wanted)
        SetOnline(false);
    m_serial->SetPort(Port);
    if (wanted)
        SetOnline(true);
}

int THardware::GetPort() const {
    return m_serial->Port();
}

void THardware::SetAddress(int32_t Address) {
    if (Address == m_address)
        return;
    m_address = Address;
    if (Online())
        SendCommand(fixed("[0%2.2d", m_address));
}

// ---------------------------------------------------------------- sending

bool THardware::queue(const uint8_t* data, size_t size) {
    try {
        while (size > 0) {
            const size_t n = std::min<size_t>(size, TSerialAV::kBlockSize);
            m_serial->SendBlock(data, static_cast<int>(n));
            data += n;
            size -= n;
        }
        return true;
    } catch (const ESerialError&) {
        // The pool is full (the line has stood for a long time) or the port
        // went away: the controller would get part of what was meant.
        lineFailed(TLookReason::Refused);
        return false;
    }
}

void THardware::SendCommand(std::string_view Text) {
    if (!portOpen() || Text.empty())
        return;
    std::string bytes(Text);
    bytes.push_back('\r');
    if (bytes.size() < static_cast<size_t>(kMinCommandBytes))
        bytes.resize(kMinCommandBytes, '\0');
    queue(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

void THardware::SendPause(int32_t Ms) {
    if (!portOpen())
        return;
    static const uint8_t zeros[kPauseBlock] = {};
    // One byte takes ten bit times; 64 bits so a long pause cannot wrap.
    int64_t n = std::max<int64_t>(0, int64_t{Ms} * m_serial->Baudrate() / 10000);
    while (n > 0) {
        const int64_t block = std::min<int64_t>(n, kPauseBlock);
        if (!queue(zeros, static_cast<size_t>(block)))
            return;
        n -= block;
    }
}

void THardware::ClearSendQueue() {
    // Every command ends with CR: one the controller has begun to receive
    // is finished, never cut into a fragment that the next command would
    // complete into another.
    m_serial->ClearTxQueue('\r');
}

int32_t THardware::GetSendQueueLength() {
    return m_serial->TxWaiting();
}

void THardware::ResetSentState() {
    m_sentLevels.fill(kStaleLevel);
    m_sentPositions.fill(kStalePosition);
}

void THardware::SendProjectorState() {
    if (!Online() || m_showRuns)
        return;
    SendCommand(fixed("S%4.4X", m_snapMask));

    int changed = 0;
    for (int p = 0; p < kProjectorCount; ++p)
        if (m_positions[p] != m_sentPositions[p])
            ++changed;
    if (changed > 4) {
        // Many positions at once go as one command of lines, which the
        // controller takes faster than single commands padded to 50 bytes.
        std::string lines;
        for (int p = 0; p < kProjectorCount; ++p)
            if (m_positions[p] != m_sentPositions[p])
                lines += fixed("O%1.1X%2.2X\r", p, m_positions[p] % 81);
        SendCommand(lines);
    } else {
        for (int p = 0; p < kProjectorCount; ++p)
            if (m_positions[p] != m_sentPositions[p])
                SendCommand(fixed("P%1.1X%2.2X", p, m_positions[p] % 81));
    }
    m_sentPositions = m_positions;

    std::array<uint16_t, 11> groups{}; // projector masks by brightness step 0..10
    uint16_t lampMask = 0;
    for (int p = 0; p < kProjectorCount; ++p) {
        const int step = (std::clamp<int>(m_levels[p], 0, 1000) + 99) / 100;
        if (step != m_sentLevels[p]) {
            m_sentLevels[p] = static_cast<uint8_t>(step);
            groups[step] |= static_cast<uint16_t>(1u << p);
        }
        if (m_sentLevels[p] != 0)
            lampMask |= static_cast<uint16_t>(1u << p);
    }
    for (int step = 1; step <= 10; ++step)
        if (groups[step] != 0)
            SendCommand(fixed("J%4.4X1%1.1X", groups[step], step));
    if (groups[0] != 0)
        SendCommand(fixed("R%4.4X", lampMask));

    SendCommand("LFFFF");
}

// -------------------------------------------------------------- receiving

void THardware::SetPortReadByDialog(bool Reading) {
    m_portReadByDialog = Reading;
    // What arrived while the dialog held the port raised its receive event
    // then, and a full receive queue takes no more bytes, so no new event
    // would come: without this read the link would stop following the
    // controller's time code.
    if (!Reading)
        onRxData();
}

void THardware::onRxData() {
    int parsed = 0;
    uint8_t byte = 0;
    while (portOpen() && !m_portReadByDialog && parsed < kRxBytesPerTurn &&
           m_serial->ReadByte(byte) == 1) {
        ParseByte(byte);
        ++parsed;
    }
    if (parsed > 0)
        m_heardMs = platform::currentClock().milliseconds();
    if (parsed == kRxBytesPerTurn && !m_rxContinuationPosted) {
        m_rxContinuationPosted = true;
        platform::postToMainThread(*m_token, [this] {
            m_rxContinuationPosted = false;
            onRxData();
        });
    }
}

void THardware::ParseByte(uint8_t Byte) {
    switch (Byte) {
    case 'G':
    case 'Z':
        m_replyLetter = static_cast<char>(Byte);
        m_replyValue = 0;
        m_replyDigits = 0;
        m_replyBroken = false;
        return;
    case '\r':
        endReply();
        m_replyLetter = 0;
        return;
    case ',': {
        m_ticked = true;
        const bool ran = m_controllerRuns;
        m_controllerRuns = false;
        if (m_clock.Running())
            m_receivedTime = saturatedAdd(m_receivedTime, kTickMs);
        if (ran)
            clockChanged();
        return;
    }
    case '.': {
        m_ticked = true;
        const bool stood = !m_controllerRuns;
        m_controllerRuns = true;
        m_receivedTime = saturatedAdd(m_receivedTime, kTickMs);
        synchroniseClock();
        if (stood)
            clockChanged();
        return;
    }
    default:
        break;
    }
    int digit = -1;
    if (Byte >= '0' && Byte <= '9')
        digit = Byte - '0';
    else if (Byte >= 'A' && Byte <= 'F')
        digit = Byte - 'A' + 10;
    if (digit < 0) {
        // Anything else inside a reply (noise, a lower-case letter, another
        // letter) breaks its digit run: the reply is dropped rather than
        // read as whatever digits are left, which would replace a good
        // identification or time with a made-up one. Clock ticks may come
        // between the digits; they are handled above and break nothing.
        m_replyBroken = true;
        return;
    }
    if (m_replyDigits >= kMaxReplyDigits) {
        m_replyBroken = true; // an endless run is noise too
        return;
    }
    m_replyValue = m_replyValue * 16 + static_cast<uint32_t>(digit);
    ++m_replyDigits;
}

void THardware::endReply() {
    if (m_replyBroken)
        return;
    if (m_replyLetter == 'Z') {
        const int64_t time = int64_t{m_replyValue} * (m_replyDigits == 4 ? 1000 : 100);
        if (time > std::numeric_limits<int32_t>::max())
            return;
        const bool jump = std::abs(time - m_receivedTime) > kJumpTolerance;
        m_receivedTime = static_cast<int32_t>(time);
        synchroniseClock();
        if (jump)
            clockChanged();
    } else if (m_replyLetter == 'G') {
        const int d = m_replyDigits > 0 ? m_replyDigits - 1 : 0;
        const uint32_t scale = uint32_t{1} << (4 * d); // 16^d, d <= 7
        m_modelNumber = static_cast<int32_t>(m_replyValue / scale);
        m_modelVersion = static_cast<int32_t>(m_replyValue % scale);
        m_hardwareText = IdentificationText(m_modelNumber, m_modelVersion);
        m_answered = true;
    }
}

std::string THardware::IdentificationText(int32_t Model, int32_t Version) {
    const std::string unknown = "<Hardware unknown>";
    switch (Model) {
    case 1:
        return "KLN-4040";
    case 2:
        return "KLQ-2020";
    case 3:
        return Version == 0 ? "QZ-TIME / Pico-Tact"
                            : fixed("QZ-TIME  Vers:  %1d.%1d", Version / 10, Version % 10);
    case 5:
        return Version == 0 ? unknown
                            : fixed("QZ-DOVA  Vers:  %1d.%1d", Version / 10, Version % 10);
    case 6:
        return Version == 0 ? unknown
                            : fixed("QZ-OMNA  Vers:  %1d.%1d", Version / 10, Version % 10);
    case 7:
        if (Version == 0)
            return "BELVANE  Vers. unknown";
        if (Version >= 108 && Version <= 112)
            return fixed("BELVANE/CORVINE  Vers.  %1d.%2.2d", Version / 100, Version % 100);
        return fixed("BELVANE  Vers:  %1d.%2.2d", Version / 100, Version % 100);
    case 8:
        return fixed("CORVINE  Vers.  %1d.%2.2d", Version / 100, Version % 100);
    default:
        return unknown;
    }
}

void THardware::synchroniseClock() {
    // While a show plays the show keeps the time: the controller's clock
    // (stale from a run before, jumping, standing) steers nothing.
    if (m_showRuns)
        return;
    // The clock may run up to 3 s ahead of the controller (the feed sends
    // that far ahead); behind it, or further ahead, it follows the controller.
    const int32_t now = m_clock.GetTime();
    if (now < m_receivedTime || int64_t{now} > int64_t{m_receivedTime} + kClockLead)
        m_clock.SetTime(m_receivedTime);
}

void THardware::clockChanged() {
    if (OnClockChange)
        OnClockChange();
}

// ------------------------------------------------------------ shown state

void THardware::SetProjectorPos(int Projector, uint16_t Position) {
    if (Projector < 0 || Projector >= kProjectorCount)
        return;
    m_positions[Projector] = Position;
    if (m_view)
        m_view->ShowProjectorPos(Projector, Position);
}

void THardware::SetProjectorHell(int Projector, int32_t Brightness) {
    if (Projector < 0 || Projector >= kProjectorCount)
        return;
    const auto level = static_cast<int16_t>(std::clamp(Brightness, 0, 1000));
    m_levels[Projector] = level;
    if (m_view)
        m_view->ShowProjectorHell(Projector, static_cast<uint16_t>(level));
}

void THardware::SetProjectorSnap(int Projector, bool Snap) {
    if (Projector < 0 || Projector >= kProjectorCount)
        return;
    const auto bit = static_cast<uint16_t>(1u << Projector);
    m_snapMask = static_cast<uint16_t>(Snap ? m_snapMask | bit : m_snapMask & ~bit);
    if (m_view)
        m_view->ShowProjectorSnap(Projector, Snap);
}

void THardware::SetRelaisState(int Relay, bool State) {
    if (Relay < 0 || Relay >= kRelayCount)
        return;
    if (m_view)
        m_view->ShowRelaisState(Relay, State);
}

void THardware::SetDimmerVolt(int Channel, int32_t Level) {
    if (Channel < 0 || Channel >= kVoltageCount)
        return;
    if (m_view)
        m_view->ShowDimmerVolt(Channel, static_cast<uint16_t>(std::clamp(Level, 0, 1000)));
}

// ---------------------------------------------------------------- layout

void THardware::SaveDisplayLayout(platform::IniFile& Settings) const {
    if (!m_view)
        return;
    for (TIndicatorKind kind : kLayoutOrder)
        for (int nr = 0; nr < indicatorCount(kind); ++nr) {
            const std::optional<engine::TPoint> place = m_view->IndicatorPlace(kind, nr);
            const int32_t value =
                place
                    ? show::RectTopLeftToLong(engine::TRect{place->X, place->Y, place->X, place->Y})
                    : -1;
            Settings.writeInteger(kLayoutSection, fixed("%s%2.2X", layoutKeyPrefix(kind), nr),
                                  value);
        }
}

void THardware::LoadDisplayLayout(platform::IniFile& Settings) {
    applyDisplayLayout([&Settings](const std::string& Key, int32_t Default) {
        return Settings.readInteger(kLayoutSection, Key, Default);
    });
}

void THardware::ShowDefaultDisplayLayout() {
    applyDisplayLayout([](const std::string&, int32_t Default) { return Default; });
}

void THardware::applyDisplayLayout(
    const std::function<int32_t(const std::string&, int32_t)>& Read) {
    if (!m_view)
        return;
    for (TIndicatorKind kind : kLayoutOrder)
        for (int nr = 0; nr < indicatorCount(kind); ++nr) {
            const bool shownByDefault =
                kind == TIndicatorKind::Projector && nr < kProjectorsWithDefaultPlace;
            const int32_t fallback = shownByDefault ? nr * 72 : -1;
            const int32_t value = Read(fixed("%s%2.2X", layoutKeyPrefix(kind), nr), fallback);
            m_view->SetIndicatorPlace(
                kind, nr, value == -1 ? std::nullopt : std::optional(show::LongToPoint(value)));
        }
}

} // namespace control
