/*
 * Holds a marker comment and paints it over the base panel's painting. TextRect gives the box that
 * Paint draws into, measured in the window's font with the same flags as drawing, so measurement
 * and drawing agree.
 */
#include "mainwin/ui/comments_panel.h"

#include "engine/ui/qt_color.h"
#include "mainwin/toolbar_commands.h"

#include <QFontMetrics>
#include <QPainter>

namespace mainwin {

TCommentsPanel::TCommentsPanel(QWidget* Parent) : engine::TMMPanel(Parent) {
    setObjectName("CommentsPanel");
}

void TCommentsPanel::SetComment(const std::string& Comment) {
    // An unchanged comment skips the repaint.
    if (Comment == m_comment)
        return;
    m_comment = Comment;
    update();
}

int TCommentsPanel::textFlags() {
    // No mnemonic flag: an "&" is drawn as it stands.
    return Qt::TextWordWrap | Qt::TextExpandTabs | Qt::AlignHCenter | Qt::AlignTop;
}

QRect TCommentsPanel::TextRect() const {
    if (m_comment.empty())
        return QRect();
    // A one-pixel inset keeps the text off the bevel. The height comes from the wrapped bounding
    // box, and CommentTop centres it without going above the top.
    const QRect Inner = rect().adjusted(1, 1, -1, -1);
    const QFontMetrics Metrics(window()->font());
    const QRect Needed =
        Metrics.boundingRect(Inner, textFlags(), QString::fromStdString(m_comment));
    return QRect(Inner.left(), CommentTop(Inner.top(), Inner.height(), Needed.height()),
                 Inner.width(), Needed.height());
}

void TCommentsPanel::Paint(QPainter& Painter) {
    engine::TMMPanel::Paint(Painter);
    if (m_comment.empty())
        return;
    Painter.setFont(window()->font());
    Painter.setPen(engine::toQColor(FontColor()));
    Painter.setClipRect(rect().adjusted(1, 1, -1, -1));
    Painter.drawText(TextRect(), textFlags(), QString::fromStdString(m_comment));
}

} // namespace mainwin
