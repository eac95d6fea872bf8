#pragma once
// Where the picture mixer gets its scene: the arranger's table of the slides
// lit at a time (or of the one slide selected in a slide window), through a
// small interface the show program binds to its arranger. Without a
// collector every table is empty and the screens stay black. Main thread
// only.

#include "arranger/visible_slides.h"

#include <cstdint>

namespace arranger {
class TArrangerModel;
}
namespace show {
class TDia;
}

namespace slides {

/// Up to 32 slides (16 lanes, two each during dissolves): ID, screen,
/// brightness 0..1000 and source bitmap of each.
using TVisibleSlideTable = arranger::TVisibleSlideTable;

/// What the mixer asks of the arranger.
class TSlideCollector {
public:
    virtual ~TSlideCollector() = default;
    /// The slides lit at T (ms) on the slide lanes; Large: only slides with a
    /// source bitmap, else only slides with a picture file.
    virtual void CollectVisibleSlides(TVisibleSlideTable& Table, int32_t T, bool Large) = 0;
    /// One entry at full brightness for a slide whose ID is not 0; else empty.
    virtual void CollectSingleSlide(TVisibleSlideTable& Table, const show::TDia* Dia) = 0;
};

/// The arranger's answers: its CollectVisibleSlides and CollectSingleSlide,
/// and the table it fills.
class TArrangerSlideCollector : public TSlideCollector {
public:
    explicit TArrangerSlideCollector(arranger::TArrangerModel& Arranger) : m_arranger(Arranger) {}
    void CollectVisibleSlides(TVisibleSlideTable& Table, int32_t T, bool Large) override;
    void CollectSingleSlide(TVisibleSlideTable& Table, const show::TDia* Dia) override;
    arranger::TArrangerModel& Arranger() const { return m_arranger; }

private:
    arranger::TArrangerModel& m_arranger;
};

/// Installs the collector the mixer asks (nullptr: none, every table empty).
/// The collector must outlive its installation. Main thread.
void SetSlideCollector(TSlideCollector* Collector);
TSlideCollector* SlideCollector();

} // namespace slides
