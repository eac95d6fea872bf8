#pragma once
// TLocatorPanel: a strip that only shows and drags the marks, with a grip on
// the locator when DrawGriff is on (the arranger's marker strip, its thin
// locator strip and the filler below the lanes). Main thread only.

#include "arranger/ui/base_panel.h"

namespace arranger {

class TLocatorPanel : public TBasePanel {
public:
    explicit TLocatorPanel(QWidget* Parent = nullptr);

protected:
    /// The background and bevel; no grid.
    void PaintContent(QPainter& Painter) override;
};

} // namespace arranger
