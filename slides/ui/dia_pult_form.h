#pragma once
// TDiaPultForm: the light table window. The 4000 places as a scrolling
// grid of whole cells, the slide commands' pop-up menu with the screen
// sub-menus, the arrow keys, over TLightTableModel; the store's change
// notices redraw the cells, and the status texts go to the tray window's
// status bar while it is open. One instance (DiaPultForm), freed when
// closed. Main thread only.

#include "slides/light_table_model.h"
#include "slides/ui/dia_grid.h"
#include "slides/ui/slide_cell.h"
#include "slides/ui/slide_window_parts.h"

#include "show/dias.h"

#include <QWidget>

class QScrollBar;

namespace show {
class TSnapAfterDrag;
}

namespace slides {

class TDiaPultForm : public TSlideToolWindow, private show::TDiaView {
public:
    /// Placed at LightTableRect (12 x 12 cells when it is empty).
    explicit TDiaPultForm(TSlideWindowHost& Host, QWidget* Parent = nullptr);
    ~TDiaPultForm() override;

    TLightTableModel& Model() { return m_model; }
    TDiaGrid* PultGrid() const { return m_grid; }
    QScrollBar* ScrollBar() const { return m_scroll; }
    QMenu* PultPopup() const { return m_menu.Menu; }
    QAction* MenuItem(const char* Name) const { return m_menu.Item(Name); }

    void RefreshPlace(int32_t Place);
    void RefreshAll();
    /// Shows VisibleRows x Columns cells; the grid scrolls to the top when
    /// its shape changed.
    void SetCells(int32_t VisibleRows, int32_t Columns);
    void BildImport();
    void PultPopupPopup();
    /// The frame this window system puts round the client area.
    static TFrameMetrics FrameMetrics();

protected:
    void rememberPlace() override;
    void resizeEvent(QResizeEvent* Event) override;
    void moveEvent(QMoveEvent* Event) override;

private:
    void DiaPlaceChanged(int32_t Tray, int32_t Slot) override;
    void buildMenu();
    void showStatus(int Row, int Column);
    void showPlace(int32_t Place);
    /// The grid and scroll bar laid out for VisibleRows x Columns cells;
    /// the window keeps its size (SetCells gives it theirs).
    void layCells(int32_t VisibleRows, int32_t Columns);

    TLightTableModel m_model;
    TDiaGrid* m_grid = nullptr;
    QScrollBar* m_scroll = nullptr;
    TSlideMenu m_menu;
    QMenu* m_assignScreen = nullptr;
    QMenu* m_assignSelected = nullptr;
    int32_t m_visibleRows = 12;
    bool m_loading = true;
    bool m_sizing = false;
    show::TSnapAfterDrag* m_snapAfterDrag = nullptr;
};

/// The open light table window, nullptr while it is closed.
inline TDiaPultForm* DiaPultForm = nullptr;

} // namespace slides
