/*
 * Builds the screen designer dialog around a TScreenDesignerModel: a board that draws the screens
 * and their labels and passes mouse presses, moves and releases to the model, a combo box choosing
 * the selected screen, an OK button, two status labels and a pop-up menu that shows or hides
 * screens and adjusts or resets them. Each change ends in Changed, which refreshes the status
 * labels and the combo from the model and repaints the board.
 */
#include "slides/ui/design_screen.h"

#include "slides/ui/virtual_screen.h"

#include "show/language_texts.h"

#include "engine/mm_color.h"
#include "engine/ui/popup_service.h"
#include "engine/ui/press_watch.h"
#include "engine/ui/qt_color.h"

#include "platform/text_encoding.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace slides {

namespace {

// Model labels are Windows-1252 and are converted to UTF-8 for Qt.
QString label(const TScreenDesignerModel& Model, int N) {
    return QString::fromStdString(platform::cp1252ToUtf8(Model.Label(N)));
}

} // namespace

TDesignBoard::TDesignBoard(TDesignScreen& Owner, TScreenDesignerModel& Model)
    : QFrame(&Owner), m_owner(Owner), m_model(Model) {
    setObjectName("DPanel");
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(1);
    setMouseTracking(true);
    // If the watch's callback runs while the model still holds a drag, the drag is ended as a
    // release would end it.
    engine::WatchPresses(*this, [this] {
        if (!m_model.Dragging())
            return;
        m_model.MouseUp();
        m_owner.Changed();
    });
}

void TDesignBoard::resizeEvent(QResizeEvent*) {
    // The model works in the board's inside, without the frame.
    m_model.SetBoardSize(contentsRect().width(), contentsRect().height());
    m_owner.Changed();
}

void TDesignBoard::paintEvent(QPaintEvent* Event) {
    QFrame::paintEvent(Event);
    QPainter P(this);
    const QRect Inside = contentsRect();
    P.fillRect(Inside, Qt::black);
    // Painting is moved to the inside's corner and clipped to it, so model coordinates are drawn
    // unchanged.
    P.translate(Inside.topLeft());
    P.setClipRect(QRect(QPoint(0, 0), Inside.size()));
    const QColor Face = engine::toQColor(engine::clBtnFace);
    auto screenRect = [this](int N) {
        const auto& S = m_model.Screen(N);
        return QRect(S.OffsetX, S.OffsetY, TScreenDesignerModel::ScreenWidth, TScreenDesignerModel::ScreenHeight);
    };
    auto labelRect = [this](int N) {
        const auto& S = m_model.Screen(N);
        // Each label sits at a fixed offset of 142, 116 inside its screen and is 50 by 12 pixels.
        return QRect(S.OffsetX + 142, S.OffsetY + 116, 50, 12);
    };
    auto labelText = [this](int N) { return QString::fromStdString(platform::cp1252ToUtf8(m_model.Label(N))); };
    const std::vector<int32_t> Order = m_model.PaintOrder();
    P.setBrush(Qt::NoBrush);
    P.setPen(Face);
    // All outlines are drawn first, then all labels in paint order, so a label is never covered by
    // another screen's outline.
    for (const int32_t N : Order)
        P.drawRect(screenRect(N).adjusted(0, 0, -1, -1));
    for (const int32_t N : Order) {
        P.fillRect(labelRect(N), Face);
        P.setPen(Qt::black);
        P.drawRect(labelRect(N).adjusted(0, 0, -1, -1));
        P.drawText(labelRect(N), Qt::AlignCenter, labelText(N));
    }
    // The selected screen is drawn again last, in red, on top of the others.
    if (const int32_t N = m_model.Selected(); N >= 0) {
        P.setPen(Qt::red);
        P.drawRect(screenRect(N).adjusted(0, 0, -1, -1));
        P.fillRect(labelRect(N), Qt::red);
        P.setPen(Qt::white);
        P.drawRect(labelRect(N).adjusted(0, 0, -1, -1));
        P.drawText(labelRect(N), Qt::AlignCenter, labelText(N));
    }
}

void TDesignBoard::mousePressEvent(QMouseEvent* Event) {
    if (Event->button() == Qt::RightButton) {
        // The check marks are refreshed before the menu opens; a right press never reaches the
        // model.
        m_owner.DesignPopupPopup();
        engine::PopupService().Popup(*m_owner.DesignPopup(), Event->globalPosition().toPoint());
        return;
    }
    // The position is made relative to the inside, matching the translated painting.
    const QPoint Pos = Event->position().toPoint() - contentsRect().topLeft();
    m_model.MouseDown(Pos.x(), Pos.y());
    m_owner.Changed();
}

void TDesignBoard::mouseMoveEvent(QMouseEvent* Event) {
    if (!m_model.Dragging())
        return;
    const QPoint Pos = Event->position().toPoint() - contentsRect().topLeft();
    m_model.MouseMove(Pos.x(), Pos.y());
    m_owner.Changed();
}

void TDesignBoard::mouseReleaseEvent(QMouseEvent*) {
    m_model.MouseUp();
    m_owner.Changed();
}

TDesignScreen::TDesignScreen(QWidget* Parent) : QDialog(Parent) {
    setObjectName("DesignScreen");
    setWindowTitle(QString::fromStdString(show::LLStr(371)));
    auto* Layout = new QVBoxLayout(this);
    Layout->setContentsMargins(0, 0, 0, 0);
    Layout->setSpacing(0);
    m_board = new TDesignBoard(*this, m_model);
    Layout->addWidget(m_board, 1);
    auto* Panel2 = new QWidget(this);
    Panel2->setObjectName("Panel2");
    auto* Row = new QHBoxLayout(Panel2);
    Row->setContentsMargins(4, 4, 4, 4);
    m_combo = new QComboBox(Panel2);
    m_combo->setObjectName("ComboSel");
    for (int N = 0; N < TScreenDesignerModel::Screens; ++N)
        m_combo->addItem(label(m_model, N));
    m_combo->setMaxVisibleItems(8);
    m_combo->setCurrentIndex(0);
    QObject::connect(m_combo, &QComboBox::activated, this, [this](int N) {
        m_model.ChooseScreen(N);
        Changed();
    });
    m_ok = new QPushButton("OK", Panel2);
    m_ok->setObjectName("BtnOk");
    QObject::connect(m_ok, &QPushButton::clicked, this, [this] { BtnOkClick(); });
    Row->addWidget(m_combo);
    Row->addStretch(1);
    Row->addWidget(m_ok);
    Layout->addWidget(Panel2);
    auto* Status = new QWidget(this);
    Status->setObjectName("StatusBar");
    auto* StatusRow = new QHBoxLayout(Status);
    StatusRow->setContentsMargins(0, 1, 0, 1);
    m_position = new QLabel(Status);
    m_position->setFixedWidth(90);
    m_size = new QLabel(Status);
    m_size->setFixedWidth(90);
    StatusRow->addWidget(m_position);
    StatusRow->addWidget(m_size);
    StatusRow->addStretch(1);
    Layout->addWidget(Status);

    m_popup = new QMenu(this);
    m_popup->setObjectName("DesignPopup");
    for (int N = 0; N < TScreenDesignerModel::Screens; ++N) {
        QAction* Item = m_popup->addAction(label(m_model, N));
        Item->setObjectName(QString("Screen%1").arg(N));
        Item->setCheckable(true);
        QObject::connect(Item, &QAction::triggered, this, [this, N] {
            m_model.ToggleShown(N);
            Changed();
        });
    }
    m_popup->addSeparator();
    QAction* Adjust = m_popup->addAction(QString::fromStdString(show::LLStr(369)));
    Adjust->setObjectName("ScreenAdjust");
    QObject::connect(Adjust, &QAction::triggered, this, [this] {
        m_model.ScreenAdjust();
        sizeToArea();
    });
    QAction* Reset = m_popup->addAction(QString::fromStdString(show::LLStr(370)));
    Reset->setObjectName("ScreenReset");
    QObject::connect(Reset, &QAction::triggered, this, [this] {
        m_model.ScreenReset();
        sizeToArea();
    });

    const auto [W, H] = m_model.InitialBoard();
    SetBoardSize(W, H);
}

QString TDesignScreen::StatusText(int Panel) const { return Panel == 0 ? m_position->text() : m_size->text(); }

void TDesignScreen::SetBoardSize(int Width, int Height) {
    // The frame lies on both sides of the board.
    const int Frame = 2 * m_board->frameWidth();
    m_board->setFixedSize(Width + Frame, Height + Frame);
    // The fixed size makes adjustSize fit the dialog exactly around the wanted board before the
    // limits are lifted again.
    adjustSize();
    // Free to resize again; the board keeps at least the screens' area.
    m_board->setMinimumSize(m_model.AreaWidth() + Frame, m_model.AreaHeight() + Frame);
    m_board->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    // The window system offers board widths in steps of 4.
    setBaseSize(width() - Width, height() - Height);
    setSizeIncrement(4, 1);
    m_model.SetBoardSize(Width, Height);
    Changed();
}

void TDesignScreen::sizeToArea() { SetBoardSize(m_model.AreaWidth(), m_model.AreaHeight()); }

void TDesignScreen::Changed() {
    m_position->setText(QString::fromStdString(m_model.PositionText()));
    m_size->setText(QString::fromStdString(m_model.BoardText()));
    // With no screen selected the combo keeps its entry.
    if (m_model.Selected() >= 0)
        m_combo->setCurrentIndex(m_model.Selected());
    m_board->update();
}

void TDesignScreen::DesignPopupPopup() {
    for (int N = 0; N < TScreenDesignerModel::Screens; ++N)
        m_popup->findChild<QAction*>(QString("Screen%1").arg(N))->setChecked(m_model.Shown(N));
}

void TDesignScreen::BtnOkClick() {
    m_model.Ok();
    if (VirtualScreen) {
        // The virtual screen, when there is one, takes the picture area of the settings and the
        // screen scale divided by 1000.
        const engine::TPoint Area = PictureArea(show::Settings);
        VirtualScreen->SetScreenGeometry(-1, -1, Area.X, Area.Y, show::Settings.clampedScreenScale() / 1000.0);
    }
    accept();
}

} // namespace slides
