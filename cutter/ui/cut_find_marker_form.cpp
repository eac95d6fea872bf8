/*
 * Shows the cutter's markers as a list of painted rows and turns presses, double clicks and keys
 * on that list into calls on the cutter window and its model. TCutFindMarkerModel builds the rows
 * and tracks the selection; this window mirrors it into a QListWidget, whose rows a delegate draws
 * in the header's column widths. Two flags stop feedback: m_filling keeps row changes made by code
 * from moving the locator, and m_busy keeps the locator change made here from reselecting a row. A
 * single-shot timer suppresses the context menu after a right press on a row's play glyph.
 */
#include "cutter/ui/cut_find_marker_form.h"

#include "cutter/ui/cutter_form.h"
#include "cutter/ui/cutter_services.h"

#include "platform/text_encoding.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>

namespace cutter {

namespace {

// Each row keeps name, start, end and marker index in custom data roles above Qt::UserRole, read
// by the delegate and the list.
enum Role { NameRole = Qt::UserRole, StartRole, EndRole, MarkerRole };

/// A row: the glyph at the left edge, then the three cells in the widths
/// of the header's sections.
class RowDelegate : public QStyledItemDelegate {
public:
    RowDelegate(QHeaderView* Header, QObject* Parent) : QStyledItemDelegate(Parent), m_header(Header) {}
    void paint(QPainter* Painter, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override {
        const bool selected = Option.state & QStyle::State_Selected;
        const QRect row = Option.rect;
        Painter->fillRect(row, selected ? Option.palette.highlight() : Option.palette.base());
        // The play glyph: a framed square with a triangle pointing right.
        const QRect glyph(row.left() + 1, row.top(), TCutFindMarkerForm::GlyphWidth - 2, row.height() - 1);
        Painter->setPen(Qt::black);
        Painter->drawRect(glyph.adjusted(0, 0, -1, -1));
        const int cy = glyph.center().y();
        const QPoint triangle[3] = {{glyph.left() + 4, cy - 3}, {glyph.left() + 4, cy + 3}, {glyph.left() + 8, cy}};
        Painter->setBrush(Qt::black);
        Painter->drawPolygon(triangle, 3);
        Painter->setPen(selected ? Option.palette.highlightedText().color() : Option.palette.text().color());
        // Text starts 16 pixels in, past the glyph, and the first cell is narrowed by GlyphWidth
        // to make room for it.
        int x = row.left() + 16;
        const int widths[3] = {m_header->sectionSize(0) - TCutFindMarkerForm::GlyphWidth, m_header->sectionSize(1),
                               m_header->sectionSize(2)};
        const int roles[3] = {NameRole, StartRole, EndRole};
        for (int i = 0; i < 3; ++i) {
            // A header section narrower than the glyph gives a negative width, which is drawn as
            // an empty cell.
            const QRect cell(x, row.top(), std::max(widths[i], 0), row.height());
            Painter->drawText(cell, Qt::AlignLeft | Qt::AlignVCenter, Index.data(roles[i]).toString());
            x += widths[i];
        }
    }
    // Every row is 13 pixels high; with uniform item sizes set on the list, this hint serves all
    // rows.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return {100, 13}; }

private:
    QHeaderView* m_header;
};

} // namespace

// As a Qt::Tool with the cutter as parent it stays above the cutter. WA_DeleteOnClose frees it
// when it closes, and the cutter learns of that through destroyed.
TCutFindMarkerForm::TCutFindMarkerForm(TMMCutterForm& Cutter) : QDialog(&Cutter, Qt::Tool | Qt::WindowStaysOnTopHint), m_cutter(Cutter) {
    setObjectName("CutFindMarkerForm");
    setWindowTitle("Marker/Region");
    setAttribute(Qt::WA_DeleteOnClose);
    resize(278, 182);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_header = new QHeaderView(Qt::Horizontal, this);
    m_header->setObjectName("MarkerHeader");
    auto* headerModel = new QStandardItemModel(0, 3, m_header);
    // The leading spaces move the Name caption past the play glyph drawn at each row's left edge.
    headerModel->setHorizontalHeaderLabels({"    Name", "Start", "End"});
    m_header->setModel(headerModel);
    m_header->resizeSection(0, 110);
    m_header->resizeSection(1, 85);
    m_header->resizeSection(2, 27);
    m_listBox = new QListWidget(this);
    m_listBox->setObjectName("MarkerListBox");
    m_listBox->setFrameShape(QFrame::NoFrame);
    m_listBox->setItemDelegate(new RowDelegate(m_header, m_listBox));
    m_listBox->setUniformItemSizes(true);
    // Keys arrive at the list itself and mouse presses at its viewport, so both are filtered.
    m_listBox->installEventFilter(this);
    m_listBox->viewport()->installEventFilter(this);
    m_listBox->setContextMenuPolicy(Qt::CustomContextMenu);
    m_comment = new QLabel(this);
    m_comment->setObjectName("lblComment");
    m_comment->setWordWrap(true);
    m_comment->setFixedHeight(45);
    layout->addWidget(m_header);
    layout->addWidget(m_listBox, 1);
    layout->addWidget(m_comment);
    // A right press on the glyph starts this 250 ms timer, and while it runs a context-menu
    // request is dropped.
    m_timer = new QTimer(this);
    m_timer->setObjectName("Timer");
    m_timer->setInterval(250);
    m_timer->setSingleShot(true);

    connect(m_header, &QHeaderView::sectionResized, m_listBox->viewport(), [this] { m_listBox->viewport()->update(); });
    // Row changes made by FillList, LocatorChanged and PressItem raise m_filling. Only other
    // changes, such as Up and Down, reach itemClicked through this signal.
    connect(m_listBox, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!m_filling)
            itemClicked(row);
    });
    connect(m_listBox, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        if (m_timer->isActive())
            return; // a right press on the glyph played and shows no menu
        if (QMenu* menu = m_cutter.PrepareMarkerMenu(true, 0, m_list.SelectedMarker()))
            CutterDialogs().Popup(menu, m_listBox->viewport()->mapToGlobal(pos));
    });
    FillList(0);
}

void TCutFindMarkerForm::FillList(int32_t Item) {
    const TCutterDocument& document = m_cutter.Model().Document();
    m_list.FillList(const_cast<TCutterDocument&>(document).Markers(), document.Wave().GetPWaveFormat(),
                    document.Wave().DataSize(), Item);
    // m_filling covers clear() and setCurrentRow, whose currentRowChanged would otherwise move the
    // cutter's locator to the refilled row.
    m_filling = true;
    m_listBox->clear();
    for (const TMarkerItem& item : m_list.Items()) {
        auto* row = new QListWidgetItem(m_listBox);
        // Names and comments are stored as Windows-1252 and converted to UTF-8 for display.
        row->setData(NameRole, QString::fromStdString(platform::cp1252ToUtf8(item.Name)));
        row->setData(StartRole, QString::fromStdString(item.Start));
        row->setData(EndRole, QString::fromStdString(item.End));
        row->setData(MarkerRole, item.MarkerIndex);
    }
    m_listBox->setCurrentRow(m_list.Selected());
    m_filling = false;
    showComment();
}

void TCutFindMarkerForm::showComment() {
    const int32_t marker = m_list.SelectedMarker();
    const engine::TMMMarkerList& markers = m_cutter.Model().Document().Markers();
    // An index outside the document's marker list, including a negative one for no selection,
    // leaves the comment empty.
    m_comment->setText(marker >= 0 && marker < markers.Count()
                           ? QString::fromStdString(platform::cp1252ToUtf8(markers.Markers(marker).Comment.str()))
                           : QString());
}

void TCutFindMarkerForm::MarkersChanged() {
    TCutterFormModel& model = m_cutter.Model();
    const engine::TMMMarkerList& markers = model.Document().Markers();
    // After a change, the row of the marker at the model's new marker position is selected.
    FillList(TCutFindMarkerModel::MarkerItem(markers, markers.IndexOfOffset(model.NewMarkerPos())));
}

void TCutFindMarkerForm::LocatorChanged(int32_t Locator) {
    // m_busy is set while itemClicked moves the locator, so the locator change it causes does not
    // reselect a row.
    if (m_busy)
        return;
    const engine::TMMMarkerList& markers = m_cutter.Model().Document().Markers();
    // Selects the entry one below what FindIndex returns for the locator. The row and comment are
    // updated only when SelectMarker returns true.
    if (m_list.SelectMarker(markers, markers.FindIndex(Locator) - 1)) {
        m_filling = true;
        m_listBox->setCurrentRow(m_list.Selected());
        m_filling = false;
        showComment();
    }
}

void TCutFindMarkerForm::itemClicked(int32_t Item) {
    m_list.Select(Item);
    const int32_t marker = m_list.SelectedMarker();
    // With a negative marker index the locator stays where it is.
    if (marker < 0)
        return;
    m_busy = true;
    showComment();
    m_cutter.Model().SetLocator(m_cutter.Model().Document().Markers().Markers(marker).Offset, true);
    m_busy = false;
}

void TCutFindMarkerForm::PressItem(int32_t Item, int X, bool RightButton) {
    if (Item < 0)
        return;
    // The row is set under m_filling and itemClicked is called directly, so one press moves the
    // locator exactly once.
    m_filling = true;
    m_listBox->setCurrentRow(Item);
    m_filling = false;
    itemClicked(Item);
    TCutterFormModel& model = m_cutter.Model();
    // While playing, a press anywhere on a row stops playback instead of starting more.
    if (model.Playing()) {
        model.StopButton();
        return;
    }
    // Presses right of the glyph only select, and playing also requires the model's PlayEnabled.
    if (!model.PlayEnabled() || X >= GlyphWidth)
        return;
    int32_t start = 0, end = 0;
    // The timer is started before playing, so the context-menu request for this right press finds
    // it running and shows no menu.
    if (RightButton)
        m_timer->start(); // no marker menu for this press
    // PlayRange fills start and end from the selected marker, the button and the strip's
    // RangeMaxX; when it returns false, nothing plays.
    if (TCutFindMarkerModel::PlayRange(model.Document().Markers(), m_list.SelectedMarker(), RightButton,
                                       model.Panels().Strip.RangeMaxX(), start, end))
        model.PlayRange(start, end);
}

void TCutFindMarkerForm::DoubleClickItem(int32_t Item, int X) {
    // Double clicks on no row or on the glyph do nothing. Otherwise the row's marker becomes
    // current and opens in the marker editor.
    if (Item < 0 || X <= GlyphWidth)
        return;
    m_cutter.Model().SetCurrentMarker(m_list.ItemMarkerIndex(Item));
    m_cutter.EditMarkerCommand();
}

bool TCutFindMarkerForm::eventFilter(QObject* Watched, QEvent* Event) {
    // The window takes every key before its list, which would keep Space,
    // Home, End and the page keys for itself; only Up and Down move the
    // list's selection (and with it the cutter's locator).
    if (Watched == m_listBox && Event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(Event);
        if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down)
            return false;
        // Every other key is handled as the window's and swallowed, so the list never sees it.
        keyPressEvent(key);
        return true;
    }
    if (Watched == m_listBox->viewport() &&
        (Event->type() == QEvent::MouseButtonPress || Event->type() == QEvent::MouseButtonDblClick)) {
        auto* mouse = static_cast<QMouseEvent*>(Event);
        const QPoint pos = mouse->position().toPoint();
        const int row = m_listBox->row(m_listBox->itemAt(pos));
        if (Event->type() == QEvent::MouseButtonDblClick)
            DoubleClickItem(row, pos.x());
        else
            PressItem(row, pos.x(), mouse->button() == Qt::RightButton);
        // Presses go on to the list after PressItem, while double clicks stop here.
        return Event->type() == QEvent::MouseButtonDblClick;
    }
    return QDialog::eventFilter(Watched, Event);
}

void TCutFindMarkerForm::keyPressEvent(QKeyEvent* Event) {
    if (Event->key() == Qt::Key_Delete) {
        if (const int32_t marker = m_list.SelectedMarker(); marker >= 0) {
            m_cutter.Model().SetCurrentMarker(marker);
            // Delete makes the selected marker current and deletes it through the cutter's model;
            // with no selection the key is dropped.
            m_cutter.Model().DeleteMarker();
        }
        return;
    }
    if (Event->key() == Qt::Key_Up || Event->key() == Qt::Key_Down) {
        QDialog::keyPressEvent(Event);
        return;
    }
    // Every other key goes to the cutter window, whose keyPressEvent maps it to a cutter key such
    // as Space or a locator key.
    QCoreApplication::sendEvent(&m_cutter, Event);
}

} // namespace cutter
