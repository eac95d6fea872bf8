#pragma once
// TTrayTitleForm: the title editor window. Tabs for the light table ("X")
// and the trays "A" to "P" over a table of place, title (edited in place),
// fixed flag and source bitmap with its "..." button, over
// TTitleEditorModel; the store's change notices redraw the rows. One
// instance (TrayTitleForm), freed when closed. Main thread only.

#include "slides/title_editor_model.h"

#include "show/dias.h"

#include <QWidget>

class QLabel;
class QTabBar;
class QTableView;
class QToolButton;

namespace slides {

class TTitleTableModel;

class TTrayTitleForm : public QWidget, private show::TDiaView {
public:
    /// At TitleEditorRect, showing TitleEditorTab.
    explicit TTrayTitleForm(TSlideWindowHost& Host, QWidget* Parent = nullptr);
    ~TTrayTitleForm() override;

    TTitleEditorModel& Model() { return m_model; }
    QTabBar* TitleTab() const { return m_tabs; }
    QTableView* TitleGrid() const { return m_grid; }
    QToolButton* BtnXBitmap() const { return m_button; }
    QString StatusText() const;

    /// Redraws the place's row when its tab is shown.
    void RefreshSlot(int32_t Tray, int32_t Slot);

protected:
    void keyPressEvent(QKeyEvent* Event) override;
    void changeEvent(QEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    void moveEvent(QMoveEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void DiaPlaceChanged(int32_t Tray, int32_t Slot) override;
    void placeButton();
    void chooseSourceFile();
    void rememberRect();

    TSlideWindowHost& m_host;
    TTitleEditorModel m_model;
    TTitleTableModel* m_table = nullptr;
    QTabBar* m_tabs = nullptr;
    QTableView* m_grid = nullptr;
    QToolButton* m_button = nullptr;
    QLabel* m_status = nullptr;
    bool m_loading = true;
};

/// The open title editor, nullptr while it is closed.
inline TTrayTitleForm* TrayTitleForm = nullptr;

} // namespace slides
