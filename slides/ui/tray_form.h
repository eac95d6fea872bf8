#pragma once
// TTrayForm: the slide tray window. Twelve rows of the slot grid, each with
// its tray letter and spin buttons, the status bar and the slide commands'
// pop-up menu, over TTrayWindowModel; the store's change notices redraw
// the cells. One instance (TrayForm), freed when closed. Main thread only.

#include "slides/tray_window_model.h"
#include "slides/ui/dia_grid.h"
#include "slides/ui/slide_cell.h"
#include "slides/ui/slide_window_parts.h"

#include "show/dias.h"

#include <QWidget>

#include <array>

class QLabel;

namespace show {
class TSnapAfterDrag;
}

namespace slides {

class TTrayForm : public TSlideToolWindow, private show::TDiaView, private TTrayWindowView {
public:
    /// Placed at the remembered place; row r shows tray r.
    explicit TTrayForm(TSlideWindowHost& Host, QWidget* Parent = nullptr);
    ~TTrayForm() override;

    TTrayWindowModel& Model() { return m_model; }
    TDiaGrid* TrayGrid() const { return m_grid; }
    TSlideStatusBar* StatusBar1() const { return m_status; }
    QMenu* TrayPopup() const { return m_menu.Menu; }
    QAction* MenuItem(const char* Name) const { return m_menu.Item(Name); }
    TSpinArrows* TraySpin(int Row) const { return m_traySpins[std::size_t(Row)]; }
    TSpinArrows* LeftSpin(int Row) const { return m_leftSpins[std::size_t(Row)]; }
    TSpinArrows* RightSpin(int Row) const { return m_rightSpins[std::size_t(Row)]; }
    QString TrayLabel(int Row) const;

    /// Redraws the place in every row that shows it.
    void RefreshSlot(int32_t Tray, int32_t Slot);
    /// Repaints every cell (picture files converted).
    void InvalidateGrid();
    /// Rows and columns of the grid (the window takes their size).
    void SetCells(int32_t Rows, int32_t Columns);
    /// The window layouts' placing: as many whole columns as fit in Width
    /// (at least the fewest the window shows), Rows rows, the place held
    /// so the window and one row stay on the desktop; shown.
    void SetPlacement(int32_t Left, int32_t Top, int32_t Width, int32_t Rows);
    /// The picture dialog for the current cell.
    void BildImport();
    /// Fills the pop-up menu's state for the current cell.
    void TrayPopupPopup();

protected:
    void rememberPlace() override;
    void resizeEvent(QResizeEvent* Event) override;
    void moveEvent(QMoveEvent* Event) override;
    void leaveEvent(QEvent* Event) override;

private:
    void DiaPlaceChanged(int32_t Tray, int32_t Slot) override;
    void RowChanged(int32_t Row) override;
    void CellChanged(int32_t Row, int32_t Column) override;
    void buildMenu();
    void showStatus(int Row, int Column);
    /// What the window needs beside the grid.
    QSize nonGridSize() const;
    /// The grid and its row panels laid out for Rows x Columns cells; the
    /// window keeps its size (SetCells gives it theirs).
    void layCells(int32_t Rows, int32_t Columns);
    /// The cells that fit the window's size, whole: the window takes
    /// their size.
    void snapToCells();

    TTrayWindowModel m_model;
    TDiaGrid* m_grid = nullptr;
    TSlideStatusBar* m_status = nullptr;
    TSlideMenu m_menu;
    std::array<QLabel*, TTrayWindowModel::RowCount> m_labels{};
    std::array<TSpinArrows*, TTrayWindowModel::RowCount> m_traySpins{};
    std::array<TSpinArrows*, TTrayWindowModel::RowCount> m_leftSpins{};
    std::array<TSpinArrows*, TTrayWindowModel::RowCount> m_rightSpins{};
    int32_t m_rows = TTrayWindowModel::RowCount;
    bool m_loading = true;
    bool m_sizing = false;
    show::TSnapAfterDrag* m_snapAfterDrag = nullptr;
};

/// The open tray window, nullptr while it is closed.
inline TTrayForm* TrayForm = nullptr;

} // namespace slides
