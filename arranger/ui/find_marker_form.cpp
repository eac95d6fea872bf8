/*
 * Shows the marker model's items as rows of a QListWidget whose items carry no text. A delegate
 * paints each row from TFindMarkerModel::Items() and clips the three texts to the sections of a
 * separate QHeaderView. Mouse presses on the viewport and play keys on the list are caught by an
 * event filter and passed to the model; showSelection then puts the model's row and comment back
 * on screen. Key moves of the highlight reach the model as clicks through currentRowChanged, and
 * m_filling keeps the form's own row changes from doing the same.
 */
#include "arranger/ui/find_marker_form.h"

#include "arranger/ui/play_keys.h"

#include "engine/ui/font_substitutes.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStandardItemModel>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace arranger {

namespace {

// The row height in pixels used both for the play triangle and as the smallest row height.
constexpr int RowHeight = 13;
/// A row's text starts this far right of the play symbol's left.
constexpr int SymbolRoom = 16;
/// A cell's text starts this far right of its column's left.
constexpr int CellIndent = 2;

} // namespace

/// Draws a row: the play symbol, then name, start and type, each clipped
/// to its header section.
class TFindMarkerForm::TDelegate : public QStyledItemDelegate {
public:
    TDelegate(TFindMarkerForm& Form) : QStyledItemDelegate(&Form), m_form(Form) {}

    void paint(QPainter* Painter, const QStyleOptionViewItem& Option,
               const QModelIndex& Index) const override {
        const QRect row = Option.rect;
        const bool selected = Option.state & QStyle::State_Selected;
        Painter->save();
        Painter->fillRect(row,
                          Option.palette.color(selected ? QPalette::Highlight : QPalette::Base));
        // The play symbol: a triangle in the row's first 14 pixels.
        QPainterPath triangle;
        // Traced with the row's top at 0: the triangle's upright edge runs from y 1 to y 11 (1 +
        // 13 - 3), and its tip is at y 6 (1 + 10 / 2).
        const int top = row.top() + 1;
        triangle.moveTo(row.left() + 3, top);
        triangle.lineTo(row.left() + 3, top + RowHeight - 3);
        triangle.lineTo(row.left() + TFindMarkerModel::PlaySymbolWidth - 3,
                        top + (RowHeight - 3) / 2);
        triangle.closeSubpath();
        Painter->fillPath(triangle, QColor(0, 128, 0));
        Painter->setPen(
            Option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        // Items() holds three texts per row. The bound check keeps a row index past the model's
        // items from reading beyond them; such a row shows only its background and symbol.
        const auto& columns = m_form.m_model.Items();
        const std::size_t item = std::size_t(Index.row());
        if (item < columns.size()) {
            for (int section = 0; section < 3; ++section) {
                // Only the first section starts after the symbol. For example, section 0 at
                // position 0 with size 120 gives a cell from 16 to 120, with its text at 18.
                const int left =
                    m_form.m_header->sectionPosition(section) + (section == 0 ? SymbolRoom : 0);
                const int right = m_form.m_header->sectionPosition(section) +
                                  m_form.m_header->sectionSize(section);
                // The width is held at zero when a section is narrower than the symbol's room, so
                // no cell has a negative width.
                const QRect cell(left, row.top(), std::max(0, right - left), row.height());
                // The clip keeps a long text from running into the next column; restore() at the
                // end removes it again.
                Painter->setClipRect(cell);
                Painter->drawText(cell.adjusted(CellIndent, 0, 0, 0),
                                  Qt::AlignVCenter | Qt::AlignLeft,
                                  QString::fromStdString(columns[item][std::size_t(section)]));
            }
        }
        Painter->restore();
    }
    /// The stored 13 pixels, or the font's line where that is higher, so
    /// no text is cut at the bottom.
    QSize sizeHint(const QStyleOptionViewItem& Option, const QModelIndex&) const override {
        return {0, std::max(RowHeight, Option.fontMetrics.height())};
    }

private:
    TFindMarkerForm& m_form;
};

TFindMarkerForm::TFindMarkerForm(engine::TMMMarkerList& Markers, TEditorHost& Host, QWidget* Parent)
    : QWidget(Parent, Qt::Tool | Qt::WindowStaysOnTopHint), m_model(Markers, Host) {
    setObjectName(QStringLiteral("FindMarkerForm"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QString::fromStdString(TFindMarkerModel::Caption()));
    resize(412, 209);
    // The stored rectangle, when there is one, replaces the default size and also sets the
    // window's position.
    if (FindMarkerRect)
        setGeometry(*FindMarkerRect);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // This model has no rows; it only supplies the three captions to the header view, while the
    // rows live in the list.
    m_headerModel = new QStandardItemModel(0, 3, this);
    const std::vector<std::string> captions = TFindMarkerModel::HeaderTexts();
    for (int i = 0; i < 3; ++i)
        m_headerModel->setHorizontalHeaderItem(
            i, new QStandardItem(QString::fromStdString(captions[std::size_t(i)])));
    m_header = new QHeaderView(Qt::Horizontal, this);
    m_header->setObjectName(QStringLiteral("MarkerHeader"));
    m_header->setModel(m_headerModel);
    m_header->setSectionResizeMode(QHeaderView::Interactive);
    m_header->setStretchLastSection(true);
    // One text line high; the list below takes the rest.
    m_header->setFixedHeight(m_header->sizeHint().height());
    layout->addWidget(m_header);

    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("MarkerList"));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setUniformItemSizes(true);
    // The delegate takes the form as its Qt parent, so the form deletes it.
    m_list->setItemDelegate(new TDelegate(*this));
    m_list->setFont(engine::DefaultPanelFont());
    // The viewport filter catches mouse presses and the list filter catches keys, since those
    // events reach two different objects.
    m_list->viewport()->installEventFilter(this);
    m_list->installEventFilter(this);
    layout->addWidget(m_list, 1);

    m_comment = new QLabel(this);
    m_comment->setObjectName(QStringLiteral("lblComment"));
    layout->addWidget(m_comment);

    // The delegate reads the section positions each time it paints, so the rows are repainted when
    // a column is dragged wider or narrower.
    connect(m_header, &QHeaderView::sectionResized, m_list->viewport(),
            [this] { m_list->viewport()->update(); });
    // A move of the highlight by the keys (arrows, page keys, Home, End, a
    // letter) is a click on the row it reaches: the comment, the locator
    // and Delete follow it, as they follow the mouse.
    connect(m_list, &QListWidget::currentRowChanged, this, [this](int Row) {
        // The guard ignores changes the form makes itself (m_filling), an emptied list (-1), and a
        // row the model already holds, so a click is not counted twice.
        if (m_filling || Row < 0 || Row == m_model.ItemIndex())
            return;
        m_model.Click(Row);
        showSelection();
    });
}

TFindMarkerForm::~TFindMarkerForm() = default;

void TFindMarkerForm::FillList(int32_t Index) {
    // The order matters: the model is refilled first, the rows are then made to its count, and the
    // selection is taken from it last.
    m_model.FillList(Index);
    fillRows();
    showSelection();
}

void TFindMarkerForm::fillRows() {
    // The rows are rebuilt while m_filling is set, so current-row changes caused by clearing and
    // adding do not reach the model as clicks.
    m_filling = true;
    m_list->clear();
    for (int32_t i = 0; i < m_model.Count(); ++i)
        m_list->addItem(QString());
    m_filling = false;
    fitColumns();
}

std::array<int32_t, 3> TFindMarkerForm::neededWidths() const {
    std::array<int32_t, 3> needed{};
    const QFontMetrics cells = m_list->fontMetrics();
    for (int section = 0; section < 3; ++section) {
        int widest = 0;
        for (const auto& item : m_model.Items())
            widest = std::max(widest, cells.horizontalAdvance(
                                          QString::fromStdString(item[std::size_t(section)])));
        // A column needs its header's size hint or its widest text plus the indent, plus the
        // symbol's room for the first column. For example, a widest name of 80 pixels needs 98,
        // unless the header asks for more.
        needed[std::size_t(section)] =
            std::max(m_header->sectionSizeHint(section),
                     widest + CellIndent + (section == 0 ? SymbolRoom : 0));
    }
    return needed;
}

void TFindMarkerForm::fitColumns() {
    // The window keeps room for all three columns at their needed widths.
    const std::array<int32_t, 3> needed = neededWidths();
    // Room beside the columns for the list's frame and a scroll bar.
    const int beside = 2 * m_list->frameWidth() + style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // The minimum width makes the window keep room for all columns. MarkerColumnWidths then shares
    // out the viewport's actual width, starting from the needed widths.
    setMinimumWidth(needed[0] + needed[1] + needed[2] + beside);
    const std::array<int32_t, 3> widths = MarkerColumnWidths(m_list->viewport()->width(), needed);
    for (int section = 0; section < 3; ++section)
        m_header->resizeSection(section, widths[std::size_t(section)]);
}

void TFindMarkerForm::showSelection() {
    // With no marker chosen (index below 0) the list's highlight is left alone, but the comment is
    // still updated.
    if (m_model.ItemIndex() >= 0) {
        m_filling = true;
        m_list->setCurrentRow(m_model.ItemIndex());
        m_filling = false;
    }
    m_comment->setText(QString::fromStdString(m_model.CommentText()));
}

QRect TFindMarkerForm::RowRect(int32_t Index) const {
    const QListWidgetItem* item = m_list->item(Index);
    // An Index with no row gives an empty rectangle.
    return item ? m_list->visualItemRect(item) : QRect();
}

bool TFindMarkerForm::eventFilter(QObject* Watched, QEvent* Event) {
    if (Watched == m_list->viewport()) {
        if (Event->type() == QEvent::MouseButtonPress ||
            Event->type() == QEvent::MouseButtonDblClick) {
            // Presses and double clicks are consumed here, so the list's own selection handling
            // never runs; the highlight comes only from the model, through showSelection.
            const auto* mouse = static_cast<QMouseEvent*>(Event);
            const QPoint at = mouse->position().toPoint();
            const QListWidgetItem* item = m_list->itemAt(at);
            const int32_t row = item ? m_list->row(item) : -1;
            if (Event->type() == QEvent::MouseButtonDblClick)
                m_model.DblClick(row);
            else if (mouse->button() == Qt::LeftButton)
                m_model.Press(row, at.x() - (item ? m_list->visualItemRect(item).left() : 0));
            else if (mouse->button() == Qt::RightButton && OnPopup)
                OnPopup(row, m_list->viewport()->mapToGlobal(at));
            showSelection();
            return true;
        }
    } else if (Watched == m_list && Event->type() == QEvent::KeyPress) {
        // PlayKeyNumber gives 0 for keys that are not play keys; those go on to the list, and its
        // highlight moves reach the model through currentRowChanged.
        uint16_t key = PlayKeyNumber(static_cast<QKeyEvent*>(Event)->key());
        if (key != 0) {
            m_model.KeyDown(key);
            // A key can change the number of markers (Delete removes one with its partner), so the
            // rows are rebuilt when their count no longer matches the model.
            if (m_list->count() != m_model.Count())
                fillRows();
            showSelection();
            m_list->viewport()->update();
            return key == 0;
        }
    }
    return QWidget::eventFilter(Watched, Event);
}

void TFindMarkerForm::showEvent(QShowEvent* Event) {
    QWidget::showEvent(Event);
    // Each time the window is shown, the list is rebuilt from the markers with row 0 chosen.
    FillList(0);
}

void TFindMarkerForm::moveEvent(QMoveEvent* Event) {
    QWidget::moveEvent(Event);
    remember();
}

void TFindMarkerForm::resizeEvent(QResizeEvent* Event) {
    QWidget::resizeEvent(Event);
    fitColumns();
    remember();
}

void TFindMarkerForm::closeEvent(QCloseEvent* Event) {
    remember();
    QWidget::closeEvent(Event);
}

void TFindMarkerForm::remember() {
    // Geometry set while a layout is loading, or before the window is visible (as in the
    // constructor), is not stored.
    if (!Loading && isVisible())
        FindMarkerRect = geometry();
}

} // namespace arranger
