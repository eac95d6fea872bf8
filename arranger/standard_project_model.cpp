/*
 * Holds the dialog's slider positions clamped to their ranges and derives the results on each
 * change. Positions in tenths of a second become milliseconds, the slides text becomes a held
 * count, and the projector button becomes 2, 3 or 4.
 */
#include "arranger/standard_project_model.h"

#include "show/language_texts.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace arranger {

std::string TStProModel::Caption() {
    return " KALEON " + show::LLStr(163);
}

void TStProModel::SetStartPosition(int32_t Value) {
    m_start = std::clamp(Value, StartMin, StartMax);
    Compute();
}

void TStProModel::SetStandPosition(int32_t Value) {
    m_stand = std::clamp(Value, StandMin, StandMax);
    Compute();
}

void TStProModel::SetDissolvePosition(int32_t Value) {
    m_dissolve = std::clamp(Value, DissolveMin, DissolveMax);
    Compute();
}

std::string TStProModel::SecondsText(int32_t Position) {
    char buffer[32];
    // Position 25 gives "2.5 s", and 200 gives "20.0 s".
    std::snprintf(buffer, sizeof buffer, "%d.%1.1d s", Position / 10, Position % 10);
    return buffer;
}

void TStProModel::Compute() {
    StartTime = m_start * 100;
    StandTime = m_stand * 100;
    DissolveTime = m_dissolve * 100;
    Slides = SlideCountOf(SlidesText);
    // Any button value other than 3 or 4 gives 2.
    Projectors = ProjectorButton == 4 ? 4 : ProjectorButton == 3 ? 3 : 2;
}

int32_t SlideCountOf(const std::string& Text) {
    const std::size_t first = Text.find_first_not_of(' ');
    const std::size_t last = Text.find_last_not_of(' ');
    if (first == std::string::npos)
        return TStProModel::SlidesDefault;
    const char* begin = Text.data() + first;
    const char* end = Text.data() + last + 1;
    if (*begin == '+')
        ++begin;
    int64_t value = 0;
    // The whole trimmed text must parse: " +42 " gives 42, "-5" clamps to 3, and "12a" or a lone
    // "+" give 10. A number beyond int64 fails to parse and also gives 10.
    const auto [stop, error] = std::from_chars(begin, end, value);
    if (error != std::errc() || stop != end || begin == end)
        return TStProModel::SlidesDefault;
    return int32_t(std::clamp<int64_t>(value, TStProModel::SlidesMin, TStProModel::SlidesMax));
}

} // namespace arranger
