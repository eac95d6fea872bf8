#pragma once
// Displays that show the peak of each update on a dB scale: the level bar,
// the analog meter and the light. Each follows one channel of stereo data
// (the windows put the left channel on the first and the right on the
// second), or both.
//
// A level can also be given directly (SetValue), as the main window does
// with the peaks of the buffer being heard.
//
// Threads: main thread only.

#include "engine/mm_display.h"

#include <string>
#include <vector>

namespace engine {

/// What the level bar and the meter share: frames per update, channel, the
/// dB scale and the fall of the shown level.
class TMMPeakDisplay : public TMMDisplay {
public:
    /// Frames one update takes: 1..65536.
    int32_t Samples() const { return m_samples; }
    void SetSamples(int32_t Value);
    TMMDisplayChannel Channel() const { return m_channel; }
    void SetChannel(TMMDisplayChannel Value) { m_channel = Value; }
    /// How slowly the shown level falls: 0 (at once) .. 32.
    int32_t Decay() const { return m_decay; }
    void SetDecay(int32_t Value);
    /// The dB at the foot of the scale: -120..-6, default -60.
    int32_t Sensitivity() const { return m_sensitivity; }
    void SetSensitivity(int32_t Value);

    /// Shows a peak magnitude 0..32768 as one update.
    void SetValue(int32_t Peak);
    /// The last peak given, 0..32768.
    int32_t Value() const { return m_value; }
    /// The level shown, 0..1 along the scale.
    double Position() const { return m_position; }

    int32_t FramesPerUpdate() const override { return m_samples; }
    void ResetData() override;

protected:
    void Analyse(const TWaveFormatEx& Format, const void* Data) override;
    /// The shown position for a new target; the bar's rule by default.
    virtual double NextPosition(double Shown, double Target) const;
    virtual void ValueShown() {}

    double m_position = 0.0;

private:
    int32_t m_samples = 512;
    TMMDisplayChannel m_channel = chBoth;
    int32_t m_decay = 0;
    int32_t m_sensitivity = -60;
    int32_t m_value = 0;
};

/// The level bar.
class TMMLevelDisplay : public TMMPeakDisplay {
public:
    TMMDisplayKind Kind() const override { return dkLevel; }
};

/// How an analog meter's needle moves.
enum TMMDecayMode : int32_t {
    dmNone,   ///< shows each level as it comes
    dmDecay,  ///< rises at once, falls by Decay
    dmStepUp, ///< rises and falls by Decay, damped like a real needle
};

/// The analog meter: a needle over a dB scale with marks, a caption and an
/// optional held peak.
class TMMMeterDisplay : public TMMPeakDisplay {
public:
    TMMMeterDisplay();
    TMMDisplayKind Kind() const override { return dkMeter; }

    TMMDecayMode DecayMode() const { return m_decayMode; }
    void SetDecayMode(TMMDecayMode Value) { m_decayMode = Value; }
    const std::string& Caption() const { return m_caption; }
    void SetCaption(std::string Value) { m_caption = std::move(Value); }
    /// Whether the highest position stays marked for PeakHoldUpdates updates.
    bool PeakHold() const { return m_peakHold; }
    void SetPeakHold(bool Value);
    int32_t PeakHoldUpdates() const { return m_holdUpdates; }
    void SetPeakHoldUpdates(int32_t Value);
    /// The held peak's position 0..1 (0 without peak hold).
    double HeldPosition() const { return m_held; }
    /// Marks on the scale, in percent of its length (the zone from the first
    /// mark up is drawn in the warning colour).
    const std::vector<int32_t>& ScaleMarks() const { return m_marks; }
    void SetScaleMarks(std::vector<int32_t> Marks);

    void ResetData() override;

protected:
    double NextPosition(double Shown, double Target) const override;
    void ValueShown() override;

private:
    TMMDecayMode m_decayMode = dmDecay;
    std::string m_caption = "dB";
    bool m_peakHold = false;
    int32_t m_holdUpdates = 20;
    int32_t m_holdLeft = 0;
    double m_held = 0.0;
    std::vector<int32_t> m_marks;
};

/// A lamp that is lit while the peak of an update reaches a threshold.
class TMMLightDisplay : public TMMDisplay {
public:
    TMMDisplayKind Kind() const override { return dkLight; }

    int32_t Samples() const { return m_samples; }
    void SetSamples(int32_t Value);
    TMMDisplayChannel Channel() const { return m_channel; }
    void SetChannel(TMMDisplayChannel Value) { m_channel = Value; }
    /// The level in dB (-120..0) at which the lamp lights; default -40.
    int32_t Threshold() const { return m_threshold; }
    void SetThreshold(int32_t Value);
    /// Colour when lit (0x00BBGGRR); red by default.
    uint32_t Color() const { return m_color; }
    void SetColor(uint32_t Value) { m_color = Value; }

    bool Lit() const { return m_lit; }
    /// Lights or darkens the lamp by hand (a "Rec" light).
    void SetLit(bool Value);

    int32_t FramesPerUpdate() const override { return m_samples; }
    void ResetData() override;

protected:
    void Analyse(const TWaveFormatEx& Format, const void* Data) override;

private:
    int32_t m_samples = 512;
    TMMDisplayChannel m_channel = chBoth;
    int32_t m_threshold = -40;
    uint32_t m_color = 0x0000FF;
    bool m_lit = false;
};

} // namespace engine
