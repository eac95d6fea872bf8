/*
 * Marks-only strip over a plain TBasePanelModel, painted by the base panel's Paint.
 */
#include "arranger/ui/locator_panel.h"

namespace arranger {

TLocatorPanel::TLocatorPanel(QWidget* Parent)
    : TBasePanel(std::make_unique<TBasePanelModel>(), Parent) {}

void TLocatorPanel::PaintContent(QPainter& Painter) {
    Paint(Painter);
}

} // namespace arranger
