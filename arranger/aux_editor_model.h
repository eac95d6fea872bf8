#pragma once
// TAuxEditorModel: the aux cue editor without its window: relay command and
// relays, dimmer channels, level and fade rate, title and freeze of one cue
// of an aux lane. It works on a copy of the cue and writes it back on OK.
//
// Twelve toggle buttons stand for the relays A, B, C, E, F, G, I, J, K, M,
// N and O (mask bits 0-2, 4-6, 8-10, 12-14); bits 3, 7, 11 and 15 have no
// relay and no button, so a mask that carries them loses them on OK. The
// sixteen dimmer buttons take part only in cue-signal modes 2 and 3, but
// always show and keep the cue's dimmer mask. Main thread only.

#include "arranger/aux_panel_model.h"
#include "show/aux_cue.h"
#include "show/settings.h"

#include <array>
#include <cstdint>
#include <string>

namespace arranger {

/// Where a toggle button of the aux editor sits and which mask bit it is.
struct TAuxButton {
    int32_t Bit = 0;
    int32_t X = 0;
    int32_t Y = 0;
    char Caption = 'A';
};

class TAuxEditorModel {
public:
    static constexpr int32_t RelayButtons = 12;
    static constexpr int32_t DimmerButtons = 16;
    static constexpr int32_t ButtonSize = 25;
    static constexpr int32_t LevelSliderMax = 100; ///< tenths of a volt
    static constexpr int32_t RateSliderMax = 60;   ///< seconds

    /// Reads the cue-signal mode as the dialog is created.
    explicit TAuxEditorModel(const show::TSettings& Settings = show::Settings);

    /// Relay button i (0..11): bit (i mod 3) + (i div 3) x 4, letter "A" +
    /// bit, at ((i mod 3) x 25 + 20, (i div 3) x 25 + 27).
    static TAuxButton RelayButton(int32_t I);
    /// Dimmer button j (0..15): bit j, letter "A" + j, at ((j mod 4) x 25 +
    /// 128, 102 - (j div 4) x 25), channel A at the bottom left.
    static TAuxButton DimmerButton(int32_t J);

    /// The level and rate sliders, the volt label and the dimmer buttons
    /// take part only in cue-signal modes 2 and 3.
    bool DimmersEnabled() const { return m_dimmersEnabled; }

    /// Texts: " " + language text 392 (form), 19 (cancel), 15 (freeze),
    /// 389 and 151 (labels), " " + 390 + " " (command group), 24 and 25.
    static std::string Caption();

    /// Copies cue Index of Lane into the working cue and sets the controls
    /// from it. False for an index outside the lane.
    bool Show(TAuxPanelModel& Lane, int32_t Index);
    /// OK: the controls into the working cue, the working cue into the
    /// lane's cue, the cue redrawn. False, changing nothing, when the lane
    /// no longer holds the cue.
    bool Apply();

    // The controls.
    std::array<bool, RelayButtons> RelayDown{};
    std::array<bool, DimmerButtons> DimmerDown{};
    /// 0 "On", 1 "Off".
    int32_t CommandIndex = 1;
    std::string Title; ///< UTF-8
    bool Freezed = false;
    int32_t LevelPosition = 0; ///< 0..100, tenths of a volt
    int32_t RatePosition = 0;  ///< 0..60 s

    /// "%d.%d V" of the level position, "%d s" of the rate position.
    std::string LevelText() const;
    std::string RateText() const;

    /// The masks the buttons stand for.
    int32_t RelayMask() const;
    int32_t DimmerMask() const;

    const show::TAuxCue& Cue() const { return m_cue; }

private:
    bool m_dimmersEnabled = false;
    TAuxPanelModel* m_lane = nullptr;
    int32_t m_index = -1;
    const show::TAuxCue* m_original = nullptr;
    show::TAuxCue m_cue;
};

} // namespace arranger
