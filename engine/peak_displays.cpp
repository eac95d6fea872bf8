/*
 * Clamps each setting into its range and runs one update path for the bar and the meter: Analyse
 * takes the peak of m_samples frames on m_channel through DisplayPeak and hands it to SetValue.
 * SetValue turns the peak into a target along the scale, moves the shown position by the virtual
 * NextPosition, calls the ValueShown hook and then Changed. The meter replaces NextPosition with
 * its decay modes and uses ValueShown for peak hold. The light instead compares the peak's dB with
 * its threshold.
 */
#include "engine/peak_displays.h"

#include <algorithm>
#include <utility>

namespace engine {

void TMMPeakDisplay::SetSamples(int32_t Value) {
    m_samples = std::clamp(Value, 1, 65536);
}

void TMMPeakDisplay::SetDecay(int32_t Value) {
    m_decay = std::clamp(Value, 0, 32);
}

void TMMPeakDisplay::SetSensitivity(int32_t Value) {
    m_sensitivity = std::clamp(Value, -120, -6);
}

void TMMPeakDisplay::SetValue(int32_t Peak) {
    m_value = std::clamp(Peak, 0, 32768);
    // The target comes from the peak's dB placed against the sensitivity floor; NextPosition is
    // virtual, so the meter substitutes its own movement here.
    const double target = DbToPosition(MagnitudeToDb(m_value), m_sensitivity);
    m_position = NextPosition(m_position, target);
    // ValueShown runs after m_position is updated, so the meter's peak hold sees the new position.
    ValueShown();
    Changed();
}

void TMMPeakDisplay::ResetData() {
    m_value = 0;
    m_position = 0.0;
    Changed();
}

void TMMPeakDisplay::Analyse(const TWaveFormatEx& Format, const void* Data) {
    SetValue(DisplayPeak(Format, Data, m_samples, m_channel));
}

double TMMPeakDisplay::NextPosition(double Shown, double Target) const {
    return DecayTowards(Shown, Target, m_decay);
}

TMMMeterDisplay::TMMMeterDisplay() {
    // The meter starts with Decay 9, where the base display's default is 0.
    SetDecay(9);
}

void TMMMeterDisplay::SetPeakHold(bool Value) {
    m_peakHold = Value;
    // Switching hold off clears the mark, so HeldPosition reads 0.
    if (!Value) {
        m_held = 0.0;
        m_holdLeft = 0;
    }
}

void TMMMeterDisplay::SetPeakHoldUpdates(int32_t Value) {
    m_holdUpdates = std::clamp(Value, 1, 1000);
}

void TMMMeterDisplay::SetScaleMarks(std::vector<int32_t> Marks) {
    for (int32_t& m : Marks)
        m = std::clamp(m, 0, 100);
    std::sort(Marks.begin(), Marks.end());
    m_marks = std::move(Marks);
}

void TMMMeterDisplay::ResetData() {
    m_held = 0.0;
    m_holdLeft = 0;
    TMMPeakDisplay::ResetData();
}

double TMMMeterDisplay::NextPosition(double Shown, double Target) const {
    switch (m_decayMode) {
    case dmNone:
        return Target;
    case dmDecay:
        return DecayTowards(Shown, Target, Decay());
    case dmStepUp:
        // The needle's mass: it covers the same part of the way up as down.
        return Shown + (Target - Shown) / double(Decay() + 1);
    }
    // Reached only for a mode outside the three enumerators; the level is then shown as it comes.
    return Target;
}

void TMMMeterDisplay::ValueShown() {
    if (!m_peakHold)
        return;
    // A position at or above the mark moves the mark and restarts the count; with PeakHoldUpdates
    // 20, the twentieth lower update drops the mark to the position shown then, and with the count
    // at 0 it waits there until a position reaches it again.
    if (m_position >= m_held) {
        m_held = m_position;
        m_holdLeft = m_holdUpdates;
    } else if (m_holdLeft > 0 && --m_holdLeft == 0) {
        m_held = m_position;
    }
}

void TMMLightDisplay::SetSamples(int32_t Value) {
    m_samples = std::clamp(Value, 1, 65536);
}

void TMMLightDisplay::SetThreshold(int32_t Value) {
    m_threshold = std::clamp(Value, -120, 0);
}

void TMMLightDisplay::SetLit(bool Value) {
    if (Value == m_lit)
        return;
    m_lit = Value;
    Changed();
}

void TMMLightDisplay::ResetData() {
    m_lit = false;
    Changed();
}

void TMMLightDisplay::Analyse(const TWaveFormatEx& Format, const void* Data) {
    // A peak exactly at the threshold's dB lights the lamp.
    m_lit = MagnitudeToDb(DisplayPeak(Format, Data, m_samples, m_channel)) >= m_threshold;
}

} // namespace engine
