#pragma once
// TCueEditorModel: the slide cue editor without its window. It edits one
// cue of a slide lane in full (times, levels, curves, pulse, snaps, waits,
// active and frozen state, the connection to the previous cue) and the
// title, fixed flag and picture of its slide.
//
// The dialog works on a copy of the cue and writes it back only on OK,
// together with the neighbours a dissolve ties to it; Cancel leaves the
// lane as it was. The slide's picture is different: importing or deleting
// it acts on the slide at once, whatever the dialog's end.
//
// The time fields keep the lane's rules: a connected cue (C) or a cue the
// next one is connected to (N) changes only its own edge, held inside the
// dissolve it shares; a free cue moves as a whole inside its gap. Every
// clamp takes its bounds in either order, so a damaged cue longer than its
// gap is held without its bounds crossing. Main thread only.

#include "arranger/dia_panel_model.h"
#include "arranger/edit_time_text.h"
#include "show/cue.h"
#include "show/settings.h"
#include "show/stored_texts.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace arranger {

/// The pulse time text of a pulse table index: " .05" for 0, " 0.n" else.
std::string PulseTimeText(int32_t Index);

class TCueEditorModel {
public:
    /// Neighbour times of a cue with no neighbour on that side.
    static constexpr int32_t NoPrevious = 0;
    static constexpr int32_t NoNext = 2000000000;
    /// Longest fade and stand a field shows (ms).
    static constexpr int32_t MaxFadeShown = 99000;
    static constexpr int32_t MaxStandShown = 6000000;
    /// The slide's title as stored (the title editor shows the same field,
    /// so a title made there is never cut here).
    static constexpr platform::TStoredTextField TitleField = show::SlideTitleField;

    /// Reads the settings (time format, cue-signal mode, defaults) as the
    /// dialog is created.
    explicit TCueEditorModel(const show::TSettings& Settings = show::Settings);

    // --- Creation ----------------------------------------------------------

    /// "  KALEON  " and language text 32.
    static std::string Caption();
    /// "Standard", then the 15 user curves' names in cue-signal modes 2 and
    /// 3, else language text 33 fifteen times.
    const std::vector<std::string>& CurveItems() const { return m_curveItems; }
    /// The curve lists take part only in cue-signal modes 2 and 3.
    bool CurveListsEnabled() const { return m_curvesEnabled; }
    TEditTimeFormat TimeFormat() const { return m_format; }

    // --- Show and OK -------------------------------------------------------

    /// Copies cue Index of Lane into the working cue and notes its
    /// neighbours. False (nothing to edit) for an index outside the lane.
    bool Show(TDiaPanelModel& Lane, int32_t Index);
    /// OK: the slide's title and fixed flag; the next cue joined to the
    /// working cue's fade-out (N), the previous one to its fade-in (C); the
    /// working cue copied into the lane, which redraws from the previous
    /// cue's fade-out start to the next cue's fade-in end. False, changing
    /// nothing, when the lane no longer holds the cue.
    bool Apply();

    TDiaPanelModel* Lane() const { return m_lane; }
    int32_t Index() const { return m_index; }
    const show::TCue& Cue() const { return m_cue; }
    const show::TDiaRef& Dia() const { return m_cue.Dia; }
    /// The working cue is connected to the previous one (C).
    bool Connected() const { return m_cue.Connect; }
    /// The next cue is connected to this one (N).
    bool NextConnected() const { return m_nextConnected; }

    // --- What the controls show ---------------------------------------------

    std::string StartText() const;
    std::string UpText() const;
    std::string StandText() const;
    std::string DownText() const;
    bool UpEnabled() const { return !m_cue.SnapIn; }
    bool DownEnabled() const { return !m_cue.SnapOut; }
    bool SnapInEnabled() const { return !m_cue.Connect; }
    bool SnapOutEnabled() const { return !m_nextConnected; }
    /// Only for a cue that is not the first, when the previous cue does not
    /// snap out and this one does not snap in.
    bool ConnectEnabled() const;
    /// The pulse edits take part with the pulse flag; they show nothing
    /// without it.
    bool PulseEditsEnabled() const { return m_cue.Pulse; }
    std::string PulseOnText() const;
    std::string PulseOffText() const;
    /// List indexes 0..15 of the curves.
    int32_t UpCurveIndex() const;
    int32_t DownCurveIndex() const;
    /// Slider positions 0..10 of the three levels.
    int32_t StartBrightnessPosition() const;
    int32_t BrightnessPosition() const;
    int32_t EndBrightnessPosition() const;
    /// The slide: "A".."P" or "X" (light table), its slot "%2.2d".
    std::string TrayText() const;
    std::string SlotText() const;
    /// Title (UTF-8) and fixed flag as edited.
    const std::string& Title() const { return m_title; }
    bool Fixed() const { return m_fixed; }

    // --- Edits -------------------------------------------------------------

    /// A time field changed (or was left) with Text; an unreadable text
    /// takes the field's default (start: the fade-in end; fade lengths and
    /// stand: the settings' defaults).
    void EditStart(std::string_view Text);
    void EditUp(std::string_view Text);
    void EditStand(std::string_view Text);
    void EditDown(std::string_view Text);

    void SetSnapIn(bool Value) { m_cue.SetSnapIn(Value); }
    void SetSnapOut(bool Value) { m_cue.SetSnapOut(Value); }
    /// Connects or disconnects the working cue (only where ConnectEnabled):
    /// its start moves to the previous cue's fade-out start, or back to the
    /// previous cue's end.
    void SetConnect(bool Value);
    void SetActive(bool Value) { m_cue.Active = Value; }
    void SetFreezed(bool Value) { m_cue.Freezed = Value; }
    void SetPulse(bool Value) { m_cue.Pulse = Value; }
    void SetWaitUp(bool Value) { m_cue.WaitUp = Value; }
    void SetWaitDown(bool Value) { m_cue.WaitDown = Value; }
    /// List index 0..15 becomes the curve number.
    void SetUpCurve(int32_t Index);
    void SetDownCurve(int32_t Index);
    /// Slider positions 0..10: levels of position x 100.
    void SetStartBrightness(int32_t Position);
    void SetBrightness(int32_t Position);
    void SetEndBrightness(int32_t Position);
    /// A key pressed in a pulse edit (On: the on time): a digit sets the
    /// index and is swallowed (true); other keys are not taken.
    bool PulseKey(bool On, char Key);
    /// A pulse popup item with its Tag 0..9.
    void SetPulseIndex(bool On, int32_t Tag);
    void SetTitle(std::string Utf8);
    void SetFixed(bool Value) { m_fixed = Value; }

    // --- The slide's picture (acts at once) --------------------------------

    /// The file becomes the slide's picture (TDia::ImportPicture); false
    /// with the reason in *Error when it could not.
    bool ImportPicture(const std::filesystem::path& FileName, std::string* Error = nullptr);
    /// Deletes the slide's picture file; false when there was none.
    bool DeletePicture();
    /// The slide's picture changed or went: its thumbnail is stale.
    std::function<void(const show::TDiaRef& Dia)> OnPictureChanged;

private:
    /// Moves the three times after the start by Delta (a free cue keeps its
    /// lengths).
    void shiftAfterStart(int64_t Delta);

    struct TTimes {
        int32_t Start = 0, FadeInEnd = 0, FadeOutStart = 0, End = 0;
    };

    TEditTimeFormat m_format;
    bool m_curvesEnabled = false;
    std::vector<std::string> m_curveItems;
    int32_t m_defFadeUp;
    int32_t m_defTop;
    int32_t m_defFadeDown;
    int32_t m_maxTime;

    TDiaPanelModel* m_lane = nullptr;
    int32_t m_index = -1;
    const show::TCue* m_original = nullptr; ///< the lane's cue the dialog opened
    show::TCue m_cue;
    bool m_nextConnected = false;
    TTimes m_prev; ///< 0 for the first cue
    TTimes m_next; ///< 2000000000 for the last cue
    bool m_prevSnapOut = false;
    std::string m_title;
    bool m_fixed = false;
};

} // namespace arranger
