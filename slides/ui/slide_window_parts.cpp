/*
 * Builds the small widgets the slide windows share, and the key and activation rules of their
 * tool-window base. Spin buttons and menu items hand their clicks to callbacks their owner sets.
 * The status bar keeps its labels in creation order, so a panel index follows the order of the
 * widths given.
 */
#include "slides/ui/slide_window_parts.h"

#include "slides/slide_selection.h"

#include "show/language_texts.h"
#include "show/ui/key_codes.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace slides {

TSpinArrows::TSpinArrows(int Width, int Height, QWidget* Parent) : QWidget(Parent) {
    setFixedSize(Width, Height);
    auto* Layout = new QVBoxLayout(this);
    Layout->setContentsMargins(0, 0, 0, 0);
    Layout->setSpacing(0);
    for (const bool Up : {true, false}) {
        auto* Button = new QToolButton(this);
        Button->setObjectName(Up ? "Up" : "Down");
        Button->setArrowType(Up ? Qt::UpArrow : Qt::DownArrow);
        // Each button is half the widget's height: with Height 38, each arrow is 19 pixels. No
        // focus keeps the keys with the window.
        Button->setFixedSize(Width, Height / 2);
        Button->setFocusPolicy(Qt::NoFocus);
        QObject::connect(Button, &QToolButton::clicked, this, [this, Up] { Click(Up); });
        Layout->addWidget(Button);
    }
}

void TSpinArrows::Click(bool Up) {
    if (OnClick)
        OnClick(Up);
}

TSlideStatusBar::TSlideStatusBar(std::initializer_list<int> Widths, QWidget* Parent) : QWidget(Parent) {
    setObjectName("StatusBar1");
    auto* Layout = new QHBoxLayout(this);
    Layout->setContentsMargins(0, 1, 0, 1);
    Layout->setSpacing(2);
    for (const int Width : Widths) {
        auto* Panel = new QLabel(this);
        Panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        Panel->setFixedWidth(Width);
        Layout->addWidget(Panel);
        m_panels.push_back(Panel);
    }
    // The stretch keeps the fixed-width panels packed at the left.
    Layout->addStretch(1);
    setFixedHeight(19);
}

void TSlideStatusBar::SetTexts(const std::array<std::string, 3>& Texts) {
    // Sets at most three panels; a bar with more panels keeps the text of the rest.
    for (std::size_t I = 0; I < m_panels.size() && I < Texts.size(); ++I)
        m_panels[I]->setText(QString::fromStdString(Texts[I]));
}

// An index outside the panels is ignored here, and Text returns an empty string for it.
void TSlideStatusBar::SetText(int Panel, const std::string& Text) {
    if (Panel >= 0 && std::size_t(Panel) < m_panels.size())
        m_panels[std::size_t(Panel)]->setText(QString::fromStdString(Text));
}

QString TSlideStatusBar::Text(int Panel) const {
    return Panel >= 0 && std::size_t(Panel) < m_panels.size() ? m_panels[std::size_t(Panel)]->text() : QString();
}

void TSlideStatusBar::Clear() {
    for (QLabel* Panel : m_panels)
        Panel->clear();
}

QAction* TSlideMenu::Add(const char* Name, int32_t Text, std::function<void()> Triggered) {
    // The caption is the language text numbered Text. The object name is what Item later looks the
    // action up by.
    QAction* Action = Menu->addAction(QString::fromStdString(show::LLStr(Text)));
    Action->setObjectName(Name);
    // The callback is moved into the lambda. Using Menu as the context ends the connection when
    // the menu is destroyed.
    QObject::connect(Action, &QAction::triggered, Menu, [Triggered = std::move(Triggered)] { Triggered(); });
    return Action;
}

// findChild returns nullptr when no action has that name.
QAction* TSlideMenu::Item(const char* Name) const { return Menu->findChild<QAction*>(Name); }

TSlideToolWindow::TSlideToolWindow(TSlideWindowHost& Host, QWidget* Parent)
    : QWidget(Parent, Qt::Tool), m_host(Host) {
    // Closing frees the window, so whoever holds a pointer to it must drop it in the destructor;
    // TTrayForm clears TrayForm there.
    setAttribute(Qt::WA_DeleteOnClose);
}

void TSlideToolWindow::keyPressEvent(QKeyEvent* Event) {
    if (!ForwardPlayKey(m_host, *Event))
        QWidget::keyPressEvent(Event);
}

void TSlideToolWindow::changeEvent(QEvent* Event) {
    if (Event->type() == QEvent::ActivationChange) {
        // Gaining activation starts a selection with no slide chosen; losing activation ends it.
        if (isActiveWindow())
            BeginSlideSelection(NoSlideSelected, 0);
        else
            EndSlideSelection();
    }
    QWidget::changeEvent(Event);
}

void TSlideToolWindow::closeEvent(QCloseEvent* Event) {
    // The place is saved before the selection ends, and the close then goes ahead.
    rememberPlace();
    EndSlideSelection();
    Event->accept();
}

bool ForwardPlayKey(TSlideWindowHost& Host, QKeyEvent& Event) {
    // Alt+F4 is consumed and never closes the slide window; the parent of the active window is
    // activated instead.
    if (Event.key() == Qt::Key_F4 && (Event.modifiers() & Qt::AltModifier)) {
        // The slide windows stay open: the main window takes the focus.
        if (QWidget* Main = QApplication::activeWindow() ? QApplication::activeWindow()->parentWidget() : nullptr)
            Main->activateWindow();
        return true;
    }
    // A key with no Windows key code is left to the widget's own handling.
    uint16_t Key = show::WindowsKeyCode(Event.key());
    if (Key == 0)
        return false;
    Host.HandlePlayKeys(Key);
    return Key == 0;
}

} // namespace slides
