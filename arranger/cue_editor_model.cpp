/*
 * Edits a working copy of one slide-lane cue. Show copies the cue and records the four times of
 * each neighbour, or the NoPrevious/NoNext bounds when a neighbour is missing. The text getters
 * clamp and format that copy for the fields, and the Edit and Set methods change it under the
 * lane's connection rules. Apply writes the copy back after adjusting the tied neighbours, but
 * only when the lane still holds the cue pointer Show saw, so it returns false before any
 * successful Show.
 */
#include "arranger/cue_editor_model.h"

#include "arranger/lane_panel_model.h"
#include "platform/text_encoding.h"
#include "show/language_texts.h"
#include "show/user_curve.h"

#include <algorithm>
#include <cstdio>

namespace arranger {

namespace {

// There is one list entry for "Standard" plus one per user curve, and curve indexes are clamped to
// this range.
constexpr int32_t CurveListItems = show::UserCurveCount + 1;

std::string twoDigits(int32_t Value) {
    char buffer[16];
    // %2.2d pads to at least two digits: 5 gives "05", while 123 stays "123".
    std::snprintf(buffer, sizeof buffer, "%2.2d", static_cast<int>(Value));
    return buffer;
}

int32_t sliderPosition(int32_t Level) {
    // Integer division truncates, so level 750 gives position 7, 1500 is held at 10, and -150 is
    // held at 0.
    return std::clamp(Level / 100, 0, 10);
}

int16_t levelOf(int32_t Position) {
    return int16_t(std::clamp(Position, 0, 10) * 100);
}

} // namespace

std::string PulseTimeText(int32_t Index) {
    if (Index == 0)
        return " .05";
    char buffer[16];
    // Index 3 gives " 0.3"; callers clamp to 0..9, so only one digit is printed.
    std::snprintf(buffer, sizeof buffer, " 0.%1.1d", static_cast<int>(Index));
    return buffer;
}

TCueEditorModel::TCueEditorModel(const show::TSettings& Settings)
    : m_format(TEditTimeFormat::FromSettings(Settings)), m_defFadeUp(Settings.clampedDefFadeUp()),
      m_defTop(Settings.clampedDefTop()), m_defFadeDown(Settings.clampedDefFadeDown()),
      m_maxTime(Settings.clampedMaxArrangerTime()) {
    const int32_t mode = Settings.clampedCueSignalMode();
    m_curvesEnabled = mode == 2 || mode == 3;
    m_curveItems.push_back("Standard");
    for (int32_t i = 0; i < show::UserCurveCount; ++i)
        m_curveItems.push_back(m_curvesEnabled
                                   ? platform::cp1252ToUtf8(show::CurveTable[std::size_t(i)].Name)
                                   : show::LLStr(33));
}

std::string TCueEditorModel::Caption() {
    return "  KALEON  " + show::LLStr(32);
}

bool TCueEditorModel::Show(TDiaPanelModel& Lane, int32_t Index) {
    const show::TCue* cue = Lane.GetCue(Index);
    if (!cue)
        return false;
    m_lane = &Lane;
    m_index = Index;
    m_original = cue;
    // m_original keeps the lane's pointer for the check in Apply, while edits go to the copy
    // m_cue.
    m_cue.CopyFrom(*cue);
    m_nextConnected = Lane.IsConnected(Index + 1);
    // These are reset on every Show, so neighbour times from an earlier cue never linger when this
    // cue lacks that neighbour.
    m_prev = {NoPrevious, NoPrevious, NoPrevious, NoPrevious};
    m_prevSnapOut = false;
    if (const show::TCue* prev = Lane.GetCue(Index - 1)) {
        m_prev = {prev->Start, prev->FadeInEnd, prev->FadeOutStart, prev->End};
        m_prevSnapOut = prev->SnapOut;
    }
    m_next = {NoNext, NoNext, NoNext, NoNext};
    if (const show::TCue* next = Lane.GetCue(Index + 1))
        m_next = {next->Start, next->FadeInEnd, next->FadeOutStart, next->End};
    m_title = m_cue.Dia ? platform::cp1252ToUtf8(m_cue.Dia->Title) : std::string();
    m_fixed = m_cue.Dia && m_cue.Dia->Fixed;
    return true;
}

bool TCueEditorModel::Apply() {
    // This check comes before every change, so if the lane no longer holds that cue at that index,
    // nothing is written.
    if (!m_lane || m_lane->GetCue(m_index) != m_original)
        return false;
    if (m_cue.Dia) {
        m_cue.Dia->Title = platform::StoredText(m_title, TitleField);
        m_cue.Dia->Fixed = m_fixed;
    }
    // Neighbours are tied before the working cue is assigned. With N, the next cue fades in
    // exactly while this one fades out: its start becomes this cue's FadeOutStart and its fade-in
    // end becomes this cue's End.
    if (m_nextConnected) {
        TCueTimesChange next;
        next.Start = m_cue.FadeOutStart;
        next.FadeInEnd = m_cue.End;
        m_lane->SetCueTimes(m_index + 1, next);
    }
    // With C, the previous cue fades out exactly while this one fades in: its end becomes this
    // cue's FadeInEnd and its fade-out start becomes this cue's Start.
    if (m_cue.Connect && m_index > 0) {
        TCueTimesChange prev;
        prev.End = m_cue.FadeInEnd;
        prev.FadeOutStart = m_cue.Start;
        m_lane->SetCueTimes(m_index - 1, prev);
    }
    m_lane->AssignCue(m_index, m_cue);
    // From the previous cue's fade-out start to the next cue's fade-in end,
    // the dissolves on both sides included (0 and 2000000000 without them).
    const int32_t from = m_index > 0 ? m_lane->CueFadeOutStart(m_index - 1) : NoPrevious;
    const int32_t to =
        m_index + 1 < m_lane->GetCount() ? m_lane->CueFadeInEnd(m_index + 1) : NoNext;
    // The previous cue's fade-out start is read after the change above, and min/max keep the range
    // ordered.
    m_lane->RedrawRange(std::min(from, to), std::max(from, to));
    return true;
}

// --- What the controls show --------------------------------------------------

std::string TCueEditorModel::StartText() const {
    // The shown start is held so the whole cue fits before m_maxTime. With maxTime 600000 and a
    // cue spanning 590000..620000 (length 30000), the field shows 570000. The length is taken in
    // 64 bits.
    const int64_t length = int64_t{m_cue.End} - m_cue.Start;
    return EditTimeText(ClampBetween(m_cue.Start, 0, m_maxTime - length), m_format);
}

std::string TCueEditorModel::UpText() const {
    return FadeTimeText(ClampBetween(int64_t{m_cue.FadeInEnd} - m_cue.Start, 0, MaxFadeShown));
}

std::string TCueEditorModel::StandText() const {
    return EditTimeText(
        ClampBetween(int64_t{m_cue.FadeOutStart} - m_cue.FadeInEnd, 0, MaxStandShown), m_format);
}

std::string TCueEditorModel::DownText() const {
    return FadeTimeText(ClampBetween(int64_t{m_cue.End} - m_cue.FadeOutStart, 0, MaxFadeShown));
}

bool TCueEditorModel::ConnectEnabled() const {
    return m_index > 0 && !m_prevSnapOut && !m_cue.SnapIn;
}

std::string TCueEditorModel::PulseOnText() const {
    return m_cue.Pulse ? PulseTimeText(std::clamp<int32_t>(m_cue.PulseOn, 0, 9)) : std::string();
}

std::string TCueEditorModel::PulseOffText() const {
    return m_cue.Pulse ? PulseTimeText(std::clamp<int32_t>(m_cue.PulseOff, 0, 9)) : std::string();
}

int32_t TCueEditorModel::UpCurveIndex() const {
    return std::clamp<int32_t>(m_cue.UpCurve, 0, CurveListItems - 1);
}

int32_t TCueEditorModel::DownCurveIndex() const {
    return std::clamp<int32_t>(m_cue.DownCurve, 0, CurveListItems - 1);
}

int32_t TCueEditorModel::StartBrightnessPosition() const {
    return sliderPosition(m_cue.StartBrightness);
}

int32_t TCueEditorModel::BrightnessPosition() const {
    return sliderPosition(m_cue.Brightness);
}

int32_t TCueEditorModel::EndBrightnessPosition() const {
    return sliderPosition(m_cue.EndBrightness);
}

std::string TCueEditorModel::TrayText() const {
    if (!m_cue.Dia || m_cue.Dia->Tray < 0)
        return "X";
    return std::string(1, char('A' + std::clamp(m_cue.Dia->Tray, 0, 25)));
}

std::string TCueEditorModel::SlotText() const {
    return twoDigits(m_cue.Dia ? m_cue.Dia->Slot : 0);
}

// --- Edits -------------------------------------------------------------------

void TCueEditorModel::shiftAfterStart(int64_t Delta) {
    m_cue.FadeInEnd = ClampBetween(m_cue.FadeInEnd + Delta, INT32_MIN, INT32_MAX);
    m_cue.FadeOutStart = ClampBetween(m_cue.FadeOutStart + Delta, INT32_MIN, INT32_MAX);
    m_cue.End = ClampBetween(m_cue.End + Delta, INT32_MIN, INT32_MAX);
}

void TCueEditorModel::EditStart(std::string_view Text) {
    // An unreadable text falls back to the fade-in end, which each branch below still clamps.
    const int32_t value = ParseEditTime(Text, m_format.SecMode).value_or(m_cue.FadeInEnd);
    if (m_cue.Connect) {
        // The start of a connected cue is the dissolve's start: inside the
        // previous cue's fade-out, not before its fade-in end.
        m_cue.Start = ClampBetween(value, m_prev.FadeInEnd, m_cue.FadeInEnd);
        return;
    }
    if (m_nextConnected) {
        // Only the fade-in stretches; an unconnected predecessor is not
        // overlapped, as on the lane.
        m_cue.Start = ClampBetween(value, m_prev.End, m_cue.FadeInEnd);
        return;
    }
    const int64_t length = int64_t{m_cue.End} - m_cue.Start;
    // A free cue slides as a whole between the previous end and the next start. Example: with
    // prev.End 10000, next.Start 50000, a cue at 20000..30000 and text 45000, the start is held at
    // 40000, the other times shift by 20000, and the cue spans 40000..50000. The shift uses the
    // old Start, so it must run before Start is assigned.
    const int32_t start = ClampBetween(value, m_prev.End, m_next.Start - length);
    shiftAfterStart(int64_t{start} - m_cue.Start);
    m_cue.Start = start;
}

void TCueEditorModel::EditUp(std::string_view Text) {
    const int32_t value = ParseFadeTime(Text).value_or(m_defFadeUp);
    if (m_cue.Connect || m_nextConnected) {
        // For a tied cue only FadeInEnd moves, between Start and FadeOutStart, which leaves the
        // shared dissolve edges in place.
        const int32_t length = ClampBetween(value, 0, int64_t{m_cue.FadeOutStart} - m_cue.Start);
        m_cue.FadeInEnd = int32_t(int64_t{m_cue.Start} + length);
        return;
    }
    const int64_t rest = int64_t{m_cue.End} - m_cue.FadeInEnd;
    // For a free cue, everything after the fade-in moves with it, so the fade-in may grow only
    // until End reaches next.Start. Example: a cue at 1000, 3000, 8000, 10000 with next.Start
    // 12000 has rest 7000 and limit 4000. Text 6000 is cut to 4000, giving FadeInEnd 5000,
    // FadeOutStart 10000 and End 12000.
    const int32_t length = ClampBetween(value, 0, int64_t{m_next.Start} - m_cue.Start - rest);
    const int64_t fadeInEnd = int64_t{m_cue.Start} + length;
    const int64_t change = fadeInEnd - m_cue.FadeInEnd;
    m_cue.FadeInEnd = int32_t(fadeInEnd);
    m_cue.FadeOutStart = ClampBetween(m_cue.FadeOutStart + change, INT32_MIN, INT32_MAX);
    m_cue.End = ClampBetween(m_cue.End + change, INT32_MIN, INT32_MAX);
}

void TCueEditorModel::EditStand(std::string_view Text) {
    const int32_t value = ParseEditTime(Text, m_format.SecMode).value_or(m_defTop);
    // With N, End belongs to the next cue's fade-in and stays put: only FadeOutStart moves, up to
    // the next cue's fade-in end. Otherwise End moves along with FadeOutStart, so the stand is
    // limited to keep the fade-out ending by next.Start.
    const int32_t stand = m_nextConnected
                              ? ClampBetween(value, 0, int64_t{m_next.FadeInEnd} - m_cue.FadeInEnd)
                              : ClampBetween(value, 0,
                                             int64_t{m_next.Start} - m_cue.FadeInEnd -
                                                 (int64_t{m_cue.End} - m_cue.FadeOutStart));
    const int64_t fadeOutStart = int64_t{m_cue.FadeInEnd} + stand;
    const int64_t change = fadeOutStart - m_cue.FadeOutStart;
    m_cue.FadeOutStart = ClampBetween(fadeOutStart, INT32_MIN, INT32_MAX);
    if (!m_nextConnected)
        m_cue.End = ClampBetween(m_cue.End + change, INT32_MIN, INT32_MAX);
}

void TCueEditorModel::EditDown(std::string_view Text) {
    const int32_t value = ParseFadeTime(Text).value_or(m_defFadeDown);
    // Only End moves. With N it may reach the next cue's fade-out start, otherwise the next cue's
    // start. Example for a free cue: FadeOutStart 8000, next.Start 12000 and text 6000 give End
    // 12000.
    const int64_t room = m_nextConnected ? int64_t{m_next.FadeOutStart} - m_cue.FadeOutStart
                                         : int64_t{m_next.Start} - m_cue.FadeOutStart;
    const int32_t length = ClampBetween(value, 0, room);
    m_cue.End = ClampBetween(int64_t{m_cue.FadeOutStart} + length, INT32_MIN, INT32_MAX);
}

void TCueEditorModel::SetConnect(bool Value) {
    if (Value == m_cue.Connect || (Value && !ConnectEnabled()))
        return;
    m_cue.Connect = Value && m_index > 0;
    // Connecting pulls Start back to where the previous cue starts fading out, and disconnecting
    // moves it to the previous cue's end. The other three times stay as they are.
    m_cue.Start = m_cue.Connect ? m_prev.FadeOutStart : m_prev.End;
}

void TCueEditorModel::SetUpCurve(int32_t Index) {
    m_cue.UpCurve = int16_t(std::clamp(Index, 0, CurveListItems - 1));
}

void TCueEditorModel::SetDownCurve(int32_t Index) {
    m_cue.DownCurve = int16_t(std::clamp(Index, 0, CurveListItems - 1));
}

void TCueEditorModel::SetStartBrightness(int32_t Position) {
    m_cue.StartBrightness = levelOf(Position);
}

void TCueEditorModel::SetBrightness(int32_t Position) {
    m_cue.Brightness = levelOf(Position);
}

void TCueEditorModel::SetEndBrightness(int32_t Position) {
    m_cue.EndBrightness = levelOf(Position);
}

bool TCueEditorModel::PulseKey(bool On, char Key) {
    if (Key < '0' || Key > '9')
        return false;
    SetPulseIndex(On, Key - '0');
    return true;
}

void TCueEditorModel::SetPulseIndex(bool On, int32_t Tag) {
    const int16_t index = int16_t(std::clamp(Tag, 0, 9));
    (On ? m_cue.PulseOn : m_cue.PulseOff) = index;
}

void TCueEditorModel::SetTitle(std::string Utf8) {
    m_title = platform::StorableText(Utf8, TitleField);
}

// --- The slide's picture -------------------------------------------------------

bool TCueEditorModel::ImportPicture(const std::filesystem::path& FileName, std::string* Error) {
    // Without a slide this returns false and leaves Error as it was.
    if (!m_cue.Dia)
        return false;
    if (!m_cue.Dia->ImportPicture(FileName, Error))
        return false;
    // A slide without a title is named after the file; the field follows,
    // or OK would write the empty title back.
    if (m_title.empty())
        m_title = platform::cp1252ToUtf8(m_cue.Dia->Title);
    // The handler runs only after a successful import, once the title field has been filled.
    if (OnPictureChanged)
        OnPictureChanged(m_cue.Dia);
    return true;
}

bool TCueEditorModel::DeletePicture() {
    // This is also false when there is no slide, and the handler runs only after the file was
    // removed.
    if (!m_cue.Dia || !m_cue.Dia->RemovePictureFile())
        return false;
    if (OnPictureChanged)
        OnPictureChanged(m_cue.Dia);
    return true;
}

} // namespace arranger
