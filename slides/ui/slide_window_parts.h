#pragma once
// Pieces the slide windows share: the small up/down spin buttons, the
// status bar of fixed panels, the pop-up menu items of the slide commands,
// the caption that keeps its active look, and the keys that go on to the
// main window. Main thread only.

#include "slides/slide_commands.h"

#include <QLabel>
#include <QMenu>
#include <QWidget>

#include <array>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

class QAction;
class QKeyEvent;
class QStatusBar;

namespace slides {

/// Two arrow buttons above each other.
class TSpinArrows : public QWidget {
public:
    TSpinArrows(int Width, int Height, QWidget* Parent);
    /// Up true for the upper arrow.
    std::function<void(bool Up)> OnClick;
    void Click(bool Up);
};

/// A status bar of labels with the given widths.
class TSlideStatusBar : public QWidget {
public:
    TSlideStatusBar(std::initializer_list<int> Widths, QWidget* Parent);
    void SetTexts(const std::array<std::string, 3>& Texts);
    void SetText(int Panel, const std::string& Text);
    QString Text(int Panel) const;
    void Clear();

private:
    std::vector<QLabel*> m_panels;
};

/// The slide commands' menu items by name, captioned with their language texts.
struct TSlideMenu {
    QMenu* Menu = nullptr;
    QAction* Add(const char* Name, int32_t Text, std::function<void()> Triggered);
    QAction* Item(const char* Name) const;
};

/// The base of the tray window and the light table: keys go on to the
/// play keys, activation starts and ends the slide selection the virtual
/// screen shows, and closing remembers the place and frees the window.
class TSlideToolWindow : public QWidget {
public:
    TSlideToolWindow(TSlideWindowHost& Host, QWidget* Parent);

protected:
    void keyPressEvent(QKeyEvent* Event) override;
    void changeEvent(QEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;
    /// The window's place is remembered (not while it is being built).
    virtual void rememberPlace() = 0;

    TSlideWindowHost& m_host;
};

/// A key for the main window's play keys (Alt+F4 activates the window's
/// owner, the main window, instead of closing); true when it was taken.
bool ForwardPlayKey(TSlideWindowHost& Host, QKeyEvent& Event);

} // namespace slides
