/*
 * Implements the slide lane's cue operations: lookup by index, setting times, joining neighbours
 * into dissolves, placing, adding, deleting, moving and clearing cues. Each operation that changes
 * cue times ends in RedrawRange over the old and new spans, and adding or deleting fires
 * OnCountChanged while the lane is not being destroyed. AddCue and DeleteCue rely on SetConnected
 * after inserting or removing, so that the neighbours' Start and End follow the dissolve invariant
 * again. The Element overrides give the generic lane base the times and bounds it uses for
 * non-overlap and shifting.
 */
#include "arranger/dia_panel_model.h"

#include "arranger/time_mapping.h"
#include "show/language_texts.h"
#include "show/text_format.h"

#include <algorithm>

namespace arranger {

// Each sum is formed in 64 bits and passed through SaturateInt32, so a time near the ends of the
// int32 range does not wrap.
void ShiftCue(show::TCue& Cue, int32_t Delta) {
    for (int32_t* t : {&Cue.Start, &Cue.FadeInEnd, &Cue.FadeOutStart, &Cue.End})
        *t = SaturateInt32(int64_t{*t} + Delta);
}

std::string SlideTimeText(int32_t Ms) {
    // Adding 50 rounds to tenths: 1950 becomes 2000, giving " 2.0 "; 1234 becomes 1284, giving "
    // 1.2 ".
    const int64_t rounded = int64_t{Ms} + 50;
    return " " + std::to_string(rounded / 1000) + "." + std::to_string((rounded % 1000) / 100) + " ";
}

TDiaPanelModel::TDiaPanelModel() {
    PanelKind = lkSlide;
}

TDiaPanelModel::~TDiaPanelModel() {
    // Setting the flag first makes DeleteCue and Clear skip their redraws and OnCountChanged.
    SetDestroying(true);
    TDiaPanelModel::Clear();
}

show::TCue* TDiaPanelModel::GetCue(int32_t Index) const {
    return elementOrNull(Index);
}

int32_t TDiaPanelModel::CueStart(int32_t Index) const {
    return validIndex(Index) ? cue(Index).Start : 0;
}

int32_t TDiaPanelModel::CueFadeInEnd(int32_t Index) const {
    return validIndex(Index) ? cue(Index).FadeInEnd : 0;
}

int32_t TDiaPanelModel::CueFadeOutStart(int32_t Index) const {
    return validIndex(Index) ? cue(Index).FadeOutStart : 0;
}

int32_t TDiaPanelModel::CueEnd(int32_t Index) const {
    return validIndex(Index) ? cue(Index).End : 0;
}

void TDiaPanelModel::SetCueTimes(int32_t Index, const TCueTimesChange& Times) {
    if (!validIndex(Index))
        return;
    show::TCue& c = cue(Index);
    const int32_t oldStart = c.Start;
    const int32_t oldEnd = c.End;
    // Only -1 means "keep", so 0 is a valid new time.
    const auto keep = [](int32_t value, int32_t old) { return value == -1 ? old : value; };
    c.SetTimes(keep(Times.Start, c.Start), keep(Times.FadeInEnd, c.FadeInEnd),
               keep(Times.End, c.End), keep(Times.FadeOutStart, c.FadeOutStart));
    // The union of the old and new spans is redrawn: a cue moved from 1000–3000 to 2000–5000
    // redraws 1000–5000.
    RedrawRange(std::min(oldStart, c.Start), std::max(oldEnd, c.End));
}

bool TDiaPanelModel::nextConnected(int32_t Index) const {
    return IsConnected(Index + 1);
}

bool TDiaPanelModel::IsConnected(int32_t Index) const {
    // Index 0 never reports connected, whatever its flag says.
    return Index >= 1 && Index < GetCount() && cue(Index).Connect;
}

void TDiaPanelModel::SetConnected(int32_t Index, bool Value) {
    if (Index < 1 || Index >= GetCount())
        return;
    show::TCue& c = cue(Index);
    // Disconnecting an unconnected cue returns here, so its times are not moved to a midpoint;
    // connecting an already connected cue still re-joins its times.
    if (!Value && !c.Connect)
        return;
    show::TCue& b = cue(Index - 1);
    if (Value) {
        // With b.FadeOutStart 4000 and c.FadeInEnd 5000, the cue starts at 4000 and b ends at
        // 5000: the dissolve is 4000–5000.
        c.Start = b.FadeOutStart;
        b.End = c.FadeInEnd;
    } else {
        // The dissolve splits at its middle: each cue keeps half of it.
        const int32_t middle = SaturateInt32((int64_t{b.FadeOutStart} + c.FadeInEnd) / 2);
        // In the same example both become 4500.
        c.Start = middle;
        b.End = middle;
    }
    c.Connect = Value;
    RedrawRange(b.FadeOutStart, c.FadeInEnd);
}

bool TDiaPanelModel::GetCueActive(int32_t Index) const {
    return validIndex(Index) && cue(Index).Active;
}

void TDiaPanelModel::SetCueActive(int32_t Index, bool Value) {
    if (!validIndex(Index) || cue(Index).Active == Value)
        return;
    show::TCue& c = cue(Index);
    c.Active = Value;
    if (!Value) {
        // A switched-off cue's transport start and ready time fall back to its start.
        c.TransportStart = c.Start;
        c.SetReadyTime(c.Start);
    }
    RedrawCue(Index);
}

int32_t TDiaPanelModel::dissolveHolding(int32_t FadeInEnd, int32_t FadeOutStart) const {
    // The cue covering FadeInEnd is accepted only when it is connected, both times lie within its
    // Start..FadeInEnd span, and FadeOutStart lies before its End; with Start 4000 and FadeInEnd
    // 5000, times 4200 and 4800 are held, 4800 and 5200 are not. The End - 1 is taken in 64 bits.
    const int32_t b = CoveringIndex(FadeInEnd);
    if (b < 0)
        return -1;
    const show::TCue& d = cue(b);
    const bool holds = d.Start <= FadeInEnd && d.FadeInEnd >= FadeOutStart && d.Connect &&
                       d.Start <= FadeOutStart && int64_t{FadeOutStart} <= int64_t{d.End} - 1;
    return holds ? b : -1;
}

TCuePlacement TDiaPanelModel::CanPlaceCue(const show::TCue& Cue) const {
    if (Cue.Start < 0)
        return cpRefused;
    // Equal indexes mean no cue starts between Start and End; the free case is tested before the
    // dissolve case.
    if (FirstIndexAtOrAfter(Cue.Start) == FirstIndexAtOrAfter(Cue.End) &&
        CoveringIndex(Cue.Start) < 0)
        return cpFree;
    if (dissolveHolding(Cue.FadeInEnd, Cue.FadeOutStart) >= 0)
        return cpDissolve;
    return cpRefused;
}

bool TDiaPanelModel::AddCue(const show::TCue& Cue) {
    const TCuePlacement placement = CanPlaceCue(Cue);
    if (placement == cpRefused)
        return false;
    auto copy = std::make_unique<show::TCue>();
    copy->CopyFrom(Cue);
    // The lane owns the copy, which is told its lane.
    copy->Lane = this;
    int32_t at;
    if (placement == cpDissolve) {
        at = dissolveHolding(Cue.FadeInEnd, Cue.FadeOutStart);
        // Open the dissolve; the new cue is joined into both sides below.
        cue(at).Start = cue(at).FadeInEnd;
        cue(at - 1).End = cue(at - 1).FadeOutStart;
    } else {
        at = InsertIndexFor(Cue.Start);
    }
    if (at <= 0)
        copy->Connect = false; // the first cue (an empty lane appends at 0)
    // A cue dropped into a dissolve is always joined, whatever its own flag.
    const bool connect = placement == cpDissolve || Cue.Connect;
    at = insertElement(at, std::move(copy));
    RedrawCue(at);
    // On index 0, or past the last cue, SetConnected does nothing; with false it only splits a
    // dissolve that already exists.
    SetConnected(at, connect);
    SetConnected(at + 1, connect);
    if (OnCountChanged)
        OnCountChanged(*this);
    return true;
}

void TDiaPanelModel::DeleteCue(int32_t Index) {
    if (!validIndex(Index))
        return;
    // The redraw covers the neighbours, whose dissolves change.
    const int32_t from = Index > 0 ? cue(Index - 1).Start : cue(Index).Start;
    const int32_t to = Index + 1 < GetCount() ? cue(Index + 1).End : cue(Index).End;
    // Read before any change, since the next calls clear the flags.
    const bool joinedBothSides = IsConnected(Index) && nextConnected(Index);
    // Splits the dissolve with the predecessor at its midpoint.
    SetConnected(Index, false);
    SetSelected(Index, false);
    if (Index == 0)
        SetConnected(1, false);
    if (!joinedBothSides)
        SetConnected(Index + 1, false);
    RemoveElement(Index);
    // The former successor now sits at Index; connecting it to the former predecessor makes their
    // two dissolves one again.
    if (joinedBothSides)
        SetConnected(Index, true);
    if (Destroying())
        return;
    // from and to were taken before removal, so both neighbours' changed dissolves are redrawn.
    RedrawRange(from, to);
    if (OnCountChanged)
        OnCountChanged(*this);
}

void TDiaPanelModel::AssignCue(int32_t Index, const show::TCue& Cue) {
    if (!validIndex(Index))
        return;
    show::TCue& c = cue(Index);
    const bool wasSelected = c.Selected;
    c.CopyFrom(Cue);
    c.Lane = this;
    // The selected count is only rebuilt when the copy changed the Selected flag.
    if (wasSelected != c.Selected)
        RecountSelected();
    RedrawCue(Index);
}

void TDiaPanelModel::RedrawCue(int32_t Index) {
    if (validIndex(Index))
        RedrawRange(cue(Index).Start, cue(Index).End);
}

void TDiaPanelModel::Clear() {
    const bool hadCues = GetCount() > 0;
    // Deleting from the last keeps the indexes of the remaining cues valid.
    for (int32_t i = GetCount() - 1; i >= 0; --i)
        DeleteCue(i);
    clearElements();
    RecountSelected();
    SetActiveIndex(-1);
    if (Destroying())
        return;
    if (hadCues && OnCountChanged)
        OnCountChanged(*this);
    // The title is language text 267 followed by the projector number (Tag - 8).
    StoreTitle(show::FormatText("%s %d", {show::LLStr(267), ProjectorNumber()}));
    RedrawShownRange();
}

void TDiaPanelModel::MoveSelected(int32_t Delta, bool Moving) {
    if (Delta == 0 && Moving == this->Moving())
        return;
    SetMoving(Moving);
    // With no selection only the Moving state changes.
    if (GetSelectedCount() <= 0)
        return;
    bool any = false;
    int32_t from = 0;
    int32_t to = 0;
    // Collects the union of the spans of each selected cue and its neighbours, before and after
    // the shift, so that both positions are redrawn.
    const auto widen = [&](int32_t i) {
        if (!validIndex(i))
            return;
        from = any ? std::min(from, cue(i).Start) : cue(i).Start;
        to = any ? std::max(to, cue(i).End) : cue(i).End;
        any = true;
    };
    for (int32_t i = 0; i < GetCount(); ++i) {
        if (!cue(i).Selected)
            continue;
        widen(i - 1);
        widen(i);
        widen(i + 1);
        show::TCue& c = cue(i);
        ShiftCue(c, Delta);
        // Cues are handled in ascending order, so a selected predecessor has already moved and the
        // dissolve re-forms at its new FadeOutStart.
        if (IsConnected(i)) {
            c.Start = cue(i - 1).FadeOutStart;
            cue(i - 1).End = c.FadeInEnd;
        }
        // A selected successor is re-joined when the loop reaches it; for an unselected one this
        // cue's End goes back to the successor's FadeInEnd.
        if (nextConnected(i) && !cue(i + 1).Selected) {
            c.End = cue(i + 1).FadeInEnd;
            cue(i + 1).Start = c.FadeOutStart;
        }
        widen(i - 1);
        widen(i);
        widen(i + 1);
    }
    if (any)
        RedrawRange(from, to);
}

void TDiaPanelModel::SetInActive(bool Value) {
    if (Value == m_inActive)
        return;
    m_inActive = Value;
    // Switching the lane off resets every cue as SetCueActive does for one.
    if (Value)
        for (const auto& c : elements()) {
            c->TransportStart = c->Start;
            c->SetReadyTime(c->Start);
        }
    RedrawShownRange();
}

int32_t TDiaPanelModel::ElementStart(int32_t Index) const {
    return cue(Index).Start;
}

int32_t TDiaPanelModel::ElementEnd(int32_t Index) const {
    return cue(Index).End;
}

int32_t TDiaPanelModel::ElementLeftBound(int32_t Index) const {
    // A dissolve's overlap does not count for the non-overlap rules: a connected cue begins at its
    // FadeInEnd there.
    return cue(Index).Connect ? cue(Index).FadeInEnd : cue(Index).Start;
}

int32_t TDiaPanelModel::ElementRightBound(int32_t Index) const {
    return nextConnected(Index) ? cue(Index).FadeOutStart : cue(Index).End;
}

void TDiaPanelModel::ShiftElement(int32_t Index, int32_t Delta) {
    // Only the times move; joins are not restored here.
    ShiftCue(cue(Index), Delta);
}

} // namespace arranger
