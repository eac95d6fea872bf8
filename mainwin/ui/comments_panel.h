#pragma once
// TCommentsPanel: the main window's marker comment ("CommentsPanel"), the
// comment of the last marker at or before the locator. It paints its bevel
// and its colour, then the comment in the main window's font inside the
// panel less one pixel: word-wrapped, tabs expanded, every character as it
// stands ("&" marks no shortcut), centred across and its middle on the
// panel's middle, but never above the panel's top (a long comment is cut
// at the bottom). Main thread.

#include "engine/ui/mm_controls.h"

#include <string>

namespace mainwin {

class TCommentsPanel : public engine::TMMPanel {
public:
    explicit TCommentsPanel(QWidget* Parent = nullptr);

    /// UTF-8; empty for none.
    const std::string& Comment() const { return m_comment; }
    void SetComment(const std::string& Comment);
    /// Where the comment goes now (panel coordinates); empty without one.
    QRect TextRect() const;

protected:
    void Paint(QPainter& Painter) override;

private:
    /// The text flags of the comment.
    static int textFlags();

    std::string m_comment;
};

} // namespace mainwin
