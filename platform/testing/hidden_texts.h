#pragma once
// What a window test asks of a dialog's texts: every label, check box,
// radio button, push button and group title shows its text whole at the
// font in use, and no text control lies under another control; and of its
// controls: every one the window names shows whole. For the GUI tests (Qt
// Widgets); header only.

#include <QAbstractButton>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

namespace platform::testsupport {

/// Every text of Window that does not show whole at the current font: a
/// label, check box, radio button, push button or group title narrower or
/// lower than its text, or a text control that overlaps another control.
/// Only what Window shows now counts (a dialog's current page), not its
/// own windows.
inline std::vector<std::string> HiddenTexts(QWidget& Window) {
    std::vector<std::string> faults;
    const auto name = [](const QWidget* w) {
        return (w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName())
            .toStdString();
    };
    const auto textOf = [](const QWidget* w) -> QString {
        if (const auto* label = qobject_cast<const QLabel*>(w))
            return label->pixmap().isNull() ? label->text() : QString();
        if (const auto* button = qobject_cast<const QAbstractButton*>(w))
            return button->text();
        return {};
    };
    // A window the program makes its child (a tool window it owns) is a
    // window of its own, checked on its own.
    const auto ownWidget = [&Window](const QWidget* w) {
        return w->window() == Window.window() && w->isVisibleTo(&Window);
    };
    for (QWidget* w : Window.findChildren<QWidget*>()) {
        if (!ownWidget(w))
            continue;
        const QString text = textOf(w);
        if (text.isEmpty())
            continue;
        const QFontMetrics metrics = w->fontMetrics();
        QSize needed = w->sizeHint();
        if (qobject_cast<QPushButton*>(w)) // a push button's hint adds a minimum width
            needed = QSize(metrics.horizontalAdvance(QString(text).remove('&')) + 6, metrics.height());
        if (needed.width() > w->width() || needed.height() > w->height())
            faults.push_back(name(w) + " \"" + text.toStdString() + "\" needs " + std::to_string(needed.width()) +
                             "x" + std::to_string(needed.height()) + ", has " + std::to_string(w->width()) + "x" +
                             std::to_string(w->height()));
        for (QObject* sibling : w->parentWidget()->children()) {
            auto* other = qobject_cast<QWidget*>(sibling);
            if (other && other != w && !other->isWindow() && other->isVisibleTo(&Window) &&
                other->geometry().intersects(w->geometry()))
                faults.push_back(name(w) + " is covered by " + name(other));
        }
    }
    for (auto* group : Window.findChildren<QGroupBox*>()) {
        const int title = group->fontMetrics().horizontalAdvance(group->title());
        if (ownWidget(group) && title > group->width())
            faults.push_back(name(group) + " title needs " + std::to_string(title));
    }
    return faults;
}

/// Every control of Window that does not show whole at the current font:
/// HiddenTexts, and each named control (not a part Qt makes inside its
/// widgets and names "qt_...") that reaches past its parent's edges, lies
/// over a named sibling, or is smaller than the smallest size it asks for.
/// Only what Window shows now counts, not its own windows.
inline std::vector<std::string> HiddenControls(QWidget& Window) {
    std::vector<std::string> faults = HiddenTexts(Window);
    const auto named = [&Window](const QWidget* w) {
        return w->window() == &Window && w->isVisibleTo(&Window) && !w->objectName().isEmpty() &&
               !w->objectName().startsWith(QLatin1String("qt_"));
    };
    const auto text = [](const QWidget* w, const QRect& r) {
        return w->objectName().toStdString() + " at " + std::to_string(r.x()) + "," +
               std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
               std::to_string(r.height());
    };
    for (QWidget* w : Window.findChildren<QWidget*>()) {
        if (w->isWindow() || !named(w))
            continue;
        const QRect place = w->geometry();
        if (!w->parentWidget()->rect().contains(place))
            faults.push_back(text(w, place) + " reaches past " +
                             w->parentWidget()->objectName().toStdString() + "'s edges");
        // A push button's smallest size holds a style's least width, more
        // than it needs to show its text (which HiddenTexts checks).
        const QSize smallest = qobject_cast<QPushButton*>(w) ? QSize() : w->minimumSizeHint();
        if (smallest.isValid() &&
            (w->width() < smallest.width() || w->height() < smallest.height()))
            faults.push_back(text(w, place) + " is smaller than its " +
                             std::to_string(smallest.width()) + "x" +
                             std::to_string(smallest.height()));
        for (QObject* sibling : w->parentWidget()->children()) {
            auto* other = qobject_cast<QWidget*>(sibling);
            if (other && std::less<QWidget*>()(other, w) && !other->isWindow() && named(other) &&
                other->geometry().intersects(place))
                faults.push_back(text(w, place) + " overlaps " + text(other, other->geometry()));
        }
    }
    return faults;
}

} // namespace platform::testsupport
