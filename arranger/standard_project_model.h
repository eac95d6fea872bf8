#pragma once
// TStProModel: the standard project dialog without its window. It asks for
// the timing of a standard project's cues (first cue, stand and dissolve
// times in tenths of a second), the number of slides and the number of
// projectors; the main window builds the project from the results, slide
// i going to tray (i mod projectors) and slot (i div projectors) + 1.

#include <cstdint>
#include <string>

namespace arranger {

class TStProModel {
public:
    static constexpr int32_t StartMin = 20, StartMax = 200;
    static constexpr int32_t StandMin = 10, StandMax = 200;
    static constexpr int32_t DissolveMin = 0, DissolveMax = 200;
    static constexpr int32_t SlidesMin = 3, SlidesMax = 800;
    /// The slide count of a text that is no number.
    static constexpr int32_t SlidesDefault = 10;

    /// " KALEON " + language text 163.
    static std::string Caption();

    // The controls: slider positions in tenths of a second, the slide
    // count's text and the projector buttons "2", "3", "4".
    void SetStartPosition(int32_t Value);
    void SetStandPosition(int32_t Value);
    void SetDissolvePosition(int32_t Value);
    int32_t StartPosition() const { return m_start; }
    int32_t StandPosition() const { return m_stand; }
    int32_t DissolvePosition() const { return m_dissolve; }
    std::string SlidesText = "36";
    /// The button that is down: 2, 3 or 4.
    int32_t ProjectorButton = 2;

    /// "%d.%1.1d s" of a slider position.
    static std::string SecondsText(int32_t Position);

    /// Recomputes the results from the controls (a slider moved, the slide
    /// count was left, or OK).
    void Compute();

    // The results.
    int32_t StartTime = 10000;   ///< ms
    int32_t StandTime = 5000;    ///< ms
    int32_t DissolveTime = 2000; ///< ms
    int32_t Slides = 36;
    int32_t Projectors = 2;

private:
    int32_t m_start = 100;
    int32_t m_stand = 50;
    int32_t m_dissolve = 20;
};

/// The slide count of a text: an integer (blanks around it and a sign
/// allowed) held to 3..800; 10 for anything else.
int32_t SlideCountOf(const std::string& Text);

} // namespace arranger
