#pragma once
// The slides the virtual screen shows: the table the arranger fills with
// the slides lit at a time (or the one slide selected in a slide window),
// and the small interface through which the picture mixer asks for it.
// The arranger implements the collector and installs it; without one every
// table is empty and the screens stay black. Main thread only.

#include <array>
#include <cstdint>
#include <string>

namespace show {
class TDia;
}

namespace slides {

/// Up to 32 slides: 16 lanes with at most two slides each during dissolves.
struct TVisibleSlideTable {
    static constexpr int32_t Capacity = 32;

    int32_t Count = 0;
    std::array<uint32_t, Capacity> IDs{};
    /// Screen 0..7 of each slide (other values are shown nowhere).
    std::array<int32_t, Capacity> Screens{};
    /// 0..1000.
    std::array<int32_t, Capacity> Brightness{};
    /// The slide's source bitmap, empty when it has none.
    std::array<std::string, Capacity> FileNames;

    void Clear() { Count = 0; }
    /// Appends an entry; nothing when the table is full.
    void Add(uint32_t ID, int32_t Screen, int32_t Brightness, std::string FileName);
};

/// What the arranger answers the mixer.
class TSlideCollector {
public:
    virtual ~TSlideCollector() = default;
    /// The slides lit at T (ms) on the slide lanes; Large: only slides with a
    /// source bitmap, else only slides with a picture file.
    virtual void CollectVisibleSlides(TVisibleSlideTable& Table, int32_t T, bool Large) = 0;
    /// One entry at full brightness for a slide whose ID is not 0; else empty.
    virtual void CollectSingleSlide(TVisibleSlideTable& Table, const show::TDia* Dia) = 0;
};

/// Installs the collector the mixer asks (nullptr: none, every table empty).
/// The collector must outlive its installation. Main thread.
void SetSlideCollector(TSlideCollector* Collector);
TSlideCollector* SlideCollector();

} // namespace slides
