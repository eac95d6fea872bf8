/*
 * Shows the TMemTransfer model's directory in a dialog and passes the user's choices back to it.
 * The constructor gives the model a progress hook and, if the model has none, a yes/no hook, then
 * fills and sizes the grid. showEvent has the model Prepare, selects the model's row and places
 * the dialog on screen. Start runs the model's Start on this thread with every control disabled
 * and then accepts. Every way of closing goes through done(), which calls the model's Close once
 * and refuses to close while Start is running.
 */
#include "control/mem_form.h"

#include "control/mem_form_place.h"
#include "platform/text_encoding.h"
#include "show/language_texts.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QVBoxLayout>

namespace control {
namespace {

// Looks up the text by number through show::LLStr in the current language.
QString text(int number) {
    return QString::fromStdString(show::LLStr(number));
}

QString utf8(const std::string& Text) {
    return QString::fromStdString(Text);
}

/// Texts the controller sent are single-byte.
QString fromController(const std::string& Text) {
    // Converts the bytes from Windows-1252 to UTF-8 before building the QString.
    return QString::fromStdString(platform::cp1252ToUtf8(Text));
}

/// The hourglass while the dialog waits for the controller.
class BusyCursor {
public:
    // The destructor restores the cursor when the scope ends. Copying is deleted, so each override
    // is restored exactly once.
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

} // namespace

TMemForm::TMemForm(TMemTransfer& Model, QWidget* Parent) : QDialog(Parent), m_model(Model) {
    setObjectName("MemForm");
    setWindowTitle(text(349));

    m_oldContents = new QLabel(text(350), this);
    m_oldContents->setObjectName("OldContentsLabel");
    m_grid = new QTableWidget(this);
    m_grid->setObjectName("Grid");
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->verticalHeader()->hide();
    m_internalClock = new QCheckBox(text(351), this);
    m_internalClock->setObjectName("InternalClock");
    m_progress = new QProgressBar(this);
    m_progress->setObjectName("Progress");
    m_progress->setValue(0);
    m_start = new QPushButton(this);
    m_start->setObjectName("BtnStart");
    m_cancel = new QPushButton(text(19), this);
    m_cancel->setObjectName("BtnCancel");

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_start);
    buttons->addStretch();
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_oldContents);
    layout->addWidget(m_grid);
    layout->addWidget(m_internalClock);
    layout->addWidget(m_progress);
    layout->addLayout(buttons);

    connect(m_grid, &QTableWidget::currentCellChanged, this,
            [this](int row, int, int, int) { rowSelected(row); });
    connect(m_start, &QPushButton::clicked, this, [this] { startClicked(); });
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);

    // m_asks records that the dialog installed the question hook, so the destructor clears only
    // its own hook and leaves one the caller set.
    m_asks = !m_model.AskYesNo;
    if (m_asks)
        m_model.AskYesNo = [this](const std::string& Question) {
            return QMessageBox::question(this, windowTitle(), utf8(Question),
                                         QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
        };
    // The range is at least 0..1, because a 0..0 range would turn the bar into a busy indicator.
    m_model.OnProgress = [this](int32_t Done, int32_t Total) {
        m_progress->setRange(0, std::max(Total, 1));
        m_progress->setValue(Done);
    };
    fillGrid();
    fitGrid();
}

// Both hooks capture this, so they are cleared before the dialog is gone and the model cannot call
// into it.
TMemForm::~TMemForm() {
    m_model.OnProgress = nullptr;
    if (m_asks)
        m_model.AskYesNo = nullptr;
}

void TMemForm::fillGrid() {
    const std::vector<std::string> headers = MemoryGridHeaders();
    m_grid->setColumnCount(int(headers.size()));
    QStringList labels;
    for (const std::string& h : headers)
        labels << utf8(h);
    m_grid->setHorizontalHeaderLabels(labels);
    const TMemDirectory& directory = m_model.Directory();
    m_grid->setRowCount(directory.Count());
    for (int32_t i = 0; i < directory.Count(); ++i) {
        const TMemRow row = MemoryRow(directory, i);
        // The cell order matches MemoryGridHeaders().
        const std::string cells[] = {row.Nr, row.Name, row.Cues, row.Date, row.Clk, row.Tct, row.Max};
        for (int c = 0; c < int(std::size(cells)); ++c)
            m_grid->setItem(i, c, new QTableWidgetItem(fromController(cells[c])));
    }
}

void TMemForm::fitGrid() {
    // Every column and every place in sight without scrolling: the grid
    // is as large as what it holds.
    m_grid->resizeColumnsToContents();
    m_grid->resizeRowsToContents();
    // The frame is counted on both sides of the grid.
    const int frame = 2 * m_grid->frameWidth();
    m_grid->setMinimumSize(m_grid->horizontalHeader()->length() + frame,
                           m_grid->horizontalHeader()->sizeHint().height() +
                               m_grid->verticalHeader()->length() + frame);
    m_grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    adjustSize();
}

void TMemForm::placeOnScreen() {
    QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
    // Uses the owner window's screen and falls back to the dialog's own screen.
    QScreen* shownOn = owner && owner->screen() ? owner->screen() : screen();
    if (!shownOn)
        return;
    const QRect free = shownOn->availableGeometry();
    // The window manager's frame is not there before the dialog shows:
    // the owner's stands for it.
    QMargins frame;
    if (owner && owner->isVisible())
        frame = QMargins(owner->geometry().left() - owner->frameGeometry().left(),
                         owner->geometry().top() - owner->frameGeometry().top(),
                         owner->frameGeometry().right() - owner->geometry().right(),
                         owner->frameGeometry().bottom() - owner->geometry().bottom());
    // Without a visible owner, the dialog is centred over the screen's free area.
    const QRect over = owner && owner->isVisible() ? owner->frameGeometry() : free;
    // Qt's right() and bottom() are inclusive, while TRect's far edges are exclusive. For example,
    // a free area of x 0..1919 becomes Left 0, Right 1920.
    const engine::TRect place = MemFormPlace(
        {over.left(), over.top(), over.right() + 1, over.bottom() + 1},
        width() + frame.left() + frame.right(), height() + frame.top() + frame.bottom(),
        {free.left(), free.top(), free.right() + 1, free.bottom() + 1});
    // For a window, move() positions the top-left corner of the frame, which matches the
    // frame-sized place that was computed.
    move(place.Left, place.Top);
}

void TMemForm::showEvent(QShowEvent* Event) {
    // FormShow: a show compiled for the dialog when the main window has no
    // event list, and the first place selected.
    m_model.Prepare();
    // The model's row is 1-based. Setting the current cell fires currentCellChanged, so
    // rowSelected passes the same row back to the model.
    if (m_grid->rowCount() > 0)
        m_grid->setCurrentCell(m_model.SelectedRow() - 1, 0);
    m_start->setText(utf8(m_model.StartCaption()));
    // The start caption can change the dialog's width, and placeOnScreen uses the final size.
    adjustSize();
    placeOnScreen();
    QDialog::showEvent(Event);
}

void TMemForm::rowSelected(int Row) {
    if (Row < 0)
        return;
    // Grid rows are 0-based and the model's places are 1-based.
    m_model.SelectRow(Row + 1);
    m_start->setText(utf8(m_model.StartCaption()));
}

void TMemForm::startClicked() {
    // A second click while Start runs is ignored.
    if (m_busy)
        return;
    m_busy = true;
    m_start->setEnabled(false);
    m_cancel->setEnabled(false);
    m_grid->setEnabled(false);
    {
        BusyCursor busy;
        m_model.InternalClock = m_internalClock->isChecked();
        m_model.Start();
    }
    m_busy = false;
    // accept() goes through done(), which is where the model's Close runs.
    accept();
}

void TMemForm::done(int Result) {
    if (m_busy)
        return;
    // m_closed keeps Close from running twice, for example after accept() followed by a close
    // event.
    if (!m_closed) {
        m_closed = true;
        BusyCursor busy;
        m_model.Close();
    }
    QDialog::done(Result);
}

void TMemForm::closeEvent(QCloseEvent* Event) {
    if (m_busy) {
        Event->ignore();
        return;
    }
    // The window's close button goes through done() as a reject, so the model is closed as well.
    done(QDialog::Rejected);
    Event->accept();
}

} // namespace control
