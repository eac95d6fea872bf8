#pragma once
// What the marker panel and envelope tests share: a view that records what
// the model asks of its window, and a geometry in which a value's column is
// easy to tell.

#include "engine/mm_marker_panel_model.h"

#include <string>
#include <vector>

namespace engine::testing {

/// Records the model's requests.
class RecordingView : public TMMMarkerPanelView {
public:
    void Invalidate() override { ++invalidates; }
    void RepaintNow() override { ++repaints; }
    void MarksMoved() override { ++marksMoved; }
    void CursorChanged(int32_t Cursor) override { cursor = Cursor; }
    void HintChanged(const std::string& Hint, bool ShowHint) override {
        hint = Hint;
        showHint = ShowHint;
    }
    void CancelHint() override { ++hintsCancelled; }
    void MovePointerX(int32_t X) override { pointerMoves.push_back(X); }

    int invalidates = 0;
    int repaints = 0;
    int marksMoved = 0;
    int32_t cursor = -1;
    std::string hint;
    bool showHint = false;
    int hintsCancelled = 0;
    std::vector<int32_t> pointerMoves;
};

/// A panel of 1003 pixels with a one-pixel bevel over 0..1000: value v sits
/// in column v + 1 and the inner columns are 1..1001. The height is the same
/// on the Y axis, where value v sits in row 1001 - v.
inline void useUnitGeometry(TMMMarkerPanelModel& model) {
    model.SetBevelExtent(1);
    model.SetBounds(1003, 1003);
    model.SetRange(0, 1000, 0, 1000, 500);
    model.SetDisplayRange(0, 1000, 0, 1000);
}

inline int32_t col(int32_t value) {
    return value + 1;
}
inline int32_t row(int32_t value) {
    return 1001 - value;
}

} // namespace engine::testing
