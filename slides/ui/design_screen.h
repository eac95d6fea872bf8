#pragma once
// TDesignScreen: the screen designer dialog. The black board on which the
// shown screens are dragged, the screen choice, the pop-up menu that shows
// and hides screens and adjusts or resets them, over TScreenDesignerModel;
// OK writes the screens and the board into the settings and sizes an open
// virtual screen, any other close changes nothing. Main thread only.

#include "slides/screen_designer_model.h"

#include <QDialog>
#include <QFrame>

class QComboBox;
class QLabel;
class QMenu;
class QPushButton;

namespace slides {

class TDesignScreen;

/// The board: paints the model's screens, hands the mouse to it.
class TDesignBoard : public QFrame {
public:
    TDesignBoard(TDesignScreen& Owner, TScreenDesignerModel& Model);

protected:
    void paintEvent(QPaintEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;

private:
    TDesignScreen& m_owner;
    TScreenDesignerModel& m_model;
};

class TDesignScreen : public QDialog {
public:
    explicit TDesignScreen(QWidget* Parent = nullptr);

    TScreenDesignerModel& Model() { return m_model; }
    TDesignBoard* DPanel() const { return m_board; }
    QComboBox* ComboSel() const { return m_combo; }
    QMenu* DesignPopup() const { return m_popup; }
    QPushButton* BtnOk() const { return m_ok; }
    QString StatusText(int Panel) const;

    /// The board takes exactly Width x Height (the dialog follows).
    void SetBoardSize(int Width, int Height);
    void BtnOkClick();
    /// The pop-up's checks follow the shown screens.
    void DesignPopupPopup();
    /// The model changed: repaint and status.
    void Changed();

private:
    void sizeToArea();

    TScreenDesignerModel m_model;
    TDesignBoard* m_board = nullptr;
    QComboBox* m_combo = nullptr;
    QMenu* m_popup = nullptr;
    QPushButton* m_ok = nullptr;
    QLabel* m_position = nullptr;
    QLabel* m_size = nullptr;
};

} // namespace slides
