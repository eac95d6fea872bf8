#pragma once
// The cutter's marker editor without a window: a dialog that makes a
// marker or a region (two markers naming each other) or edits one: name,
// type, start, end or length, fixed and visible, comment. Times show in
// the fields as the compact text "HHMMSSzzz" (the window masks it as
// "HH:MM:SS:zzz") and live in three spin values of milliseconds.
//
// OK replaces the edited marker (and its partner) by new records with new
// IDs. What the dialog does not show survives: a start or end whose field
// still shows the time it was opened with keeps its exact sample, and the
// flags and the remote-control code stay with the marker. Main thread.

#include "engine/mm_marker_list.h"
#include "engine/wave_format.h"

#include <cstdint>
#include <string>

namespace cutter {

/// A spin button's value in milliseconds: setting it clamps it into
/// Min..Max; moving a limit pulls the value inside.
class TSpinValue {
public:
    int32_t Value() const { return m_value; }
    int32_t MinValue() const { return m_min; }
    int32_t MaxValue() const { return m_max; }
    /// True when the value changed.
    bool SetValue(int32_t V);
    void SetMinValue(int32_t V);
    void SetMaxValue(int32_t V);

private:
    int32_t m_value = 0;
    int32_t m_min = 0;
    int32_t m_max = 0;
};

class TCutMarkerEditorModel {
public:
    enum TField { fStart, fEnd, fLength };

    /// Fills the dialog: the marker at Current (-1: a new marker at
    /// NewMarkerPos samples). RangeMax is the cutter's range in samples;
    /// Format (null: none) converts samples and milliseconds.
    void Show(const engine::TMMMarkerList& Markers, int32_t Current, int32_t NewMarkerPos,
              int32_t RangeMax, const engine::TWaveFormatEx* Format);

    // The controls.
    std::string Name;
    std::string Comment;
    bool Fixed = false;
    bool Visible = true;
    bool IsRegion() const { return m_region; }
    /// The type buttons.
    void SetRegion(bool Region);
    /// The end and length controls take part (a region).
    bool EndEnabled() const { return m_region; }
    const TSpinValue& Spin(TField Field) const { return m_spins[Field]; }
    /// The text a time field shows.
    const std::string& Text(TField Field) const { return m_texts[Field]; }
    /// A spin button moved (or the user typed a new value into it).
    void SetSpin(TField Field, int32_t Ms);
    /// The user left a time field (or pressed Enter in it) with Text.
    void LeaveField(TField Field, const std::string& Text);

    /// The marker the dialog opened for (a region's start), -1 for new.
    int32_t CurrentMarker() const { return m_current; }

    /// OK: replaces the marker (and its partner) in Markers by the
    /// dialog's record(s), inside one update.
    void Apply(engine::TMMMarkerList& Markers) const;

private:
    void spinChanged(TField Field);
    void updateLength();
    void showSpin(TField Field);
    int32_t samplesToMs(int32_t Samples) const;
    int32_t msToSamples(int32_t Ms) const;
    /// The sample a field stands for: the original one while it shows the
    /// time it was opened with.
    int32_t sampleOf(TField Field) const;

    bool m_updating = false;
    bool m_region = false;
    int32_t m_rememberedEnd = 0;
    TSpinValue m_spins[3];
    std::string m_texts[3];
    int32_t m_current = -1;
    engine::TWaveFormatEx m_format{};
    bool m_hasFormat = false;
    // What the dialog opened with.
    int32_t m_startSample = 0;
    int32_t m_endSample = 0;
    int32_t m_startMs = 0;
    int32_t m_endMs = 0;
    uint32_t m_flags = 0;
    uint32_t m_remoteCode = 0;
};

} // namespace cutter
