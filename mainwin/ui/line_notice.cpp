#include "mainwin/ui/line_notice.h"

#include "mainwin/notice_place.h"
#include "show/ui/window_utils.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QScreen>
#include <QWindow>

#include <vector>

namespace mainwin {

TLineNotice::TLineNotice(QWidget& Main, std::function<bool(const QWidget* Window)> Watched)
    : m_main(Main), m_watched(std::move(Watched)) {}

void TLineNotice::Hide() {
    if (m_box)
        m_box->close();
}

bool TLineNotice::Holds(const QWidget* Window) const {
    return m_box && Window == m_box;
}

void TLineNotice::Show(const std::string& Text) {
    if (!m_box) {
        // A title of its own: it is no main window, and the user tells it
        // from the program's message boxes.
        m_box = new QMessageBox(QMessageBox::Warning, QString(NoticeTitle), QString(), QMessageBox::Ok, &m_main);
        m_box->setObjectName("Notice");
        m_box->setWindowModality(Qt::NonModal);
        // Above the windows kept on top (the controller's), which would
        // hide its text.
        m_box->setWindowFlag(Qt::WindowStaysOnTopHint);
        // The keyboard stays where the user had it: on the show.
        m_box->setAttribute(Qt::WA_ShowWithoutActivating);
        m_box->setAttribute(Qt::WA_DeleteOnClose);
        m_box->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    }
    m_box->setText(QString::fromStdString(Text));
    m_box->adjustSize();
    m_box->show();
    place();
}

void TLineNotice::place() {
    // A window manager would centre a dialog over the window it belongs to,
    // over the play, stop and SYNC buttons: the place is given again once
    // it is framed. Its frame is the main window's kind until it has one.
    const QWindow* const Framing = show::Framed(*m_box) ? m_box->windowHandle() : m_main.windowHandle();
    const QMargins Margins = Framing ? Framing->frameMargins() : QMargins();
    const int32_t Width = m_box->width() + Margins.left() + Margins.right();
    const int32_t Height = m_box->height() + Margins.top() + Margins.bottom();
    std::vector<TNoticeArea> Areas;
    for (QWidget* Window : QApplication::topLevelWidgets()) {
        const Qt::WindowType Type = Window->windowType();
        if (Window == m_box || !Window->isVisible() || Type == Qt::ToolTip || Type == Qt::Popup)
            continue;
        const engine::TRect Frame = show::toTRect(show::PlannedFrameRect(*Window));
        if (Window == &m_main || qobject_cast<QDialog*>(Window)) {
            Areas.push_back({Frame, TNoticeCover::Never});
            continue;
        }
        const int32_t Inside = Frame.Top + Window->geometry().top() - show::FrameRect(*Window).top();
        Areas.push_back({{Frame.Left, Frame.Top, Frame.Right, Inside}, TNoticeCover::Never});
        Areas.push_back({{Frame.Left, Inside, Frame.Right, Frame.Bottom},
                         m_watched(Window) ? TNoticeCover::Show : TNoticeCover::ToolWindow});
    }
    const QRect Bars = show::FrameRect(m_main);
    const QRect Screen = m_main.screen() ? m_main.screen()->availableGeometry() : QRect(QPoint(0, 0), show::screenSize());
    const engine::TPoint Place = NoticePlace(show::toTRect(Screen), Width, Height,
                                             engine::TPoint{Bars.center().x() - Width / 2, Bars.bottom() + 1}, Areas);
    show::MoveFrame(*m_box, Place.X, Place.Y);
}

} // namespace mainwin
