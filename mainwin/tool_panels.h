#pragma once
// The main window's tool bar: five panels side by side from the left
// (buttons, transport, level, spectrum, comment), each shown or hidden from
// the Window menu and dragged sideways with the left button to change their
// order. The panels align to the left, so a panel's requested left edge
// decides its place in the row and the row is then packed from 0.
//
// The drag is a plain state machine fed with the panel's mouse messages:
// the pointer is held to the tool bar while it drags, a frame of the
// panel's size follows it sideways (the window draws it as an overlay) and
// the release moves the panel. Main thread.

#include "engine/mm_mouse.h"
#include "engine/mm_rect.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace mainwin {

/// The tool panels in the order in which the Window menu places a shown one.
enum class TToolPanel : uint8_t { Speed, AudioControl, Display, Spectrum, Comments };
inline constexpr int32_t ToolPanelCount = 5;

struct TToolPanelState {
    int32_t Left = 0;
    int32_t Width = 0;
    bool Visible = true;
    bool operator==(const TToolPanelState&) const = default;
};

class TToolBarPanels {
public:
    /// Every panel shown, in menu order, packed from 0.
    explicit TToolBarPanels(const std::array<int32_t, ToolPanelCount>& Widths);

    const TToolPanelState& Panel(TToolPanel Panel) const { return m_panels[index(Panel)]; }
    /// The shown panels from left to right.
    std::vector<TToolPanel> Order() const;

    /// Hides a panel, or shows it right after the nearest shown panel
    /// before it in menu order (the buttons' panel at the far left).
    void SetVisible(TToolPanel Panel, bool Visible);
    /// Asks for a new left edge (tool bar coordinates); the row takes it
    /// in left-edge order, the moved panel before one at the same edge.
    void MoveTo(TToolPanel Panel, int32_t Left);
    /// A panel's new width (negative: 0); the panels after it move along.
    void SetWidth(TToolPanel Panel, int32_t Width);

private:
    static size_t index(TToolPanel p) { return static_cast<size_t>(p); }
    void arrange(TToolPanel Moved);

    std::array<TToolPanelState, ToolPanelCount> m_panels{};
};

/// Where a shown panel stands on a tool bar of a given width.
struct TPanelPlace {
    int32_t Row = 0; ///< 0: the top row
    int32_t Left = 0;
    int32_t Width = 0;
    bool operator==(const TPanelPlace&) const = default;
};
using TPanelPlaces = std::array<std::optional<TPanelPlace>, ToolPanelCount>;

/// The shown panels of Panels placed on a bar BarWidth wide: in their
/// order, packed from the left; a panel that would reach past the bar's
/// right edge begins the next row (the first of a row stays there however
/// wide it is), so that no panel is cut off or left out on a narrow bar (a
/// small screen, a larger font). The comment panel takes the rest of its
/// row, at least CommentsMin, else a row of its own. A bar wide enough for
/// them all has one row, the panels at their places of the order; a
/// BarWidth of 0 or less is taken as wide enough.
TPanelPlaces WrapPanels(const TToolBarPanels& Panels, int32_t BarWidth, int32_t CommentsMin);
/// The rows the places take (at least 1).
int32_t RowsOf(const TPanelPlaces& Places);
/// A left edge on row Row of Places (a panel dropped on a wrapped bar) as
/// a left edge of the single row the order is: counted from where that
/// row's first panel stands in it. A row past the last counts as the last.
int32_t OrderLeft(const TToolBarPanels& Panels, const TPanelPlaces& Places, int32_t Row, int32_t Left);

/// Dragging a tool panel with the left button. Coordinates of the mouse
/// messages are the panel's own; the frame and the result are the tool
/// bar's.
class TToolPanelDrag {
public:
    /// Where the panel and the tool bar are when the button goes down.
    struct TGeometry {
        TToolPanel Panel = TToolPanel::Speed;
        engine::TRect PanelRect; ///< in tool bar coordinates
        int32_t BarWidth = 0;
        int32_t BarHeight = 0;
    };

    bool Dragging() const { return m_dragging; }
    TToolPanel Panel() const { return m_geometry.Panel; }
    /// The frame to show while dragging (tool bar coordinates).
    engine::TRect Frame() const;
    /// The pointer held to the tool bar (tool bar coordinates).
    engine::TPoint Pointer() const { return m_pointer; }

    /// The left button starts a drag (other buttons and double clicks do not).
    void MouseDown(engine::TMouseButton Button, engine::TShiftState Shift, int32_t X, int32_t Y,
                   const TGeometry& Geometry);
    void MouseMove(engine::TShiftState Shift, int32_t X, int32_t Y);
    /// Ends a drag: the panel's new left edge, the release point less the
    /// grab offset less 1 (tool bar coordinates). None without a drag.
    std::optional<int32_t> MouseUp(engine::TMouseButton Button, engine::TShiftState Shift,
                                   int32_t X, int32_t Y);
    /// Drops a drag without moving the panel (focus lost, window hidden).
    void Cancel() { m_dragging = false; }

private:
    void follow(int32_t X, int32_t Y);

    bool m_dragging = false;
    TGeometry m_geometry;
    engine::TPoint m_grab;    ///< where the panel was taken, panel coordinates
    engine::TPoint m_pointer; ///< tool bar coordinates, held to the bar
};

} // namespace mainwin
