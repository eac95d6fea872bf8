// Where the marks of a marker panel are drawn and what they look like.
#include "engine/mm_marker_panel_model.h"

#include <algorithm>

namespace engine {

namespace {

// Rows of the grip shapes, counted from the top inner edge.
constexpr int32_t kLocatorGripTop = 5;
// Row widths of the locator grip, from the row kLocatorGripTop down; each row is centred on the
// locator column.
constexpr int32_t kLocatorWidths[] = {9, 7, 5, 3};
// Row widths of the A/B flag triangle, widest in the middle row.
constexpr int32_t kFlagWidths[] = {1, 2, 3, 4, 3, 2, 1};
// The mark line starts this many rows below the inner top, under the grip or tab.
constexpr int32_t kLineBelowGrip = 9;

// Collects rectangles clipped to the panel's inner area and appends only those that keep some
// area. Every shape part of a mark is built through it.
class ShapeBuilder {
public:
    ShapeBuilder(const TRect& clip, std::vector<TRect>& out) : m_clip(clip), m_out(out) {}

    void add(int32_t left, int32_t top, int32_t right, int32_t bottom) {
        // Clips to m_clip; a rectangle wholly outside ends up with Left >= Right or Top >= Bottom.
        const TRect r{std::max(left, m_clip.Left), std::max(top, m_clip.Top),
                      std::min(right, m_clip.Right), std::min(bottom, m_clip.Bottom)};
        if (r.Left < r.Right && r.Top < r.Bottom)
            m_out.push_back(r);
    }
    void pixel(int32_t x, int32_t y) { add(x, y, x + 1, y + 1); }
    // A one-pixel-wide line from top down to the bottom of the clip area.
    void line(int32_t x, int32_t top) { add(x, top, x + 1, m_clip.Bottom); }
    /// The tab of the help locator and list markers: 7 x 5 pixels from row
    /// top, narrowing to 5 and 3 pixels below.
    void tab(int32_t x, int32_t top) {
        // Rows top..top+4 are 7 pixels wide (x-3..x+3), then one row of 5 and one row of 3.
        add(x - 3, top, x + 4, top + 5);
        add(x - 2, top + 5, x + 3, top + 6);
        add(x - 1, top + 6, x + 2, top + 7);
    }
    /// Every Step-th pixel of column x from top down.
    void dots(int32_t x, int32_t top, int32_t step) {
        // Step 3 lights every third row; the help locator uses step 2.
        for (int32_t y = top; y < m_clip.Bottom; y += step)
            pixel(x, y);
    }

private:
    TRect m_clip;
    std::vector<TRect>& m_out;
};

} // namespace

int32_t TMMMarkerPanelModel::shownColumn(int32_t X) const {
    // Columns inside the bevel only. With width 100 and extent 2 that is 2..97; anything else
    // gives -1.
    return X >= m_extent && X <= m_width - m_extent - 1 ? X : -1;
}

void TMMMarkerPanelModel::expectedColumns(int32_t& Help, int32_t& Locator, int32_t& A,
                                          int32_t& B) const {
    // A help locator or locator with a negative value is unset and gets no column.
    Help = m_useHelpLocator && m_helpLocator >= 0 ? shownColumn(ValueToX(m_helpLocator)) : -1;
    Locator = m_useLocator && m_locator >= 0 ? shownColumn(ValueToX(m_locator)) : -1;
    A = B = -1;
    if (!m_useMarkers)
        return;
    const int32_t xa = ValueToX(m_markerA);
    const int32_t xb = ValueToX(m_markerB);
    // The two markers never share a column.
    const bool both = m_markerA >= 0 && m_markerB >= 0;
    // When both markers are set they are kept at least two columns apart. If both map to column
    // 50, A goes to 49 and B to 51.
    if (m_markerA >= 0)
        A = shownColumn(both ? std::min(xa, xb - 1) : xa);
    if (m_markerB >= 0)
        B = shownColumn(both ? std::max(xa + 1, xb) : xb);
}

void TMMMarkerPanelModel::marksMaybeMoved() {
    int32_t help, locator, a, b;
    expectedColumns(help, locator, a, b);
    // The view is asked to redraw marks only when a column differs from what the last DrawMarks
    // stored.
    if (help != m_drawnHelpLocatorX || locator != m_drawnLocatorX || a != m_drawnMarkerAX ||
        b != m_drawnMarkerBX)
        m_view->MarksMoved();
}

std::vector<TMarkDrawing> TMMMarkerPanelModel::DrawMarks() {
    std::vector<TMarkDrawing> marks;
    const int32_t e = m_extent;
    const TRect inner{e, e, m_width - e, m_height - e};

    if (m_markerList && m_markerList->Count() > 0) {
        const int32_t count = m_markerList->Count();
        // The max with INT32_MIN + 1 stops the subtraction of 1 from overflowing. The loop also
        // starts two entries before the index found, but never below 0.
        const int32_t first =
            std::max(m_markerList->FindIndex(std::max(m_dispMinX, INT32_MIN + 1) - 1) - 2, 0);
        const int32_t last = std::min(m_markerList->FindIndex(m_dispMaxX), count - 1);
        for (int32_t i = first; i <= last; ++i) {
            const TMMMarker& marker = m_markerList->Markers(i);
            // Hidden markers are skipped, even though they lie in the visited index range.
            if (!marker.Visible)
                continue;
            // Markers whose column falls on the bevel or outside the panel are dropped.
            const int32_t x = shownColumn(ValueToX(marker.Offset));
            if (x < 0)
                continue;
            TMarkDrawing mark{TMarkDrawing::mkListMarker, x, marker.Color, false, {}, {}};
            ShapeBuilder shape(inner, mark.Shape);
            // Without grips a list marker is only a dotted line down the whole inner height.
            if (!m_drawGriff) {
                shape.dots(x, e, 3);
            } else {
                // With grips the list marker has a tab from two rows below the inner top, a solid
                // line from row 9, and a glyph drawn inside the tab.
                shape.tab(x, e + 2);
                shape.line(x, e + kLineBelowGrip);
                ShapeBuilder glyph(inner, mark.Glyph);
                // The glyph begins with a 3-pixel bar across the tab.
                glyph.add(x - 1, e + 3, x + 2, e + 4);
                const int32_t partner = m_markerList->PartnerIndex(i);
                // No partner: a 3-row stem under the bar. Otherwise a 2-row stroke on the left or
                // right side shows which end of the region this is.
                if (partner < 0)
                    glyph.add(x, e + 4, x + 1, e + 7);
                else if (partner > i)
                    glyph.add(x - 1, e + 4, x, e + 6); // a region starts here
                else
                    glyph.add(x + 1, e + 4, x + 2, e + 6); // a region ends here
            }
            marks.push_back(std::move(mark));
        }
    }

    // The columns are stored as drawn, so marksMaybeMoved compares later states with this picture.
    int32_t help, locator, a, b;
    expectedColumns(help, locator, a, b);
    m_drawnHelpLocatorX = help;
    m_drawnLocatorX = locator;
    m_drawnMarkerAX = a;
    m_drawnMarkerBX = b;

    // A plain mark is one line over the full inner height.
    const auto plain = [&](TMarkDrawing::TKind kind, int32_t x, TColor color, bool xorMode) {
        TMarkDrawing mark{kind, x, color, xorMode, {}, {}};
        ShapeBuilder(inner, mark.Shape).line(x, e);
        return mark;
    };
    // A flag mark has a line from one row down and a triangle at its top. Direction 1 puts the
    // triangle right of the line (marker A) and -1 puts it left (marker B), so the flags point
    // away from each other.
    const auto flag = [&](TMarkDrawing::TKind kind, int32_t x, TColor color, int32_t direction) {
        TMarkDrawing mark{kind, x, color, !m_drawSolid, {}, {}};
        ShapeBuilder shape(inner, mark.Shape);
        // Any mark not drawn solid is drawn by exclusive-or.
        shape.line(x, e + 1);
        for (int32_t row = 0; row < int32_t(std::size(kFlagWidths)); ++row) {
            const int32_t w = kFlagWidths[row];
            if (direction > 0)
                shape.add(x + 1, e + 2 + row, x + 1 + w, e + 3 + row);
            else
                shape.add(x - w, e + 2 + row, x, e + 3 + row);
        }
        return mark;
    };

    if (a >= 0)
        marks.push_back(m_drawGriff
                            ? flag(TMarkDrawing::mkMarkerA, a, MarkerAColor(), 1)
                            : plain(TMarkDrawing::mkMarkerA, a, MarkerAColor(), !m_drawSolid));
    if (b >= 0)
        marks.push_back(m_drawGriff
                            ? flag(TMarkDrawing::mkMarkerB, b, MarkerBColor(), -1)
                            : plain(TMarkDrawing::mkMarkerB, b, MarkerBColor(), !m_drawSolid));
    if (locator >= 0) {
        // The locator is drawn by exclusive-or unless solid drawing is set.
        TMarkDrawing mark{TMarkDrawing::mkLocator, locator, LocatorColor(), !m_drawSolid, {}, {}};
        ShapeBuilder shape(inner, mark.Shape);
        if (!m_drawGriff) {
            shape.line(locator, e);
        } else {
            for (int32_t row = 0; row < int32_t(std::size(kLocatorWidths)); ++row) {
                // The halves 4, 3, 2 and 1 give rows of 9, 7, 5 and 3 pixels centred on the
                // locator.
                const int32_t half = kLocatorWidths[row] / 2;
                shape.add(locator - half, e + kLocatorGripTop + row, locator + half + 1,
                          e + kLocatorGripTop + row + 1);
            }
            shape.line(locator, e + kLineBelowGrip);
        }
        marks.push_back(std::move(mark));
    }
    if (help >= 0) {
        // Always by exclusive-or, its line dotted so the picture shows through.
        TMarkDrawing mark{TMarkDrawing::mkHelpLocator, help, m_colors[ciHelpLocator], true, {}, {}};
        ShapeBuilder shape(inner, mark.Shape);
        if (!m_drawGriff) {
            // Without grips the help locator is a line of every second pixel from the inner top;
            // with grips a tab sits above the same dotted line.
            shape.dots(help, e, 2);
        } else {
            shape.tab(help, e + 2);
            shape.dots(help, e + kLineBelowGrip, 2);
        }
        marks.push_back(std::move(mark));
    }
    return marks;
}

} // namespace engine
