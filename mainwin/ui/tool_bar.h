#pragma once
// TToolBar: the main window's tool bar ("ToolPanel") with its five panels
// side by side from the left (buttons, transport, level display, spectrum,
// marker comment). The row's rules are TToolBarPanels and TToolPanelDrag
// (mainwin/tool_panels.h): a panel shown from the Window menu comes after
// its predecessor, and a panel dragged sideways with the left button (on
// the panel itself, not on one of its controls) lands where it is
// released. While it is dragged a frame of its size follows the pointer,
// held to the tool bar, on an overlay that inverts what lies below it.
// Every panel keeps the width it asks for; the comment panel takes what
// the others leave of the bar (at least CommentsMinWidth). A bar too
// narrow for them all (a small screen, a larger font) takes them in rows
// (WrapPanels), and grows by a row's height for each. Main thread.

#include "mainwin/tool_panels.h"

#include <QWidget>

#include <array>
#include <optional>

namespace mainwin {

class TToolBar : public QWidget {
public:
    static constexpr int32_t CommentsMinWidth = 120;

    explicit TToolBar(QWidget* Parent = nullptr);

    /// The five panels in menu order (TToolPanel); they become the bar's
    /// children and are placed from now on.
    void SetPanels(const std::array<QWidget*, ToolPanelCount>& Panels);
    QWidget& Panel(TToolPanel Panel) const { return *m_panels[size_t(Panel)]; }
    bool PanelVisible(TToolPanel Panel) const;
    /// Hides a panel, or shows it after its predecessor.
    void SetPanelVisible(TToolPanel Panel, bool Visible);
    /// The row: order and places.
    const TToolBarPanels& Row() const { return *m_row; }
    const TToolPanelDrag& Drag() const { return m_drag; }
    /// The frame the overlay shows now (tool bar coordinates); empty when
    /// no panel is dragged.
    QRect DragFrame() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return QSize(0, sizeHint().height()); }

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    void hideEvent(QHideEvent* Event) override;

private:
    class TFrameOverlay;

    std::optional<TToolPanel> panelOf(QObject* Watched) const;
    /// The comment panel takes what the others leave; every panel goes to
    /// its place in the row.
    void place();
    /// The height of one row of panels: the tallest panel's.
    int rowHeight() const;
    /// A left edge on the row at Y as one of the single row the order is.
    int32_t rowLeftToRow(int32_t Left, int32_t Y) const;

    std::array<QWidget*, ToolPanelCount> m_panels{};
    std::optional<TToolBarPanels> m_row;
    TToolPanelDrag m_drag;
    TFrameOverlay* m_overlay = nullptr;
};

} // namespace mainwin
