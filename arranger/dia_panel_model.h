#pragma once
// TDiaPanelModel: one of the sixteen slide lanes (one per projector),
// without its window. It owns the lane's slide cues (show/cue.h) in start
// order and lets neighbouring cues be joined into a dissolve: a connected
// cue fades in while the cue before it fades out.
//
// Connection invariant: the first cue is never connected; when cue i is
// connected, its Start equals the FadeOutStart of cue i - 1 and the End of
// cue i - 1 equals its FadeInEnd (the region between is the dissolve). For
// the non-overlap rules a cue's left bound is its FadeInEnd when it is
// connected, else its Start; its right bound is its FadeOutStart when the
// next cue is connected to it, else its End.
//
// The per-projector cue lists that playing reads are rebuilt from these
// lanes by the arranger (show/cue_list.h). Main thread only.

#include "arranger/lane_hit_zones.h"
#include "arranger/owning_lane_model.h"
#include "show/cue.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace arranger {

/// Where a cue could go on a slide lane (TDiaPanelModel::CanPlaceCue).
enum TCuePlacement : int32_t {
    cpRefused = 0,   ///< it overlaps, or starts before 0
    cpFree = 1,      ///< in a gap between cues
    cpDissolve = 2,  ///< its fade-in end and fade-out start lie inside a dissolve
};

/// New times for SetCueTimes; -1 keeps a time. Named fields, because the
/// order the lane's callers pass them in (start, end, fade-out start,
/// fade-in end) is not the order of the cue's own setter.
struct TCueTimesChange {
    int32_t Start = -1;
    int32_t End = -1;
    int32_t FadeOutStart = -1;
    int32_t FadeInEnd = -1;
};

/// TCue::MoveBy held to the time line: the four times of a cue from a
/// damaged project (a fade-out start past the end) never wrap.
void ShiftCue(show::TCue& Cue, int32_t Delta);

/// A fade time as the slide lane writes it: a blank, the seconds, a point,
/// the tenths and a blank, rounded to tenths (1950 ms: " 2.0 ").
std::string SlideTimeText(int32_t Ms);

class TDiaPanelModel : public TOwningLaneModel<show::TCue>, public show::TCueLane {
public:
    TDiaPanelModel();
    /// Clears the lane as it is destroyed (no events).
    ~TDiaPanelModel() override;

    // --- Elements ---------------------------------------------------------

    /// The cue at Index (null outside 0..Count - 1).
    show::TCue* GetCue(int32_t Index) const;
    /// The four times by index; 0 outside the lane.
    int32_t CueStart(int32_t Index) const;
    int32_t CueFadeInEnd(int32_t Index) const;
    int32_t CueFadeOutStart(int32_t Index) const;
    int32_t CueEnd(int32_t Index) const;
    /// Sets the given times of a cue together (TCue::SetTimes) and redraws
    /// its old and new span.
    void SetCueTimes(int32_t Index, const TCueTimesChange& Times);

    /// The cue's connected flag for indexes 1..Count - 1, else false.
    bool IsConnected(int32_t Index) const;
    /// For indexes 1..Count - 1 (clearing a clear flag does nothing). With
    /// b = Index - 1: connecting sets the cue's Start to b's FadeOutStart and
    /// b's End to the cue's FadeInEnd; disconnecting sets both to the middle
    /// of b's FadeOutStart and the cue's FadeInEnd. Redraws the dissolve.
    void SetConnected(int32_t Index, bool Value);
    bool GetCueActive(int32_t Index) const;
    /// When it changes; a cue switched off gets its transport start and its
    /// ready time set to its start (nothing waits for its slide); redraw.
    void SetCueActive(int32_t Index, bool Value);

    /// cpRefused when the cue starts before 0 or overlaps; cpFree when no
    /// cue starts within its span and none covers its start; cpDissolve when
    /// its fade-in end and fade-out start both lie inside the dissolve
    /// between a connected cue b and b - 1.
    TCuePlacement CanPlaceCue(const show::TCue& Cue) const;
    /// A copy of the cue (TCue::CopyFrom), told its lane, inserted where
    /// CanPlaceCue says: in its gap, or into the dissolve it falls into,
    /// which is opened first and then joined to the new cue on both sides.
    /// A cue at index 0 is never connected; otherwise the new cue and the
    /// one after it take the cue's connected flag (true in a dissolve).
    /// OnCountChanged. False, changing nothing, when it does not fit.
    bool AddCue(const show::TCue& Cue);
    /// Deletes a cue and keeps the lane joined: a cue connected on both
    /// sides leaves its neighbours as one dissolve; otherwise its dissolves
    /// are split at their midpoints. Redraws, OnCountChanged (unless
    /// destroying).
    void DeleteCue(int32_t Index);
    void DeleteElement(int32_t Index) override { DeleteCue(Index); }
    /// Copies a cue's values into the cue at Index (TCue::CopyFrom); it
    /// keeps its lane.
    void AssignCue(int32_t Index, const show::TCue& Cue);
    /// Redraws the cue's span.
    void RedrawCue(int32_t Index);
    /// Deletes every cue from the last, fires OnCountChanged once more when
    /// there were cues, sets the title to language text 267 and the lane
    /// number (Tag - 8), redraws (events and redraws only while not being
    /// destroyed).
    void Clear() override;
    /// Moves the selected cues, then re-joins their dissolves: a connected
    /// cue starts at its predecessor's fade-out start again (whose end
    /// follows its fade-in end); an unselected connected successor starts at
    /// the moved cue's fade-out start (whose end stays at the successor's
    /// fade-in end).
    void MoveSelected(int32_t Delta, bool Moving) override;

    // --- Lane properties ----------------------------------------------------

    /// Draw the brightness ramps of the fades.
    bool Alpin() const { return m_alpin; }
    void SetAlpin(bool Value) { storeAndRedraw(m_alpin, Value); }
    /// Draw slide thumbnails in the cues.
    bool ShowPicture() const { return m_showPicture; }
    void SetShowPicture(bool Value) { storeAndRedraw(m_showPicture, Value); }
    /// The whole lane is switched off (drawn grey, out of the cue lists).
    /// Switching it off sets every cue's transport start and ready time to
    /// its start.
    bool InActive() const { return m_inActive; }
    void SetInActive(bool Value);

    /// The projector the lane stands for (0..15): Tag - 8.
    int32_t ProjectorNumber() const { return Tag - 8; }

    /// The pixel columns of a cue's start, fade-in end, fade-out start and end.
    TEdgeColumns CueColumns(int32_t Index) const;
    /// What joins cue Index to its neighbours and its snaps.
    TCueJoins CueJoins(int32_t Index) const;

protected:
    uint8_t PressKind(int32_t Index, int32_t X, int32_t Y) const override;
    bool MovesWithSelection(uint8_t Kind) const override {
        return SlideKindMovesWithSelection(Kind);
    }
    uint8_t SelectionMoveKind() const override { return sdSelection; }
    int32_t ApplyDrag(int32_t Delta) override;
    int32_t DraggedEdgeTime() const override;
    int32_t TimeInfoTime() const override;
    /// The active cue's changed mark is set (the arranger redraws it after
    /// the cue lists are rebuilt).
    void DragFinished() override;

    int32_t ElementStart(int32_t Index) const override;
    int32_t ElementEnd(int32_t Index) const override;
    int32_t ElementLeftBound(int32_t Index) const override;
    int32_t ElementRightBound(int32_t Index) const override;
    void ShiftElement(int32_t Index, int32_t Delta) override;

    show::TCue& cue(int32_t Index) const { return element(Index); }
    /// The cue after Index is connected to it.
    bool nextConnected(int32_t Index) const;
    /// Index of the connected cue whose dissolve holds both times, -1 when none.
    int32_t dissolveHolding(int32_t FadeInEnd, int32_t FadeOutStart) const;

private:
    bool m_alpin = false;
    bool m_showPicture = true;
    bool m_inActive = false;
};

} // namespace arranger
