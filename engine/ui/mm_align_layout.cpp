/*
 * Implements docking on a QLayout in which each entry pairs a layout item with a TAlign.
 * setGeometry shrinks the free area in the fixed side order top, bottom, left, right, client,
 * taking each docked child's current height or width. An event filter installed on every child
 * asks for a new layout when a docked child resizes, shows or hides itself. m_arranging keeps the
 * layout's own moves from triggering that again.
 */
#include "engine/ui/mm_align_layout.h"

#include <QEvent>
#include <QWidget>
#include <QWidgetItem>
#include <algorithm>

namespace engine {

// The layout has no margins or spacing of its own.
TMMAlignLayout::TMMAlignLayout(QWidget* parent) : QLayout(parent) {
    setContentsMargins(0, 0, 0, 0);
    setSpacing(0);
}

// Deletes every item; the widgets themselves stay with their parent.
TMMAlignLayout::~TMMAlignLayout() {
    while (!m_entries.isEmpty())
        delete takeAt(0);
}

// Linear search over the order; returns -1 when the widget is not in the layout.
int TMMAlignLayout::indexOf(const QWidget* widget) const {
    for (int i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].item->widget() == widget)
            return i;
    return -1;
}

// A widget already present is taken out first, so it appears once and moves to Index. For example,
// moving entry 0 of three to index 2 puts it last, because Index is clamped against the two
// entries that remain.
void TMMAlignLayout::insertWidget(int Index, QWidget* Widget, TAlign Align) {
    const int present = indexOf(Widget);
    if (present >= 0)
        delete takeAt(present);
    addChildWidget(Widget);
    // The filter lets a docked child's own resize or visibility change trigger a relayout.
    Widget->installEventFilter(this);
    Index = std::clamp<int>(Index, 0, int(m_entries.size()));
    m_entries.insert(Index, Entry{new QWidgetItem(Widget), Align});
    invalidate();
}

// Changes the side in place, so the widget keeps its rank; a widget not in the layout is appended.
void TMMAlignLayout::setAlign(QWidget* Widget, TAlign Align) {
    const int present = indexOf(Widget);
    if (present >= 0) {
        m_entries[present].align = Align;
        invalidate();
        return;
    }
    insertWidget(int(m_entries.size()), Widget, Align);
}

TAlign TMMAlignLayout::align(const QWidget* Widget) const {
    const int i = indexOf(Widget);
    return i < 0 ? TAlign::alNone : m_entries[i].align;
}

// Items added through the QLayout interface start undocked, so setGeometry does not place them.
void TMMAlignLayout::addItem(QLayoutItem* item) {
    if (QWidget* w = item->widget())
        w->installEventFilter(this);
    m_entries.append(Entry{item, TAlign::alNone});
}

QLayoutItem* TMMAlignLayout::itemAt(int index) const {
    return index >= 0 && index < m_entries.size() ? m_entries[index].item : nullptr;
}

QLayoutItem* TMMAlignLayout::takeAt(int index) {
    if (index < 0 || index >= m_entries.size())
        return nullptr;
    QLayoutItem* item = m_entries.takeAt(index).item;
    // Removing the filter stops a widget that leaves the layout from triggering relayouts.
    if (QWidget* w = item->widget())
        w->removeEventFilter(this);
    invalidate();
    return item;
}

int TMMAlignLayout::count() const {
    return int(m_entries.size());
}

// Sums docked sizes per axis: top and bottom children add their height, left and right children
// their width, and a client child its size hint on both axes. For example, a 20-high top bar, a
// 100-wide left panel and a client hinting 200 by 150 give 300 by 170.
QSize TMMAlignLayout::sizeHint() const {
    int width = 0;
    int height = 0;
    for (const Entry& e : m_entries) {
        const QWidget* w = e.item->widget();
        if (!w || w->isHidden())
            continue;
        switch (e.align) {
        case TAlign::alTop:
        case TAlign::alBottom:
            height += w->height();
            break;
        case TAlign::alLeft:
        case TAlign::alRight:
            width += w->width();
            break;
        case TAlign::alClient:
            width += w->sizeHint().width();
            height += w->sizeHint().height();
            break;
        case TAlign::alNone:
            break;
        }
    }
    const QMargins m = contentsMargins();
    return QSize(width + m.left() + m.right(), height + m.top() + m.bottom());
}

// Zero, so the parent may shrink below its docked children; setGeometry then clamps their sizes at
// zero.
QSize TMMAlignLayout::minimumSize() const {
    return QSize(0, 0);
}

// Sides are handled in separate passes, so the order among sides is fixed whatever the entry
// order; within a pass, entries go in list order.
void TMMAlignLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    const QRect area = rect.marginsRemoved(contentsMargins());
    int left = area.x();
    int top = area.y();
    int right = area.x() + area.width();
    int bottom = area.y() + area.height();
    // Negative room, when docked children exceed the area, becomes a zero size rather than an
    // invalid geometry.
    const auto place = [](QWidget* w, int x, int y, int width, int height) {
        w->setGeometry(x, y, std::max(width, 0), std::max(height, 0));
    };
    // Set while placing, so the Resize events these setGeometry calls cause do not invalidate the
    // layout again.
    m_arranging = true;
    for (TAlign side :
         {TAlign::alTop, TAlign::alBottom, TAlign::alLeft, TAlign::alRight, TAlign::alClient}) {
        for (const Entry& e : m_entries) {
            QWidget* w = e.item->widget();
            if (e.align != side || !w || w->isHidden())
                continue;
            switch (side) {
            case TAlign::alTop: {
                const int h = w->height();
                place(w, left, top, right - left, h);
                top += h;
                break;
            }
            case TAlign::alBottom: {
                const int h = w->height();
                place(w, left, bottom - h, right - left, h);
                bottom -= h;
                break;
            }
            case TAlign::alLeft: {
                const int width = w->width();
                place(w, left, top, width, bottom - top);
                left += width;
                break;
            }
            case TAlign::alRight: {
                const int width = w->width();
                place(w, right - width, top, width, bottom - top);
                right -= width;
                break;
            }
            // Every client child gets the same remaining rectangle; none of them shrinks it.
            case TAlign::alClient:
                place(w, left, top, right - left, bottom - top);
                break;
            case TAlign::alNone:
                break;
            }
        }
    }
    m_arranging = false;
}

bool TMMAlignLayout::eventFilter(QObject* watched, QEvent* event) {
    // A docked child that changes its own size or visibility moves its
    // neighbours: lay out again (but not for the moves made here).
    switch (event->type()) {
    case QEvent::Resize:
    case QEvent::ShowToParent:
    case QEvent::HideToParent:
        // Only docked children matter, since an undocked child moving itself changes no other
        // child's place.
        if (!m_arranging && align(qobject_cast<QWidget*>(watched)) != TAlign::alNone)
            invalidate();
        break;
    default:
        break;
    }
    return QLayout::eventFilter(watched, event);
}

} // namespace engine
