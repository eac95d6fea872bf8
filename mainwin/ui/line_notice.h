#pragma once
// The notice of the controller line (lost, silent, not answering): a box
// beside the show, not modal and not taking the keyboard, placed below the
// main window's bars over no title bar, dialog or bar (NoticePlace).

#include <QPointer>

#include <functional>
#include <string>

class QMessageBox;
class QWidget;

namespace mainwin {

/// The title of the notice of the controller line (lost, silent, not
/// answering).
inline constexpr const char* NoticeTitle = "Controller line";

class TLineNotice {
public:
    /// Watched: a tool window the operator follows the show in (covered
    /// only when nothing else is left).
    TLineNotice(QWidget& Main, std::function<bool(const QWidget* Window)> Watched);

    /// A later notice replaces the text of one still open.
    void Show(const std::string& Text);
    void Hide();
    /// Window is the notice's own.
    bool Holds(const QWidget* Window) const;

private:
    void place();

    QWidget& m_main;
    std::function<bool(const QWidget*)> m_watched;
    QPointer<QMessageBox> m_box;
};

} // namespace mainwin
