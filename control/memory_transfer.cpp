/*
 * Drives the controller's memory dialog over the serial link: it reads the controller's directory
 * of memory places, checks that the show fits the chosen place, and uploads it line by line.
 * ReadDirectory must succeed first, because Start checks against the directory and model it
 * stores. Both the directory request and the upload take the port from the link with
 * SetPortReadByDialog(true) and hand it back afterwards. Each upload line is sent through send,
 * which records it, and is then confirmed by WaitAck. Whenever the dialog gives up or closes,
 * giveUpLink takes the link offline.
 */
#include "control/memory_transfer.h"

#include "control/hardware.h"
#include "platform/clock.h"
#include "platform/user_message.h"
#include "show/des.h"
#include "show/language_texts.h"
#include "show/settings.h"
#include "show/text_format.h"

#include <algorithm>

namespace control {
namespace {

// The controller needs these pauses around the directory request.
constexpr int32_t SettleMs = 300;         // after going online, and after clearing the queue
constexpr int32_t DirectoryReplyMs = 1000; // for the whole directory to arrive
/// How often a wait looks at the port.
constexpr int32_t PollMs = 5;
/// A line takes its bytes' line time to leave; beyond this much more it
/// has stalled.
constexpr int64_t LineSlackMs = 2000;
/// The upload's texts name a line by its start: length, address, type.
constexpr std::size_t LineHeadLength = 9;

int64_t nowMs() {
    return platform::currentClock().milliseconds();
}

bool isTick(uint8_t Byte) {
    return Byte == ',' || Byte == '.';
}

} // namespace

TMemTransfer::TMemTransfer(THardware& Link) : m_link(Link) {}

TMemTransfer::~TMemTransfer() {
    // Hands the port back to the link even when the dialog is destroyed without Close.
    m_link.SetPortReadByDialog(false);
}

// ------------------------------------------------------------- directory

bool TMemTransfer::ReadDirectory() {
    m_link.SetOnline(true);
    // The dialog needs the controller's answer before it asks anything: it
    // waits for it as long as going online does.
    if (!m_link.WaitUntilOnline(THardware::kAnswerWait)) {
        giveUpLink();
        return false;
    }
    // The queue is cleared between two settling pauses, so nothing the link had queued reaches the
    // controller ahead of the directory request.
    m_link.Delay(SettleMs);
    m_link.ClearSendQueue();
    m_link.Delay(SettleMs);
    TSerialAV& port = m_link.Serial();
    m_link.SetPortReadByDialog(true);
    port.PurgeRx();
    m_model = m_link.ModelNumber();
    std::optional<TMemDirectory> directory;
    // The directory request depends on whether the model is a flash model.
    if (send(IsFlashModel(m_model) ? "XFFFC" : "XFFFE")) {
        m_link.Delay(DirectoryReplyMs);
        std::vector<uint8_t> reply;
        if (port.Active()) {
            // The reply is capped at MaxReplyBytes, and any bytes beyond that are discarded by the
            // purge that follows.
            const int n = std::min(port.RxWaiting(), TMemDirectory::MaxReplyBytes);
            uint8_t byte = 0;
            while (int(reply.size()) < n && port.Active() && port.ReadByte(byte) == 1)
                reply.push_back(byte);
            port.PurgeRx();
        }
        // An empty reply, or no reply because the send failed, is left to the parser to accept or
        // reject; a missing result goes offline below.
        directory = ParseMemoryDirectory(reply, m_model);
    }
    m_link.SetPortReadByDialog(false);
    if (!directory) {
        giveUpLink();
        return false;
    }
    m_directory = std::move(*directory);
    return true;
}

void TMemTransfer::UseDirectory(TMemDirectory Directory, int32_t Model) {
    m_directory = std::move(Directory);
    m_model = Model;
    SelectRow(m_row);
}

void TMemTransfer::giveUpLink() {
    m_link.SetOnline(false);
    if (m_link.Serial().Active())
        m_link.Serial().SetActive(false);
    // SYNC is released only in cue-signal mode 0, and only when the main window has set the hook.
    if (show::Settings.clampedCueSignalMode() == 0 && ReleaseSync)
        ReleaseSync();
}

// ------------------------------------------------------------ the dialog

void TMemTransfer::SetEvents(const TKlx3List* Events) {
    m_events = Events;
}

const TKlx3List* TMemTransfer::events() const {
    // The main window's list wins over one compiled by Prepare.
    return m_events ? m_events : (m_ownEvents ? &*m_ownEvents : nullptr);
}

void TMemTransfer::Prepare() {
    // The show is compiled only once: a later Prepare keeps the list it already compiled.
    if (!m_events && !m_ownEvents && CompileShow)
        m_ownEvents.emplace(CompileShow());
    SelectRow(1);
}

int32_t TMemTransfer::EventCount() const {
    const TKlx3List* list = events();
    if (!list)
        return 0;
    return int32_t(std::count_if(list->Events().begin(), list->Events().end(),
                                 [](const TControllerEvent& e) { return e.Kind != ekDimmerRate; }));
}

void TMemTransfer::SelectRow(int32_t Row) {
    // The row stays within 1..Count. With an empty directory it stays 1, and with 4 places a
    // request for row 7 gives row 4.
    m_row = std::clamp(Row, 1, std::max(m_directory.Count(), 1));
}

std::string TMemTransfer::StartCaption() const {
    // The language text carries the row's placeholder; the whole is filled
    // by the checked formatter, never used as a format of its own.
    return show::FormatText(show::LLStr(352) + " (%d Cues)", {m_row, EventCount()});
}

TMemTransfer::TStartResult TMemTransfer::Start() {
    const int32_t place = m_row - 1;
    const int32_t count = EventCount();
    // The check refuses three cases: a row outside the directory, a place whose capacity is
    // smaller than the event count, and memory data that does not fit from the place's start
    // address.
    if (place < 0 || place >= m_directory.Count() ||
        m_directory.Capacities[std::size_t(place)] < count ||
        !MemoryDataFits(m_model, count, m_directory.StartAddresses[std::size_t(place)])) {
        platform::showUserMessage(show::LLStr(353));
        return TStartResult::Refused;
    }
    // Without an AskYesNo hook the answer counts as No, so nothing is uploaded.
    if (!AskYesNo || !AskYesNo(show::LLFormat(354, {m_row})))
        return TStartResult::Declined;
    return Transfer(place) ? TStartResult::Transferred : TStartResult::Failed;
}

void TMemTransfer::Close() {
    m_ownEvents.reset();
    m_link.SetPortReadByDialog(false);
    giveUpLink();
}

// --------------------------------------------------------------- upload

bool TMemTransfer::send(const std::string& Line) {
    TSerialAV& port = m_link.Serial();
    if (!port.Active())
        return false;
    try {
        // The controller takes each line ended by CR. A serial error counts as a failed send, and
        // the line is not recorded.
        port.SendString(Line + "\r");
    } catch (const ESerialError&) {
        return false;
    }
    m_sentLines.push_back(Line);
    return true;
}

bool TMemTransfer::Transfer(int32_t Place) {
    m_sentLines.clear();
    const TKlx3List* list = events();
    if (!list || Place < 0 || Place >= m_directory.Count())
        return false;
    TMemHeaderFields fields;
    fields.ProjectFileName = ProjectFileName;
    fields.Date = show::currentLocalDateTime();
    fields.InternalClock = InternalClock;
    fields.TcTol = show::Settings.TcTol;
    fields.StartAddress = m_directory.StartAddresses[std::size_t(Place)];
    TMemoryImage image = BuildMemoryImage(*list, m_model, fields);
    const std::vector<TUploadStep> steps = UploadSteps(image, Place, fields.StartAddress);

    // The link must not read the answers meant for the upload.
    m_link.SetPortReadByDialog(true);
    TSerialAV& port = m_link.Serial();
    int32_t blocks = 0;
    bool ok = true;
    for (const TUploadStep& step : steps) {
        if (!send(step.Line)) {
            report(step, TAck::PortClosed);
            ok = false;
            break;
        }
        // The controller does not acknowledge the start step. The upload waits the step's time and
        // then discards whatever came back, so it cannot be read as the next line's answer.
        if (step.What == TUploadStep::Start) {
            m_link.Delay(step.WaitMs);
            if (port.Active())
                port.PurgeRx();
            continue;
        }
        const TAck ack = WaitAck(step.WaitMs);
        if (ack != TAck::Yes) {
            report(step, ack);
            ok = false;
            break;
        }
        // Progress counts only data steps, against the image's block total.
        if (step.What == TUploadStep::Data && OnProgress)
            OnProgress(++blocks, image.Blocks);
    }
    // The port goes back to the link on both success and failure.
    m_link.SetPortReadByDialog(false);
    return ok;
}

TMemTransfer::TAck TMemTransfer::WaitAck(int32_t Ms) {
    TSerialAV& port = m_link.Serial();
    if (!port.Active())
        return TAck::PortClosed;
    const int64_t rate = std::max(port.Baudrate(), 1);
    // Each byte takes 10 bits on the line, and the result is rounded up to whole milliseconds. For
    // example, 96 queued bytes at 9600 baud take 96*10000/9600 = 100 ms, so the line has stalled
    // if it is not empty after 100 + 2000 ms.
    const int64_t lineTime = (int64_t(port.TxWaiting()) * 10000 + rate - 1) / rate;
    const int64_t sentBy = nowMs() + lineTime + LineSlackMs;
    while (port.Active() && port.TxWaiting() > 0) {
        if (nowMs() >= sentBy)
            return TAck::LineStalled;
        m_link.Delay(PollMs);
    }
    const int64_t deadline = nowMs() + Ms;
    for (;;) {
        if (!port.Active())
            return TAck::PortClosed;
        uint8_t byte = 0;
        while (port.Active() && port.ReadByte(byte) == 1)
            if (!isTick(byte))
                return byte == 'Y' ? TAck::Yes : TAck::WrongAnswer;
        const int64_t left = deadline - nowMs();
        if (left <= 0)
            return TAck::NoAnswer;
        // Waits at most PollMs, and less when the deadline is closer.
        m_link.Delay(int32_t(std::min<int64_t>(left, PollMs)));
    }
}

void TMemTransfer::report(const TUploadStep& Step, TAck Ack) {
    // The user learns that the place was not loaded, and which line the
    // controller did not take.
    std::string line = Step.Line.substr(0, LineHeadLength);
    // Only the first nine characters are shown. For example, a 43-character data line is shown as
    // its first nine characters followed by "...".
    if (Step.Line.size() > LineHeadLength)
        line += "...";
    std::string text = Ack == TAck::WrongAnswer ? ControllerRefusedText : show::LLStr(355);
    // A closed port shows only the text, without the line.
    if (Ack != TAck::PortClosed)
        text += "\n" + line;
    platform::showUserMessage(text);
}

} // namespace control
