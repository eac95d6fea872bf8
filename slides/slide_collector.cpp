/*
 * Forwards the mixer's questions to the arranger, which fills its own VisibleSlideTable, then
 * copies that table to the caller. The one installed collector is kept in a file-level pointer
 * that starts null.
 */
#include "slides/slide_collector.h"

#include "arranger/arranger_model.h"

namespace slides {

namespace {
TSlideCollector* installedCollector = nullptr;
}

void TArrangerSlideCollector::CollectVisibleSlides(TVisibleSlideTable& Table, int32_t T,
                                                   bool Large) {
    m_arranger.CollectVisibleSlides(T, Large);
    // The caller receives a copy, so the arranger's next collect leaves this table unchanged.
    Table = m_arranger.VisibleSlideTable;
}

void TArrangerSlideCollector::CollectSingleSlide(TVisibleSlideTable& Table, const show::TDia* Dia) {
    m_arranger.CollectSingleSlide(Dia);
    Table = m_arranger.VisibleSlideTable;
}

void SetSlideCollector(TSlideCollector* Collector) {
    installedCollector = Collector;
}

TSlideCollector* SlideCollector() {
    return installedCollector;
}

} // namespace slides
