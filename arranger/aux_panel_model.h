#pragma once
// TAuxPanelModel: one of the four aux lanes, without its window. It owns the
// lane's aux cues (show/aux_cue.h): relay switching and dimmer fades at a
// point in time, each drawn as a box 50 pixel columns wide. A cue's span
// runs from its time to its time plus what 50 columns of the lane cover,
// so it follows the zoom: cues that do not overlap at one zoom may overlap
// at a closer one, and AddCue never refuses a cue.
//
// The aux list that playing reads is rebuilt from these lanes by the
// arranger (show/aux_list.h). Main thread only.

#include "arranger/owning_lane_model.h"
#include "show/aux_cue.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace arranger {

/// The channel letters of a relay mask as the lane shows them: bits 0, 1, 2,
/// 4, 5, 6, 8, 9, 10, 12, 13 and 14 give A, B, C, E, F, G, I, J, K, M, N and
/// O (the letter "A" + bit); bits 3, 7, 11 and 15 give none.
std::string AuxRelayLetters(int32_t Mask);
/// What a cue's box shows of its relays: the letters, or "..." when their
/// width (TextWidth) exceeds Room pixels.
std::string AuxRelayCaption(int32_t Mask, int32_t Room,
                            const std::function<int32_t(const std::string&)>& TextWidth);

/// The aux lane's drag kinds.
inline constexpr uint8_t AuxMoveCue = 1;
inline constexpr uint8_t AuxMoveSelection = 2;

class TAuxPanelModel : public TOwningLaneModel<show::TAuxCue>, public show::TAuxLane {
public:
    TAuxPanelModel();
    /// Clears the lane as it is destroyed (no events).
    ~TAuxPanelModel() override;

    // --- Elements ---------------------------------------------------------

    /// The cue at Index (null outside 0..Count - 1).
    show::TAuxCue* GetCue(int32_t Index) const;
    /// Time and end (ms) by index; 0 outside the lane.
    int32_t CueTime(int32_t Index) const;
    int32_t CueEnd(int32_t Index) const;
    /// Relay command (true: on), relay mask and active flag by index; the
    /// setters store when changed and redraw the cue.
    bool GetRelayOn(int32_t Index) const;
    void SetRelayOn(int32_t Index, bool Value);
    int32_t GetRelayMask(int32_t Index) const;
    void SetRelayMask(int32_t Index, int32_t Value);
    bool GetCueActive(int32_t Index) const;
    void SetCueActive(int32_t Index, bool Value);

    /// True when no cue starts within the cue's span and none covers its time.
    bool CanPlaceCue(const show::TAuxCue& Cue) const;
    /// A copy of the cue (TAuxCue::Assign), told its lane, inserted in time
    /// order after the cues of its time; redraw, OnCountChanged. It never refuses: callers that must
    /// not overlap ask CanPlaceCue first. Returns the new cue's index.
    int32_t AddCue(const show::TAuxCue& Cue);
    // Clear keeps the lane title.

    // --- Lane properties ----------------------------------------------------

    /// The lane is switched off: drawn grey, out of the aux list.
    bool InActive() const { return m_inActive; }
    void SetInActive(bool Value) { storeAndRedraw(m_inActive, Value); }

    /// The lane's scale, for the cues' spans (show::TAuxLane).
    int32_t XToTime(int32_t X) const override { return TBasePanelModel::XToTime(X); }

protected:
    /// 1 (move the cue) for a left press inside the box of a cue that is not
    /// frozen, else 0.
    uint8_t PressKind(int32_t Index, int32_t X, int32_t Y) const override;
    bool MovesWithSelection(uint8_t Kind) const override { return Kind == AuxMoveCue; }
    uint8_t SelectionMoveKind() const override { return AuxMoveSelection; }
    int32_t ApplyDrag(int32_t Delta) override;
    int32_t DraggedEdgeTime() const override;
    int32_t TimeInfoTime() const override;
    /// The active cue is redrawn.
    void DragFinished() override;
    bool SnapsToEnds() const override { return false; }

    int32_t ElementStart(int32_t Index) const override;
    int32_t ElementEnd(int32_t Index) const override;
    void ShiftElement(int32_t Index, int32_t Delta) override;

    show::TAuxCue& cue(int32_t Index) const { return element(Index); }
    /// Stores a cue field and redraws the cue when it changed.
    template <class T> void storeCueField(int32_t Index, T show::TAuxCue::*Field, T Value) {
        if (!validIndex(Index) || cue(Index).*Field == Value)
            return;
        cue(Index).*Field = Value;
        RedrawRange(ElementStart(Index), ElementEnd(Index));
    }

private:
    bool m_inActive = false;
};

} // namespace arranger
