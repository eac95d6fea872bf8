/*
 * Keeps each tool panel's left edge, width and shown flag, and turns them into a left-to-right
 * order and, for a bar of a given width, into wrapped rows. Showing, hiding or moving a panel
 * first sets a requested left edge; arrange then sorts the shown panels by it and packs them from
 * 0, so the shown panels' lefts end up contiguous. SetWidth packs in the existing order instead.
 * WrapPanels, RowsOf and OrderLeft work on that packed state: they place panels on rows and map a
 * drop on a wrapped row back to a left edge of the single row. TToolPanelDrag follows a
 * left-button drag in tool bar coordinates and yields the left edge that MoveTo takes.
 */
#include "mainwin/tool_panels.h"

#include <algorithm>

namespace mainwin {

// Widths are clamped to 0 and laid end to end in menu order; widths 40, 60, 0, 80, 50 give lefts
// 0, 40, 100, 100, 180.
TToolBarPanels::TToolBarPanels(const std::array<int32_t, ToolPanelCount>& widths) {
    int32_t left = 0;
    for (int32_t i = 0; i < ToolPanelCount; ++i) {
        m_panels[i] = TToolPanelState{left, std::max(widths[i], 0), true};
        left += m_panels[i].Width;
    }
}

std::vector<TToolPanel> TToolBarPanels::Order() const {
    std::vector<TToolPanel> order;
    for (int32_t i = 0; i < ToolPanelCount; ++i)
        if (m_panels[i].Visible)
            order.push_back(static_cast<TToolPanel>(i));
    // The stable sort keeps menu order among panels with equal lefts, such as a zero-width panel
    // and the one after it.
    std::stable_sort(order.begin(), order.end(),
                     [this](TToolPanel a, TToolPanel b) { return Panel(a).Left < Panel(b).Left; });
    return order;
}

void TToolBarPanels::SetVisible(TToolPanel panel, bool visible) {
    TToolPanelState& p = m_panels[index(panel)];
    if (p.Visible == visible)
        return;
    p.Visible = visible;
    // Hiding only repacks the others; the hidden panel keeps its old Left, which showing it again
    // overwrites below.
    if (!visible) {
        arrange(panel);
        return;
    }
    // One pixel short of the predecessor's right edge: the row then takes
    // it after the predecessor and before whatever followed that.
    p.Left = 0;
    // Walks menu order backwards from the panel. With no shown predecessor, Left stays 0 and the
    // panel goes first, since arrange puts the moved panel before one already at 0. A predecessor
    // at 40 with width 60 gives 99, which sorts after 40 and before the panel at 100.
    for (size_t i = index(panel); i-- > 0;)
        if (m_panels[i].Visible) {
            p.Left = m_panels[i].Left + m_panels[i].Width - 1;
            break;
        }
    arrange(panel);
}

void TToolBarPanels::MoveTo(TToolPanel panel, int32_t left) {
    // Any left is accepted, even a negative one or one past the row's end; arrange only uses it to
    // find the place in the order.
    m_panels[index(panel)].Left = left;
    arrange(panel);
}

void TToolBarPanels::SetWidth(TToolPanel panel, int32_t width) {
    m_panels[index(panel)].Width = std::max(width, 0);
    // The row keeps its order; only the lefts after the panel change.
    int32_t left = 0;
    for (TToolPanel p : Order()) {
        m_panels[index(p)].Left = left;
        left += m_panels[index(p)].Width;
    }
}

void TToolBarPanels::arrange(TToolPanel moved) {
    std::vector<TToolPanel> order = Order();
    // The moved panel goes before another one at the same left edge.
    std::stable_sort(order.begin(), order.end(), [&](TToolPanel a, TToolPanel b) {
        const int32_t la = Panel(a).Left, lb = Panel(b).Left;
        return la < lb || (la == lb && a == moved && b != moved);
    });
    int32_t left = 0;
    for (TToolPanel p : order) {
        m_panels[index(p)].Left = left;
        left += m_panels[index(p)].Width;
    }
}

TPanelPlaces WrapPanels(const TToolBarPanels& Panels, int32_t BarWidth, int32_t CommentsMin) {
    TPanelPlaces places{};
    // left and bar are 64-bit, so left + least cannot overflow; a BarWidth of 0 or less becomes an
    // effectively unlimited INT32_MAX.
    const int64_t bar = BarWidth > 0 ? BarWidth : INT32_MAX;
    int32_t row = 0;
    int64_t left = 0;
    for (const TToolPanel p : Panels.Order()) {
        const bool comments = p == TToolPanel::Comments;
        const int64_t least = comments ? std::max(CommentsMin, 0) : Panels.Panel(p).Width;
        // A row wraps only when something already stands on it, so an over-wide first panel stays.
        // On a bar of 300 with widths 120, 120, 100, the third would end at 340 and starts row 1
        // at 0.
        if (left > 0 && left + least > bar) {
            ++row;
            left = 0;
        }
        // The comment panel ignores its own Width and stretches to the bar's edge, at least
        // CommentsMin; bar 300, left 240, minimum 50 gives 60. On an unlimited bar it is just
        // CommentsMin.
        const int64_t width = comments && BarWidth > 0 ? std::max(least, bar - left) : least;
        // Only shown panels get a place; hidden ones stay nullopt.
        places[static_cast<size_t>(p)] = TPanelPlace{row, int32_t(left), int32_t(width)};
        left += width;
    }
    return places;
}

int32_t RowsOf(const TPanelPlaces& Places) {
    // Starting at 1 makes an empty set of places count as one row.
    int32_t rows = 1;
    for (const std::optional<TPanelPlace>& place : Places)
        if (place)
            rows = std::max(rows, place->Row + 1);
    return rows;
}

int32_t OrderLeft(const TToolBarPanels& Panels, const TPanelPlaces& Places, int32_t Row, int32_t Left) {
    // The row is clamped, and that row's first panel is the one at place Left 0. Its left in the
    // packed order is added to Left: if row 1 starts with a panel at 240, a drop at 30 gives 270.
    // With no such panel, Left is returned as given.
    const int32_t row = std::clamp(Row, 0, RowsOf(Places) - 1);
    std::optional<int32_t> start;
    for (size_t i = 0; i < Places.size(); ++i)
        if (Places[i] && Places[i]->Row == row && Places[i]->Left == 0)
            start = Panels.Panel(TToolPanel(i)).Left;
    return start ? *start + Left : Left;
}

engine::TRect TToolPanelDrag::Frame() const {
    const engine::TRect& r = m_geometry.PanelRect;
    // The frame keeps the panel's top, bottom and width; its left is the pointer less the grab
    // offset.
    const int32_t left = m_pointer.X - m_grab.X;
    return engine::TRect{left, r.Top, left + r.Width(), r.Bottom};
}

void TToolPanelDrag::MouseDown(engine::TMouseButton button, engine::TShiftState shift, int32_t x,
                               int32_t y, const TGeometry& geometry) {
    // A second press during a drag is ignored, so the geometry and grab of the first press stay.
    if (button != engine::TMouseButton::mbLeft || (shift & engine::ssDouble) || m_dragging)
        return;
    m_geometry = geometry;
    m_grab = engine::TPoint{x, y};
    m_dragging = true;
    // Following at once makes Pointer and Frame valid before the first move.
    follow(x, y);
}

void TToolPanelDrag::MouseMove(engine::TShiftState, int32_t x, int32_t y) {
    if (m_dragging)
        follow(x, y);
}

std::optional<int32_t> TToolPanelDrag::MouseUp(engine::TMouseButton button, engine::TShiftState,
                                               int32_t x, int32_t y) {
    if (!m_dragging || button != engine::TMouseButton::mbLeft)
        return std::nullopt;
    follow(x, y);
    m_dragging = false;
    // The final frame left less one: an unmoved panel at 100 yields 99, which sorts just before
    // its old place, so it keeps its position.
    return m_pointer.X - m_grab.X - 1;
}

void TToolPanelDrag::follow(int32_t x, int32_t y) {
    // The pointer cannot leave the tool bar while a panel is dragged.
    const int64_t barX = int64_t(m_geometry.PanelRect.Left) + x;
    const int64_t barY = int64_t(m_geometry.PanelRect.Top) + y;
    m_pointer.X =
        static_cast<int32_t>(std::clamp<int64_t>(barX, 0, std::max(m_geometry.BarWidth - 1, 0)));
    m_pointer.Y =
        static_cast<int32_t>(std::clamp<int64_t>(barY, 0, std::max(m_geometry.BarHeight - 1, 0)));
}

} // namespace mainwin
