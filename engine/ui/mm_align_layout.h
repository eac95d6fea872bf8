#pragma once
// TMMAlignLayout: docking of child widgets the way the engine's panels and
// the program's lanes, rulers and panels expect it. Children docked to the
// top are stacked downwards from the top edge, then bottom ones upwards from
// the bottom edge, then left ones rightwards and right ones leftwards in
// what is left, and a client child takes the rest. Within one side the
// layout's order counts: the first top child is topmost, the first bottom
// child bottommost. A docked child keeps its own height (top, bottom) or
// width (left, right); hidden children take no room; children not docked
// (alNone) are left where they are. The area is the parent's contents
// rectangle, so a parent that sets its contents margins (a bevelled panel
// sets them to its bevel extent) keeps its frame free. Main thread.

#include <QLayout>
#include <QList>
#include <QRect>

class QWidgetItem;

namespace engine {

enum class TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };

class TMMAlignLayout : public QLayout {
public:
    explicit TMMAlignLayout(QWidget* parent = nullptr);
    ~TMMAlignLayout() override;

    /// Docks Widget (made a child of the parent widget when it is not one
    /// yet); a widget already in the layout keeps its place in the order.
    void setAlign(QWidget* Widget, TAlign Align);
    /// Docks Widget at position Index of the layout's order.
    void insertWidget(int Index, QWidget* Widget, TAlign Align);
    /// alNone for a widget that is not in the layout.
    TAlign align(const QWidget* Widget) const;

    // QLayout
    void addItem(QLayoutItem* item) override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    int count() const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Entry {
        QLayoutItem* item;
        TAlign align;
    };
    int indexOf(const QWidget* widget) const override;

    QList<Entry> m_entries;
    bool m_arranging = false;
};

} // namespace engine
