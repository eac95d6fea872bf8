#pragma once
// The arranger window as the benchmarks show it: offscreen, with all 28
// lanes in view at 1920 pixels wide.

#include "arranger/ui/arranger_form.h"
#include "arranger/ui/lane_panel.h"

#include <QApplication>

namespace benchsupport {

/// Lanes 1920 pixels wide, every one of them shown.
inline constexpr int32_t ArrangerLaneWidth = 1920;

/// Places Form so that its lane panel is ArrangerLaneWidth wide and every
/// lane shows; false when the screen it was given is too small for that.
inline bool ShowAllLanes(arranger::TArrangerForm& Form) {
    Form.SetScreenSize(QSize(4000, 1600));
    Form.PlaceWindow(0, 0, 2500, arranger::LaneCount);
    QApplication::processEvents();
    // The columns beside the lanes and the frame's side edges take what is
    // left of the window's width: it is placed by its frame.
    const int32_t beside = Form.frameGeometry().width() - Form.ArrangerPanel().width();
    Form.PlaceWindow(0, 0, ArrangerLaneWidth + beside, arranger::LaneCount);
    QApplication::processEvents();
    return Form.ArrangerPanel().width() == ArrangerLaneWidth && Form.Lane(27).isVisible();
}

} // namespace benchsupport
