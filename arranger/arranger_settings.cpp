// TArrangerModel: the view kept in the project's settings file.

#include "arranger/arranger_model.h"

#include "platform/ini_file.h"

#include <algorithm>
#include <utility>

namespace arranger {

namespace {

constexpr const char* Section = "Arranger";

} // namespace

void TArrangerModel::SaveSettings(platform::IniFile& Settings) const {
    const TScrollPanelModel& hor = *m_parts.HorScrollPanel;
    Settings.writeInteger(Section, "SliderMin", hor.SliderMin());
    Settings.writeInteger(Section, "SliderMax", hor.SliderMax());
    Settings.writeInteger(Section, "Locator", hor.Locator());
    Settings.writeInteger(Section, "VertShift", m_parts.VertScrollPanel->SliderMin());
}

void TArrangerModel::LoadSettings(const platform::IniFile& Settings) {
    TScrollPanelModel& hor = *m_parts.HorScrollPanel;
    int32_t sliderMax = Settings.readInteger(Section, "SliderMax", 60000);
    int32_t sliderMin = Settings.readInteger(Section, "SliderMin", 0);
    // A settings file is outside input: two values past the scroll range
    // would otherwise both clamp to its end and every lane show no time.
    if (sliderMax < sliderMin)
        std::swap(sliderMin, sliderMax);
    sliderMin = std::clamp(sliderMin, hor.RangeMin(), hor.RangeMax());
    sliderMax = std::clamp(sliderMax, hor.RangeMin(), hor.RangeMax());
    LimitZoomRange(sliderMin, sliderMax);
    hor.SetSliderRange(sliderMin, sliderMax);

    SetLocator(std::clamp(Settings.readInteger(Section, "Locator", 0), hor.RangeMin(),
                          hor.RangeMax()));

    const int32_t lastFirst = std::max(0, m_visibleLaneCount - lanesThatFit());
    const int32_t vertShift = std::clamp(Settings.readInteger(Section, "VertShift", 0), 0, lastFirst);
    TScrollPanelModel& vert = *m_parts.VertScrollPanel;
    vert.SetSliderRange(vertShift, vertShift + std::max(lanesThatFit(), 1));
    m_vertShiftPixels = LaneHeight * vert.SliderMin();
    ArrangeLanes();
}

} // namespace arranger
