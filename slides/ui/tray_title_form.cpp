/*
 * Builds the title editor window, in which a tab bar picks the light table or one tray and a table
 * view shows that tab's places. The view reads and writes through an item model that forwards
 * every call to TTitleEditorModel, shifting rows by one because the editor's row 0 holds the
 * column headers. An event filter turns clicks on column 2, the Insert and Delete keys and
 * hovering over the grid into model calls or status text. A floating "..." button follows the
 * current source cell and opens a file picker. Store notices arrive through DiaPlaceChanged and
 * redraw single rows, while the window's place and last tab are written back to globals.
 */
#include "slides/ui/tray_title_form.h"

#include "slides/ui/slide_window_parts.h"

#include "show/language_texts.h"

#include "engine/mm_color.h"
#include "engine/ui/qt_color.h"

#include "platform/qt_stored_text.h"

#include <QAbstractTableModel>
#include <QCloseEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace slides {

/// The editor's table as Qt's item model: row r is place r (grid row r + 1).
class TTitleTableModel : public QAbstractTableModel {
public:
    explicit TTitleTableModel(TTitleEditorModel& Model, QObject* Parent) : QAbstractTableModel(Parent), m_model(Model) {}

    int rowCount(const QModelIndex& Parent = {}) const override {
        // Qt sees one row fewer than the editor because the editor's row 0 is the header row; a
        // valid parent gets no rows, which keeps the model a flat table.
        return Parent.isValid() ? 0 : m_model.RowCount() - 1;
    }
    int columnCount(const QModelIndex& Parent = {}) const override {
        return Parent.isValid() ? 0 : TTitleEditorModel::Columns;
    }
    QVariant data(const QModelIndex& Index, int Role) const override {
        // Skips the editor's header row, so Qt row 0 reads editor row 1.
        const int Row = Index.row() + 1;
        switch (Role) {
        case Qt::DisplayRole:
            return QString::fromStdString(m_model.CellText(Index.column(), Row));
        case Qt::EditRole:
            // Edit text comes from GetEditText, not CellText, so the text put in the editor can
            // differ from what the cell shows.
            return QString::fromStdString(m_model.GetEditText(Row));
        case Qt::BackgroundRole:
            // Rows without a slide get a system colour instead of white.
            return engine::toQColor(m_model.HasSlide(Row) ? engine::clWhite : engine::clSystemColor | 22);
        case Qt::TextAlignmentRole:
            // Title and source columns are left aligned; place and fixed flag are centred.
            return Index.column() == 1 || Index.column() == 3 ? int(Qt::AlignLeft | Qt::AlignVCenter)
                                                              : int(Qt::AlignCenter);
        default:
            return {};
        }
    }
    bool setData(const QModelIndex& Index, const QVariant& Value, int Role) override {
        // Only title edits are stored; any other role or column is refused and the view keeps its
        // old value.
        if (Role != Qt::EditRole || Index.column() != 1)
            return false;
        m_model.SetEditText(Index.row() + 1, Value.toString().toStdString());
        // The whole row, columns 0 to 3, is repainted, not only the title cell.
        emit dataChanged(index(Index.row(), 0), index(Index.row(), 3));
        return true;
    }
    Qt::ItemFlags flags(const QModelIndex& Index) const override {
        Qt::ItemFlags Flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        if (Index.column() == 1)
            Flags |= Qt::ItemIsEditable;
        return Flags;
    }
    QVariant headerData(int Section, Qt::Orientation Orientation, int Role) const override {
        if (Orientation != Qt::Horizontal || Role != Qt::DisplayRole)
            return {};
        // Column headers are the editor's row 0, read cell by cell.
        return QString::fromStdString(m_model.CellText(Section, 0));
    }
    void Reset() {
        // An empty reset pair makes the view read the row count and every cell again, as needed
        // after the tab changes.
        beginResetModel();
        endResetModel();
    }
    void RowChanged(int Place) {
        // Place is a Qt row; one outside the shown rows is ignored, so no invalid index is
        // signalled.
        if (Place >= 0 && Place < rowCount())
            emit dataChanged(index(Place, 0), index(Place, 3));
    }

private:
    TTitleEditorModel& m_model;
};

/// The title's field takes only what a slide's title holds.
class TTitleDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* Parent, const QStyleOptionViewItem& Option,
                          const QModelIndex& Index) const override {
        // The base delegate builds its usual editor; only a QLineEdit is limited to TitleField,
        // and any other editor passes through unchanged.
        QWidget* Editor = QStyledItemDelegate::createEditor(Parent, Option, Index);
        if (auto* Line = qobject_cast<QLineEdit*>(Editor))
            platform::KeepStorable(*Line, TTitleEditorModel::TitleField);
        return Editor;
    }
};

TTrayTitleForm::TTrayTitleForm(TSlideWindowHost& Host, QWidget* Parent)
    : QWidget(Parent, Qt::Tool), m_host(Host), m_model(Host) {
    setObjectName("TrayTitleForm");
    // The form frees itself on close, and the destructor then clears TrayTitleForm.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QString::fromStdString(" KALEON " + show::LLStr(159)));
    setMinimumSize(TitleEditorMinWidth, TitleEditorMinHeight);
    setMaximumWidth(TitleEditorMaxWidth);
    auto* Layout = new QVBoxLayout(this);
    Layout->setContentsMargins(0, 0, 0, 0);
    Layout->setSpacing(0);
    m_tabs = new QTabBar(this);
    m_tabs->setObjectName("TitleTab");
    m_tabs->setExpanding(false);
    m_tabs->setUsesScrollButtons(true);
    // Tab 0 is the light table and tab 1 is tray 0 ("A"), so a tab index is always the model's tab
    // plus one.
    m_tabs->addTab("X");
    for (int Tray = 0; Tray < show::TDias::TrayCount; ++Tray)
        m_tabs->addTab(QString(QChar('A' + Tray)));
    Layout->addWidget(m_tabs);
    m_grid = new QTableView(this);
    m_grid->setObjectName("TitleGrid");
    m_table = new TTitleTableModel(m_model, this);
    m_grid->setModel(m_table);
    m_grid->setItemDelegateForColumn(1, new TTitleDelegate(m_grid));
    m_grid->verticalHeader()->hide();
    m_grid->verticalHeader()->setDefaultSectionSize(15);
    m_grid->verticalHeader()->setMinimumSectionSize(15);
    m_grid->horizontalHeader()->setMinimumSectionSize(10);
    m_grid->setColumnWidth(0, 25);
    m_grid->setColumnWidth(1, 86);
    m_grid->setColumnWidth(2, 16);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // Any key may start an edit, but only column 1 carries the editable flag, so other cells stay
    // read-only.
    m_grid->setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked |
                            QAbstractItemView::EditKeyPressed);
    m_grid->setMouseTracking(true);
    // Both filters are needed: mouse events reach the viewport, while key presses reach the view
    // itself.
    m_grid->viewport()->installEventFilter(this);
    m_grid->installEventFilter(this);
    Layout->addWidget(m_grid, 1);
    m_status = new QLabel(this);
    m_status->setObjectName("StatusBar1");
    m_status->setFixedHeight(19);
    m_status->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Layout->addWidget(m_status);

    // As a child of the viewport, the button shares visualRect's coordinates; it stays hidden
    // until placeButton shows it.
    m_button = new QToolButton(m_grid->viewport());
    m_button->setObjectName("BtnXBitmap");
    m_button->setText("...");
    m_button->setFixedSize(14, 14);
    m_button->hide();
    QObject::connect(m_button, &QToolButton::clicked, this, [this] { chooseSourceFile(); });

    QObject::connect(m_grid->selectionModel(), &QItemSelectionModel::currentChanged, this,
                     [this](const QModelIndex& Current) {
                         // The model learns the current cell in its own row numbering before the
                         // button is moved.
                         m_model.SelectCell(Current.column(), Current.row() + 1);
                         placeButton();
                     });
    // Set before the currentChanged connection, so opening on the saved tab does not run the
    // switch handler.
    m_tabs->setCurrentIndex(m_model.Tab() + 1);
    QObject::connect(m_tabs, &QTabBar::currentChanged, this, [this](int Index) {
        // Through column 2 and back: a title being typed is committed to the
        // place it was typed for before the rows change under it.
        m_grid->setCurrentIndex(m_table->index(m_model.CurrentRow() - 1, 2));
        m_grid->setCurrentIndex(m_table->index(m_model.CurrentRow() - 1, 1));
        // Tab 0 ("X") becomes model tab -1.
        m_model.SetTab(Index - 1);
        // The reset comes after SetTab so the view reads the new tab's rows; the model's current
        // row is then selected again in the title column.
        m_table->Reset();
        m_grid->setCurrentIndex(m_table->index(m_model.CurrentRow() - 1, 1));
        placeButton();
    });
    // Registers for store notices, delivered through DiaPlaceChanged; the destructor removes the
    // registration.
    show::Dias.AddView(this);
    if (TitleEditorRect.Width() > 0 && TitleEditorRect.Height() > 0) {
        // The frame's place, as the window remembers it: under a window
        // manager it would otherwise creep by the frame at each opening.
        move(TitleEditorRect.Left, TitleEditorRect.Top);
        resize(TitleEditorRect.Width(), TitleEditorRect.Height());
    } else
        resize(260, 420);
    TrayTitleForm = this;
    // Until here rememberRect ignores moves and resizes, so building the window does not overwrite
    // TitleEditorRect.
    m_loading = false;
}

TTrayTitleForm::~TTrayTitleForm() {
    show::Dias.RemoveView(this);
    // The global is cleared only while it still points to this form.
    if (TrayTitleForm == this)
        TrayTitleForm = nullptr;
}

QString TTrayTitleForm::StatusText() const { return m_status->text(); }

void TTrayTitleForm::RefreshSlot(int32_t Tray, int32_t Slot) {
    if (Tray == m_model.Tab())
        m_table->RowChanged(Slot);
}

void TTrayTitleForm::DiaPlaceChanged(int32_t Tray, int32_t Slot) {
    RefreshSlot(Tray, Slot);
    // Whether a row has a slide decides if the button shows, so it is placed again.
    placeButton();
}

void TTrayTitleForm::placeButton() {
    const QModelIndex Current = m_grid->currentIndex();
    const QRect Cell = m_grid->visualRect(m_table->index(Current.row(), 3));
    // The button shows only for the source cell of a row with a slide, and only when the cell is
    // wider than 20 pixels, which leaves room for the 14-pixel button.
    if (!Current.isValid() || Current.column() != 3 || !m_model.HasSlide(Current.row() + 1) || Cell.width() <= 20) {
        m_button->hide();
        return;
    }
    // For a cell spanning x 100 to 199 with its top at 40, the button stands at (188, 41).
    m_button->move(Cell.right() + 1 - 12, Cell.top() + 3 - 2);
    m_button->show();
}

void TTrayTitleForm::chooseSourceFile() {
    // The row is taken now, in editor numbering, so the chosen file goes to the row that was
    // current at the click even if the selection moves later.
    const int Row = m_grid->currentIndex().row() + 1;
    // The picker may answer after the form is closed and deleted; the QPointer is then null and
    // the callback returns.
    QPointer<TTrayTitleForm> Self(this);
    m_host.OpenPictures(
        "Open Picture File", "Bitmaps (*.bmp)|*.bmp",
        [Self, Row](std::vector<std::string> Files) {
            // A cancel gives no files; of several, only the first is used.
            if (!Self || Files.empty())
                return;
            Self->m_model.SetSourceFile(Row, Files.front());
            Self->m_grid->viewport()->update();
        },
        {.Folder = m_model.SourceFolder(Row), .Single = true});
}

bool TTrayTitleForm::eventFilter(QObject* Watched, QEvent* Event) {
    if (Watched == m_grid->viewport()) {
        if (Event->type() == QEvent::MouseButtonPress) {
            auto* Mouse = static_cast<QMouseEvent*>(Event);
            const QModelIndex Index = m_grid->indexAt(Mouse->position().toPoint());
            // A click on the fixed column goes to the model with the Shift state; the press is not
            // consumed, so the view still moves its current cell.
            if (Index.isValid() && Index.column() == 2)
                m_model.FixedClick(Index.row() + 1, Mouse->modifiers() & Qt::ShiftModifier);
        } else if (Event->type() == QEvent::MouseMove) {
            const QModelIndex Index = m_grid->indexAt(static_cast<QMouseEvent*>(Event)->position().toPoint());
            m_status->setText(Index.isValid() ? QString::fromStdString(m_model.StatusText(Index.column(), Index.row() + 1))
                                              : QString());
        } else if (Event->type() == QEvent::Leave) {
            m_status->clear();
        }
    } else if (Watched == m_grid && Event->type() == QEvent::KeyPress) {
        auto* Key = static_cast<QKeyEvent*>(Event);
        // While a title is edited the editor has the keys, not the table.
        if (Key->key() == Qt::Key_Insert || Key->key() == Qt::Key_Delete) {
            // Insert passes true and Delete false; the key is consumed so the view does not handle
            // it too.
            m_model.InsertOrDelete(Key->key() == Qt::Key_Insert);
            m_grid->viewport()->update();
            return true;
        }
    }
    return QWidget::eventFilter(Watched, Event);
}

void TTrayTitleForm::keyPressEvent(QKeyEvent* Event) {
    // Play keys the host takes do not reach QWidget.
    if (!ForwardPlayKey(m_host, *Event))
        QWidget::keyPressEvent(Event);
}

void TTrayTitleForm::changeEvent(QEvent* Event) {
    if (Event->type() == QEvent::ActivationChange) {
        if (isActiveWindow())
            m_model.Activate();
        else
            m_model.Deactivate();
    }
    QWidget::changeEvent(Event);
}

void TTrayTitleForm::resizeEvent(QResizeEvent*) {
    rememberRect();
    placeButton();
}

void TTrayTitleForm::moveEvent(QMoveEvent*) { rememberRect(); }

void TTrayTitleForm::rememberRect() {
    if (!m_loading)
        TitleEditorRect = {x(), y(), x() + width(), y() + height()};
}

void TTrayTitleForm::closeEvent(QCloseEvent* Event) {
    rememberRect();
    m_model.Deactivate();
    // The last shown tab is saved for the next opening.
    TitleEditorTab = m_model.Tab();
    Event->accept();
}

} // namespace slides
