#pragma once
// TAudioPanelModel: one of the eight audio lanes, without its window. It
// owns the samples placed on its part of the time line (show/sample.h),
// keeps them in start order without overlap, and answers the 18 element
// operations for them. The lane's volume, pan and mute reach the samples'
// gains and the mixer.
//
// Threads. The main thread creates, edits and frees samples and sets the
// lane's properties. The mixer, in its pulling thread, reads:
//   - Muted() (atomic),
//   - GetCount(), GetSample(i) and the samples' own thread-safe reads
//     (show::TSample: Muted, Selected, times, ReadPlayData, SetOpen),
//   - Volume(), Panning() and EditMode() through show::TSampleLane while a
//     sample opens (atomics),
//   - TrackNumber() (set once by the arranger before any playback).
// The sample list itself takes no lock: the mixer holds the lane
// (HoldForMixer .. ReleaseFromMixer) while it is open, and adding or
// removing a sample during a hold is a programming error (asserted; a
// release build refuses the change and leaves the list as it is).

#include "arranger/lane_hit_zones.h"
#include "arranger/owning_lane_model.h"
#include "engine/mm_rect.h"
#include "show/sample.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace arranger {

/// Lane volume: 0..32768, 16384 unity. Lane pan: -32768..32768.
inline constexpr int32_t LaneVolumeUnity = 16384;
inline constexpr int32_t LaneVolumeMax = 32768;
inline constexpr int32_t LanePanLimit = 32768;

class TAudioPanelModel : public TOwningLaneModel<show::TSample>, public show::TSampleLane {
public:
    TAudioPanelModel();
    /// Clears the lane as it is destroyed (no events).
    ~TAudioPanelModel() override;

    // --- Elements (main thread) -------------------------------------------

    // GetCount(): the number of samples; also the mixer's thread while it
    // holds the lane.
    /// The sample at Index (null outside 0..Count - 1). Also the mixer's
    /// thread while it holds the lane.
    show::TSample* GetSample(int32_t Index) const;
    /// True when the sample fits: no sample starts within its span and none
    /// covers its start (a sample covers t when Start <= t <= End - 1).
    bool CanPlaceSample(const show::TSample& Sample) const;
    /// A copy of Sample, told its lane, inserted in start order: its
    /// envelope is built, its waveform display file registered, its span
    /// redrawn and OnCountChanged fired. False, changing nothing, when it
    /// does not fit (or while the mixer holds the lane). Raises what
    /// copying the sample's wave raises, changing nothing then either.
    bool AddSample(const show::TSample& Sample);
    /// Deselects the sample and empties the lane from the last sample to the
    /// first (each releasing its waveform display file), resets the title
    /// to language text 266, a blank and "A" + track number, then, unless
    /// the lane is being destroyed, redraws and fires OnCountChanged.
    void Clear() override;
    /// Deselects the sample, releases its waveform display file, frees it,
    /// redraws its old span and fires OnCountChanged (unless destroying).
    void DeleteElement(int32_t Index) override;

    /// The sample's own mute: the mixer skips it and it is drawn grey.
    bool GetSampleMuted(int32_t Index) const;
    /// When it changes: TSample::SetMuted (which closes its file), redraw.
    void SetSampleMuted(int32_t Index, bool Value);
    /// Start and end (ms) by index; 0 outside the lane.
    int32_t SampleStart(int32_t Index) const;
    int32_t SampleEnd(int32_t Index) const;

    // --- Lane properties ----------------------------------------------------

    /// The lane is silent: the mixer skips it; drawn grey. Any thread reads.
    bool Muted() const { return m_muted.load(std::memory_order_relaxed); }
    void SetMuted(bool Value);
    /// Track volume, 0..32768 (16384 unity), clamped when set; a change
    /// rebuilds every sample's envelope and redraws the shown range (the
    /// waveforms follow the gain). Any thread reads.
    int32_t Volume() const override { return m_volume.load(std::memory_order_relaxed); }
    void SetVolume(int32_t Value);
    /// Track pan, -32768..32768, clamped when set; a change rebuilds every
    /// sample's envelope and redraws the shown range. Any thread reads.
    int32_t Panning() const override { return m_panning.load(std::memory_order_relaxed); }
    void SetPanning(int32_t Value);
    /// Envelope point editing instead of sample editing; rebuilds every
    /// sample's envelope (the gains differ in edit mode). Any thread reads.
    bool EditMode() const override { return m_editMode.load(std::memory_order_relaxed); }
    void SetEditMode(bool Value);
    /// The track number the mixer reports peaks by: the lane's Tag (0..7),
    /// set by the arranger when it creates the lanes.
    int32_t TrackNumber() const { return Tag; }

    /// Draw the waveforms of samples whose own waveform flag is set.
    bool WaveForm() const { return m_waveForm; }
    void SetWaveForm(bool Value) { storeAndRedraw(m_waveForm, Value); }
    /// Waveforms as vertical spikes rather than lines.
    bool DisplaySpikes() const { return m_displaySpikes; }
    void SetDisplaySpikes(bool Value) { storeAndRedraw(m_displaySpikes, Value); }
    /// Hatch the fade areas.
    bool Alpin() const { return m_alpin; }
    void SetAlpin(bool Value) { storeAndRedraw(m_alpin, Value); }

    // --- The mixer's hold (main thread) ------------------------------------

    /// The mixer reads the sample list from now on: no sample may be added
    /// or removed until the matching release. Holds nest.
    void HoldForMixer() { m_mixerHolds.fetch_add(1); }
    void ReleaseFromMixer() { m_mixerHolds.fetch_sub(1); }
    bool HeldByMixer() const { return m_mixerHolds.load() > 0; }

    // --- Mouse (main thread) -----------------------------------------------

    /// Outside edit mode the lanes' common flow (arranger/lane_panel_model.h)
    /// with the sample drags of arranger/lane_hit_zones.h; in edit mode the
    /// envelope point editing of arranger/audio_panel_edit_mode.cpp.
    void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
    void MouseMove(TShiftState Shift, int32_t X, int32_t Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
    void CancelMode(int32_t X, int32_t Y) override;

    /// The pixel columns of a sample's start, fade-in end, fade-out start
    /// and end.
    TEdgeColumns SampleColumns(int32_t Index) const;

    // Edit mode: the volume points of one sample (its wave's volume fades,
    // positions in samples of the wave, levels 0..32768).

    /// The sample being edited (-1: none).
    int32_t EditSampleIndex() const { return m_edit.sample; }
    /// The grabbed point (-1: none) and the anchor of range selections.
    int32_t EditPointIndex() const { return m_edit.point; }
    int32_t EditAnchor() const { return m_edit.anchor; }
    /// True while a point rubber band is dragged; its rectangle (pixels,
    /// corners ordered).
    bool BandActive() const { return m_edit.band; }
    engine::TRect BandRect() const;
    /// A point's pixel on the lane (sample Index, point Point).
    int32_t PointX(int32_t Index, int32_t Point) const;
    int32_t PointY(int32_t Level) const;
    /// The level a pixel row stands for (0..32768 inside the lane).
    int32_t LevelAtY(int32_t Y) const;
    /// The point of sample Index within 3 pixels of (X, Y), the nearest
    /// (the first on a tie); -1 when none.
    int32_t PointAt(int32_t Index, int32_t X, int32_t Y) const;

protected:
    int32_t ElementStart(int32_t Index) const override;
    int32_t ElementEnd(int32_t Index) const override;
    void ShiftElement(int32_t Index, int32_t Delta) override;
    /// Releases the sample's waveform display file, frees it.
    void RemoveElement(int32_t Index) override;

    uint8_t PressKind(int32_t Index, int32_t X, int32_t Y) const override;
    bool MovesWithSelection(uint8_t Kind) const override { return Kind == adMove; }
    uint8_t SelectionMoveKind() const override { return adSelection; }
    int32_t ApplyDrag(int32_t Delta) override;
    int32_t DraggedEdgeTime() const override;
    int32_t TimeInfoTime() const override;
    /// The active sample's envelope is rebuilt and its span redrawn.
    void DragFinished() override;
    /// A sample drag, or in edit mode a point drag.
    bool LaneDragging() const override;

    show::TSample& sample(int32_t Index) const { return element(Index); }
    /// False (and asserted in debug builds) while the mixer holds the lane.
    bool mayChangeList() const;
    void rebuildEnvelopes();

private:
    // Edit mode.
    struct TEditState {
        int32_t sample = -1;       ///< sample pressed on
        int32_t point = -1;        ///< grabbed point
        int32_t anchor = 0;        ///< anchor of Shift selections
        bool pressed = false;      ///< a press of the edit mode is under way
        TMouseButton button = TMouseButton::mbLeft;
        bool pointDrag = false;    ///< the grabbed point's selection is dragged
        bool clickedOnSelected = false;
        bool band = false;         ///< a rubber band is dragged
        bool moved = false;        ///< the pointer moved since the press
        int32_t pressTime = 0;     ///< time and row of the press
        int32_t pressX = 0;
        int32_t pressY = 0;
        int32_t bandX = 0;         ///< the band's far corner
        int32_t bandY = 0;
        int32_t timeOrigin = 0;    ///< ms of the file, where the grabbed point stands
        int32_t valueOrigin = 0;
        int32_t timeLo = 0, timeHi = 0;   ///< the time delta's limits (ms)
        int32_t valueLo = 0, valueHi = 0; ///< the value delta's limits
    };
    bool editable(int32_t Index) const;
    void editMouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
    void editMouseMove(TShiftState Shift, int32_t X, int32_t Y);
    void editMouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
    void editHover(int32_t X, int32_t Y);
    void pressOnPoint(int32_t Point, TShiftState Shift);
    void doubleClickOnSample(int32_t Point, int32_t X, int32_t Y, TShiftState Shift);
    void startPointDrag();
    void dragPoints(TShiftState Shift, int32_t X, int32_t Y);
    void dragBand(int32_t X, int32_t Y);
    void clearPointSelection();
    void pointsChanged();
    /// X and Y held inside the edited sample's columns and the lane's
    /// inner height (the pointer's confinement during a press).
    void confine(int32_t& X, int32_t& Y) const;
    engine::TMMFadeList& points() const;

    TEditState m_edit;
    std::atomic<bool> m_muted{false};
    std::atomic<int32_t> m_volume{LaneVolumeUnity};
    std::atomic<int32_t> m_panning{0};
    std::atomic<bool> m_editMode{false};
    std::atomic<int32_t> m_mixerHolds{0};
    bool m_waveForm = false;
    bool m_displaySpikes = true;
    bool m_alpin = false;
};

} // namespace arranger
