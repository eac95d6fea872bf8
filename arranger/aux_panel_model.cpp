/*
 * Implements the aux lane model: the relay-letter captions, indexed access to the owned cues, the
 * placement check, cue insertion and the cue-moving drag. Index getters return 0 or false outside
 * the lane. Setters go through storeCueField, so only real changes redraw. AddCue gives each copy
 * this lane before anything reads its end. A drag runs PressKind to choose AuxMoveCue, then
 * ApplyDrag on the active cue for each move, then DragFinished.
 */
#include "arranger/aux_panel_model.h"

#include <algorithm>

namespace arranger {

std::string AuxRelayLetters(int32_t Mask) {
    std::string letters;
    // Bits 3, 7 and 11 are skipped by bit % 4, and bit 15 by the loop bound; mask 0x13 (bits 0, 1
    // and 4) gives "ABE".
    for (int32_t bit = 0; bit < 15; ++bit)
        if (bit % 4 != 3 && (Mask & (1 << bit)))
            letters += char('A' + bit);
    return letters;
}

std::string AuxRelayCaption(int32_t Mask, int32_t Room,
                            const std::function<int32_t(const std::string&)>& TextWidth) {
    const std::string letters = AuxRelayLetters(Mask);
    return TextWidth(letters) > Room ? std::string("...") : letters;
}

TAuxPanelModel::TAuxPanelModel() {
    PanelKind = lkAux;
}

TAuxPanelModel::~TAuxPanelModel() {
    // The destroying flag is raised before Clear, so the lane is cleared as part of destruction,
    // which the header says fires no events.
    SetDestroying(true);
    Clear();
}

show::TAuxCue* TAuxPanelModel::GetCue(int32_t Index) const {
    return elementOrNull(Index);
}

int32_t TAuxPanelModel::CueTime(int32_t Index) const {
    return validIndex(Index) ? ElementStart(Index) : 0;
}

int32_t TAuxPanelModel::CueEnd(int32_t Index) const {
    return validIndex(Index) ? ElementEnd(Index) : 0;
}

bool TAuxPanelModel::GetRelayOn(int32_t Index) const {
    return validIndex(Index) && cue(Index).RelayOn;
}

void TAuxPanelModel::SetRelayOn(int32_t Index, bool Value) {
    storeCueField<bool>(Index, &show::TAuxCue::RelayOn, Value);
}

int32_t TAuxPanelModel::GetRelayMask(int32_t Index) const {
    return validIndex(Index) ? cue(Index).RelayMask : 0;
}

void TAuxPanelModel::SetRelayMask(int32_t Index, int32_t Value) {
    storeCueField<int32_t>(Index, &show::TAuxCue::RelayMask, Value);
}

bool TAuxPanelModel::GetCueActive(int32_t Index) const {
    return validIndex(Index) && cue(Index).Active;
}

void TAuxPanelModel::SetCueActive(int32_t Index, bool Value) {
    storeCueField<bool>(Index, &show::TAuxCue::Active, Value);
}

bool TAuxPanelModel::CanPlaceCue(const show::TAuxCue& Cue) const {
    // The cue's span on this lane's scale, whether or not it lies here yet.
    show::TAuxCue probe;
    // Only Time and Lane are set, so the end is measured on this lane's scale even when Cue
    // belongs to another lane or to none; the const_cast is there because Lane is a non-const
    // pointer.
    probe.Time = Cue.Time;
    probe.Lane = const_cast<TAuxPanelModel*>(this);
    return FirstIndexAtOrAfter(Cue.Time) == FirstIndexAtOrAfter(probe.GetEndTime()) &&
           CoveringIndex(Cue.Time) < 0;
}

int32_t TAuxPanelModel::AddCue(const show::TAuxCue& Cue) {
    auto copy = std::make_unique<show::TAuxCue>();
    copy->Assign(&Cue);
    // The lane is set before insertion so that ElementEnd, used for the redraw below, measures the
    // span on this lane's scale.
    copy->Lane = this;
    const int32_t place = InsertIndexFor(copy->Time);
    const int32_t at = insertElement(place, std::move(copy));
    RedrawRange(ElementStart(at), ElementEnd(at));
    if (OnCountChanged)
        OnCountChanged(*this);
    return at;
}

int32_t TAuxPanelModel::ElementStart(int32_t Index) const {
    return cue(Index).Time;
}

int32_t TAuxPanelModel::ElementEnd(int32_t Index) const {
    return cue(Index).GetEndTime();
}

void TAuxPanelModel::ShiftElement(int32_t Index, int32_t Delta) {
    cue(Index).MoveBy(Delta);
}

// --- Mouse ---------------------------------------------------------------

uint8_t TAuxPanelModel::PressKind(int32_t Index, int32_t X, int32_t) const {
    const int32_t x = TimeToX(cue(Index).Time);
    // The box covers columns x through x + BoxWidth inclusive, compared in 64 bits; Y plays no
    // part.
    const bool inBox = int64_t{X} >= x && int64_t{X} <= int64_t{x} + show::TAuxCue::BoxWidth;
    return inBox && !cue(Index).Freezed ? AuxMoveCue : 0;
}

int32_t TAuxPanelModel::ApplyDrag(int32_t Delta) {
    show::TAuxCue& c = cue(GetActiveIndex());
    const int32_t oldTime = c.Time;
    const int32_t oldEnd = c.GetEndTime();
    // Both edges are offered to the snap and the result is clamped, so the applied move d can
    // differ from Delta; the caller gets the applied move back.
    const int32_t d = clampToLimits(snapEdges(Delta, {c.Time, oldEnd}));
    c.MoveBy(d);
    // Old and new spans are repainted together: a cue at 1000..1500 moved by 200 repaints
    // 1000..1700.
    RedrawRange(std::min(oldTime, c.Time), std::max(oldEnd, c.GetEndTime()));
    return c.Time - oldTime;
}

int32_t TAuxPanelModel::DraggedEdgeTime() const {
    const show::TAuxCue* c = GetCue(GetActiveIndex());
    return c ? c->Time : -1;
}

int32_t TAuxPanelModel::TimeInfoTime() const {
    // Only cue moves report a time; selection moves (AuxMoveSelection) give -1.
    return ElementDragKind() == AuxMoveCue ? DraggedEdgeTime() : -1;
}

void TAuxPanelModel::DragFinished() {
    if (validIndex(GetActiveIndex()))
        RedrawRange(ElementStart(GetActiveIndex()), ElementEnd(GetActiveIndex()));
}

} // namespace arranger
