/*
 * Implements the audio lane's sample list and lane properties. Adding a sample copies it and
 * places the copy by start time, after checking that it neither overlaps another sample nor is
 * covered by one. The copy then gets its envelope and its waveform display file. Every add, delete
 * or clear first passes mayChangeList, so the list never changes while the mixer holds the lane.
 * The volume, pan and edit-mode setters swap an atomic, and only a real change rebuilds all
 * envelopes and redraws. The element hooks (start, end, shift, remove) let the shared lane base
 * work on samples by index.
 */
#include "arranger/audio_panel_model.h"

#include "engine/wave_display_data.h"
#include "show/language_texts.h"

#include <algorithm>
#include <cassert>

namespace arranger {

TAudioPanelModel::TAudioPanelModel() {
    PanelKind = lkAudio;
}

TAudioPanelModel::~TAudioPanelModel() {
    // Destroying is set first so that Clear skips the title. The hold count is zeroed so that
    // mayChangeList lets this final Clear through even if a hold was never released.
    SetDestroying(true);
    m_mixerHolds.store(0);
    TAudioPanelModel::Clear();
}

show::TSample* TAudioPanelModel::GetSample(int32_t Index) const {
    return elementOrNull(Index);
}

bool TAudioPanelModel::CanPlaceSample(const show::TSample& Sample) const {
    // It fits when the first index at or after its start equals the first at or after its end, so
    // no sample starts inside its span, and when no earlier sample covers the start. Example: with
    // samples starting at 0 and 3000, a new 1500-3500 gives indices 1 and 2 and is refused.
    const int32_t start = Sample.Start();
    return FirstIndexAtOrAfter(start) == FirstIndexAtOrAfter(Sample.GetEndTime()) &&
           CoveringIndex(start) < 0;
}

bool TAudioPanelModel::mayChangeList() const {
    // The mixer reads the list in its thread without a lock while it holds
    // the lane; the main window keeps editing off during playback.
    assert(!HeldByMixer() && "samples added or removed while the mixer holds the lane");
    return !HeldByMixer();
}

bool TAudioPanelModel::AddSample(const show::TSample& Sample) {
    if (!mayChangeList() || !CanPlaceSample(Sample))
        return false;
    // The lane owns its own copy of the sample. The caller's sample is only read.
    auto copy = std::make_unique<show::TSample>();
    copy->Assign(&Sample);
    copy->SetLane(this);
    // The index insertElement returns is used from here on, since the unique_ptr has been moved
    // away.
    const int32_t place = InsertIndexFor(copy->Start());
    const int32_t at = insertElement(place, std::move(copy));
    show::TSample& added = sample(at);
    // The envelope is built after SetLane, because the gains follow the lane's volume and pan.
    added.BuildEnvelope();
    engine::AddWaveDisplayFile(added);
    RedrawRange(added.Start(), added.GetEndTime());
    if (OnCountChanged)
        OnCountChanged(*this);
    return true;
}

void TAudioPanelModel::Clear() {
    if (!mayChangeList())
        return;
    // For example, track number 2 gives language text 266 followed by " C".
    if (!Destroying())
        StoreTitle(show::LLStr(266) + " " + std::string(1, char('A' + TrackNumber())));
    TLanePanelModel::Clear();
}

void TAudioPanelModel::DeleteElement(int32_t Index) {
    // While the mixer holds the lane this returns silently and deletes nothing.
    if (mayChangeList())
        TLanePanelModel::DeleteElement(Index);
}

bool TAudioPanelModel::GetSampleMuted(int32_t Index) const {
    return validIndex(Index) && sample(Index).Muted();
}

void TAudioPanelModel::SetSampleMuted(int32_t Index, bool Value) {
    // Nothing happens for an invalid index or an unchanged mute, so no redraw is wasted.
    if (!validIndex(Index) || sample(Index).Muted() == Value)
        return;
    sample(Index).SetMuted(Value);
    RedrawRange(ElementStart(Index), ElementEnd(Index));
}

int32_t TAudioPanelModel::SampleStart(int32_t Index) const {
    return validIndex(Index) ? ElementStart(Index) : 0;
}

int32_t TAudioPanelModel::SampleEnd(int32_t Index) const {
    return validIndex(Index) ? ElementEnd(Index) : 0;
}

void TAudioPanelModel::SetMuted(bool Value) {
    // exchange returns the old value, so the redraw happens only when the mute really flips.
    if (m_muted.exchange(Value) != Value)
        RedrawShownRange();
}

void TAudioPanelModel::SetVolume(int32_t Value) {
    // For example, 70000 is stored as 32768 and -5 as 0.
    const int32_t volume = std::clamp(Value, 0, LaneVolumeMax);
    if (m_volume.exchange(volume) == volume)
        return;
    // The waveforms are drawn at the samples' gains, which follow the lane's.
    rebuildEnvelopes();
    RedrawShownRange();
}

void TAudioPanelModel::SetPanning(int32_t Value) {
    // For example, -40000 is stored as -32768.
    const int32_t pan = std::clamp(Value, -LanePanLimit, LanePanLimit);
    if (m_panning.exchange(pan) == pan)
        return;
    rebuildEnvelopes();
    RedrawShownRange();
}

void TAudioPanelModel::SetEditMode(bool Value) {
    if (m_editMode.exchange(Value) == Value)
        return;
    rebuildEnvelopes();
    // Leaving edit mode restores the default cursor.
    if (!Value)
        SetCursor(crDefaultSlot);
    RedrawShownRange();
}

void TAudioPanelModel::rebuildEnvelopes() {
    for (const auto& s : elements())
        s->BuildEnvelope();
}

int32_t TAudioPanelModel::ElementStart(int32_t Index) const {
    return sample(Index).Start();
}

int32_t TAudioPanelModel::ElementEnd(int32_t Index) const {
    return sample(Index).GetEndTime();
}

void TAudioPanelModel::ShiftElement(int32_t Index, int32_t Delta) {
    sample(Index).MoveBy(Delta);
}

void TAudioPanelModel::RemoveElement(int32_t Index) {
    // The waveform display file is released while the sample still exists, before the base frees
    // it.
    engine::ReleaseWaveDisplayFile(sample(Index), false);
    TOwningLaneModel::RemoveElement(Index);
}

} // namespace arranger
