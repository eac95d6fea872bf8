/*
 * Builds the encoder tool's main window and ties its buttons to the work list, the destination,
 * the options dialog and a SonpressBatch. The list widget shows each path decoded for display and
 * keeps its file-system bytes under Qt::UserRole, so WorkList hands back exactly the bytes that
 * MergeWorkList and the batch work with. BtnStartClick passes the list, destination and settings
 * to the batch. The batch then drives the window through the SonpressView calls and a single-shot
 * timer, which it restarts through EnableTimer for each Tick. setBusy and updateStart keep the
 * buttons in step with whether a batch runs, and closeEvent writes the settings, placement and
 * destination back.
 */
#include "encoder/ui/sonpress_main_form.h"

#include "platform/user_message.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QVBoxLayout>

#include <algorithm>

namespace encoder {
namespace {

// Delay between the batch asking for the timer through EnableTimer and its next Tick.
constexpr int TickMs = 50;
// Lower bound for the window width; the constructor raises it when the toolbar needs more room.
constexpr int MinimumWidth = 370;
const char* const ProgramTitle = "Sonpress Encoder";
const char* const AddFilter =
    "Audio, Kaleon 3, Batch Dateien (*.wav *.klx *.bat);;MP3-Dateien(zum Kopieren) (*.mp3)";

// One group of exclusive choices; returns the buttons in order.
std::vector<QRadioButton*> choiceGroup(QWidget* Parent, QVBoxLayout* Layout, const QString& Caption,
                                       const std::vector<QString>& Choices, int Selected) {
    // The group box owns the inner layout and the QButtonGroup, so all of them are deleted with
    // the dialog; the button group makes the radio buttons exclusive.
    auto* box = new QGroupBox(" " + Caption + " ", Parent);
    auto* inner = new QVBoxLayout(box);
    auto* group = new QButtonGroup(box);
    std::vector<QRadioButton*> buttons;
    for (const QString& choice : Choices) {
        auto* button = new QRadioButton(choice, box);
        group->addButton(button);
        inner->addWidget(button);
        buttons.push_back(button);
    }
    // Selected must be a valid index into Choices; the callers pass the rate index functions'
    // results or 0/1 for the mode.
    buttons[std::size_t(Selected)]->setChecked(true);
    Layout->addWidget(box);
    return buttons;
}

// Returns the position of the checked button, or 0 when none is checked; choiceGroup checks one
// button from the start.
int checkedIndex(const std::vector<QRadioButton*>& Buttons) {
    for (std::size_t i = 0; i < Buttons.size(); ++i)
        if (Buttons[i]->isChecked())
            return int(i);
    return 0;
}

} // namespace

// m_settings is read from m_settingsPath, which is declared first and so is already set when
// ReadSettings runs.
TMainForm::TMainForm(std::filesystem::path SettingsPath, const std::filesystem::path& LanguagePath,
                     QWidget* Parent)
    : QMainWindow(Parent), m_settingsPath(std::move(SettingsPath)), m_texts(LanguagePath),
      m_settings(ReadSettings(m_settingsPath)) {
    setObjectName("MainForm");
    setWindowTitle(ProgramTitle);
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);

    auto* toolbar = new QHBoxLayout;
    m_btnAdd = new QPushButton(text("LLADD"), central);
    m_btnDel = new QPushButton(text("LLENTF"), central);
    m_btnOpt = new QPushButton(text("LLOPTION"), central);
    m_btnInfo = new QPushButton(text("LLINFO"), central);
    m_btnExit = new QPushButton(text("LLEXIT"), central);
    for (QPushButton* b : {m_btnAdd, m_btnDel, m_btnOpt, m_btnInfo, m_btnExit})
        toolbar->addWidget(b);
    toolbar->addStretch();
    layout->addLayout(toolbar);

    layout->addWidget(new QLabel(text("LLWORKLIST"), central));
    m_workList = new QListWidget(central);
    layout->addWidget(m_workList, 1);

    layout->addWidget(new QLabel(text("LLDEST"), central));
    auto* destRow = new QHBoxLayout;
    m_destEdit = new QLineEdit(central);
    // The field is read-only: the destination changes only through the "..." button and
    // SetDestination, which also adds the trailing slash.
    m_destEdit->setReadOnly(true);
    m_btnDest = new QPushButton("...", central);
    destRow->addWidget(m_destEdit, 1);
    destRow->addWidget(m_btnDest);
    layout->addLayout(destRow);

    m_fileBar = new QProgressBar(central);
    // SetProgress passes its values straight to these bars, so the batch's values are expected to
    // lie within these ranges.
    m_fileBar->setRange(0, FileBarMaximum);
    m_totalBar = new QProgressBar(central);
    m_totalBar->setRange(0, TotalBarMaximum);
    for (QProgressBar* bar : {m_fileBar, m_totalBar}) {
        bar->setValue(0);
        bar->setTextVisible(false);
        layout->addWidget(bar);
    }

    auto* actions = new QHBoxLayout;
    actions->addStretch();
    m_btnStart = new QPushButton(text("LLSTART"), central);
    m_btnCancel = new QPushButton(text("LLCANCEL"), central);
    // Cancel is enabled only by setBusy(true), while a batch runs.
    m_btnCancel->setEnabled(false);
    actions->addWidget(m_btnStart);
    actions->addWidget(m_btnCancel);
    layout->addLayout(actions);
    setCentralWidget(central);

    // Two stretching status panels; SetStatus and StatusText index them with 0 or 1.
    for (QLabel*& panel : m_panels) {
        panel = new QLabel(this);
        statusBar()->addWidget(panel, 1);
    }

    connect(m_btnAdd, &QPushButton::clicked, this, [this] { BtnAddClick(); });
    connect(m_btnDel, &QPushButton::clicked, this, [this] { BtnDelClick(); });
    connect(m_btnOpt, &QPushButton::clicked, this, [this] { BtnOptClick(); });
    connect(m_btnInfo, &QPushButton::clicked, this, [this] { BtnInfoClick(); });
    connect(m_btnExit, &QPushButton::clicked, this, [this] { BtnExitClick(); });
    connect(m_btnDest, &QPushButton::clicked, this, [this] { BtnDestSelectClick(); });
    connect(m_btnStart, &QPushButton::clicked, this, [this] { BtnStartClick(); });
    connect(m_btnCancel, &QPushButton::clicked, this, [this] { BtnCancelClick(); });

    m_timer.setSingleShot(true);
    m_timer.setInterval(TickMs);
    // The slot uses m_batch, which is created on the next line, before any event loop can fire the
    // timer.
    connect(&m_timer, &QTimer::timeout, this, [this] { m_batch->Tick(); });
    m_batch = std::make_unique<SonpressBatch>(*this, m_texts);

    ensurePolished();
    // ensurePolished comes first so the size hint reflects the style. Five exit-button widths plus
    // 20 estimate the toolbar, plus 20 margin, and the larger of that and 370 wins; e.g. a
    // 75-pixel hint gives 75*5+20+20 = 415.
    const int exitRight = m_btnExit->sizeHint().width() * 5 + 20;
    setMinimumWidth(std::max(MinimumWidth, exitRight + 20));
    // A stored placement is restored only when all of it was saved; otherwise the window keeps its
    // own size.
    if (m_settings.HasPlacement())
        setGeometry(m_settings.Left, m_settings.Top, m_settings.Width, m_settings.Height);
    SetDestination(m_settings.LastDstPath);
}

TMainForm::~TMainForm() {
    // The timer stops before the batch is destroyed, so a pending timeout cannot call Tick on a
    // deleted batch.
    m_timer.stop();
    m_batch.reset();
}

QString TMainForm::text(const char* Key) const {
    return QString::fromStdString(m_texts.DisplayText(Key));
}

void TMainForm::ApplyCommandLine(const std::vector<std::string>& Args) {
    // An interactive start leaves the window as it is; the other forms set the destination first,
    // because BtnStartClick refuses to start without one.
    const StartCommand command = ParseCommandLine(Args);
    if (command.Mode == StartMode::Interactive)
        return;
    SetDestination(command.Destination);
    if (command.Mode == StartMode::ListFile) {
        try {
            AddToWorkList(ReadListFile(command.Source));
        } catch (const std::exception& e) {
            // The list file could not be read: the message is shown, no batch starts and the
            // window stays open.
            ShowError(e.what());
            return;
        }
    } else {
        AddToWorkList({command.Source});
    }
    // Set before starting, so errors raised during the run and BatchFinished treat this as a
    // command-line run.
    m_autoClose = true;
    BtnStartClick();
    // An empty work list starts nothing; the window then stays for the user.
    if (!m_batch->Running())
        m_autoClose = false;
}

void TMainForm::AddToWorkList(const std::vector<std::string>& Paths) {
    // The current list is read back and merged with the new paths, then the widget is rebuilt, so
    // duplicates collapse and the sort order holds after every add.
    fillWorkList(MergeWorkList(WorkList(), Paths));
}

void TMainForm::fillWorkList(const std::vector<std::string>& Items) {
    m_workList->clear();
    // Paths are file-system bytes and stay so; the list shows them decoded.
    for (const std::string& item : Items) {
        auto* row = new QListWidgetItem(QFile::decodeName(QByteArray::fromStdString(item)));
        row->setData(Qt::UserRole, QByteArray::fromStdString(item));
        m_workList->addItem(row);
    }
    // The item count decides whether Start is enabled.
    updateStart();
}

std::vector<std::string> TMainForm::WorkList() const {
    std::vector<std::string> items;
    for (int i = 0; i < m_workList->count(); ++i)
        items.push_back(m_workList->item(i)->data(Qt::UserRole).toByteArray().toStdString());
    return items;
}

void TMainForm::SetDestination(const std::string& Folder) {
    m_destination = WithTrailingSlash(Folder);
    m_destEdit->setText(QFile::decodeName(QByteArray::fromStdString(m_destination)));
    updateStart();
}

QString TMainForm::StatusText(int Panel) const {
    return m_panels[Panel]->text();
}

void TMainForm::BtnAddClick() {
    const QStringList files = QFileDialog::getOpenFileNames(
        this, text("LLWAVEDLG"),
        QFile::decodeName(QByteArray::fromStdString(m_settings.LastSrcPath)), AddFilter);
    if (files.isEmpty())
        return;
    std::vector<std::string> paths;
    for (const QString& file : files)
        paths.push_back(QFile::encodeName(file).toStdString());
    // The folder of the first chosen file, with a trailing slash, becomes the starting folder of
    // the next add dialog and is saved with the settings on close.
    m_settings.LastSrcPath =
        WithTrailingSlash(std::filesystem::path(paths.front()).parent_path().string());
    AddToWorkList(paths);
}

void TMainForm::BtnDelClick() {
    // The current row outlives a cleared selection (the end of a batch
    // clears it): only a selected item is removed.
    const QList<QListWidgetItem*> selected = m_workList->selectedItems();
    if (selected.isEmpty())
        return;
    // Only the first selected item is removed; the current row then stays at the same position or
    // moves to the new last row, e.g. removing row 4 of 5 items leaves 4 and selects row 3.
    const int row = m_workList->row(selected.front());
    delete m_workList->takeItem(row);
    if (m_workList->count() > 0)
        m_workList->setCurrentRow(std::min(row, m_workList->count() - 1));
    updateStart();
}

void TMainForm::BtnOptClick() {
    // The dialog lives on the stack; every widget made below is its child and goes with it.
    QDialog dialog(this);
    dialog.setWindowTitle(text("LLOPTION"));
    auto* layout = new QVBoxLayout(&dialog);
    const auto bitRates =
        choiceGroup(&dialog, layout, text("LLBITRATE"),
                    {"56 kBit/sec", "64 kBit/sec", "112 kBit/sec", "128 kBit/sec"},
                    BitRateChoiceIndex(m_settings.BitRate));
    const auto rates =
        choiceGroup(&dialog, layout, text("LLSAMPLERATE"), {" 22.05 kHz", "44.1 kHz"},
                    SampleRateChoiceIndex(m_settings.SampleRate));
    const auto modes = choiceGroup(&dialog, layout, text("LLMODE"), {"Mono", "Stereo"},
                                   m_settings.numChannels == 1 ? 0 : 1);
    auto* makeMp3 = new QCheckBox(text("LLMP3"), &dialog);
    makeMp3->setChecked(m_settings.MakeMP3);
    auto* makeMfi = new QCheckBox(text("LLMFI"), &dialog);
    makeMfi->setChecked(m_settings.MakeMFI);
    layout->addWidget(makeMp3);
    layout->addWidget(makeMfi);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Cancel)->setText(text("LLCANCEL"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // Cancel leaves the settings untouched; accepted changes stay in memory until closeEvent
    // writes them.
    if (dialog.exec() != QDialog::Accepted)
        return;
    // BitRateChoices must list the rates in the same order as the four captions above.
    m_settings.BitRate = BitRateChoices[checkedIndex(bitRates)];
    // Button 0 means 22050, anything else 44100, so a stored 32000 becomes 44100 once the dialog
    // is accepted.
    m_settings.SampleRate = checkedIndex(rates) == 0 ? 22050 : 44100;
    // Mono is button 0, giving 1 channel; Stereo gives 2.
    m_settings.numChannels = checkedIndex(modes) + 1;
    m_settings.MakeMP3 = makeMp3->isChecked();
    m_settings.MakeMFI = makeMfi->isChecked();
}

void TMainForm::BtnInfoClick() {
    QMessageBox::information(this, ProgramTitle, QString(ProgramTitle) + "  Version 1.00");
}

void TMainForm::BtnExitClick() {
    close();
}

void TMainForm::BtnDestSelectClick() {
    QFileDialog dialog(this, text("LLDESTSEL"),
                       QFile::decodeName(QByteArray::fromStdString(m_destination)));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setLabelText(QFileDialog::Reject, text("LLCANCEL"));
    // A cancelled dialog or an empty selection keeps the previous destination.
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        SetDestination(QFile::encodeName(dialog.selectedFiles().front()).toStdString());
}

void TMainForm::BtnStartClick() {
    // Nothing changes unless there is a destination and SonpressBatch::Start accepts the run, e.g.
    // an empty list starts nothing.
    if (m_destination.empty() || !m_batch->Start(WorkList(), m_destination, m_settings))
        return;
    // The destination becomes the stored last one only once a batch has started.
    m_settings.LastDstPath = m_destination;
    setBusy(true);
}

void TMainForm::BtnCancelClick() {
    m_batch->Cancel();
}

void TMainForm::SetStatus(int32_t Panel, const std::string& Text) {
    // Panel indexes the two-entry m_panels array, so it must be 0 or 1.
    m_panels[Panel]->setText(QString::fromStdString(Text));
}

void TMainForm::SetProgress(int32_t File, int32_t Total) {
    m_fileBar->setValue(File);
    m_totalBar->setValue(Total);
}

void TMainForm::SelectItem(int32_t Index) {
    // A negative index clears the selection, which BtnDelClick then treats as nothing to remove;
    // otherwise the row becomes current and selected.
    if (Index < 0)
        m_workList->clearSelection();
    else
        m_workList->setCurrentRow(Index);
}

void TMainForm::ShowError(const std::string& Text) {
    // Only a command-line run turns an error into exit status 1; the message is shown either way.
    if (m_autoClose)
        m_exitStatus = 1;
    platform::showUserMessage(Text);
}

void TMainForm::EnableTimer() {
    m_timer.start();
}

void TMainForm::ProcessMessages() {
    // Runs pending events, so clicks such as Cancel are handled while the batch is inside one of
    // its own calls.
    QApplication::processEvents();
}

void TMainForm::BatchFinished(bool Cancelled) {
    setBusy(false);
    if (m_autoClose) {
        m_autoClose = false;
        // A cancelled command-line run ends with status 1, so its caller can see that the run did
        // not finish.
        if (Cancelled)
            m_exitStatus = 1;
        // Leave the timer's call first; the close ends the program.
        QTimer::singleShot(0, this, [this] { close(); });
    }
}

void TMainForm::closeEvent(QCloseEvent* Event) {
    // Closing during a batch cancels it and stops the timer, so no further Tick runs; the close
    // then goes ahead.
    if (m_batch->Running()) {
        m_batch->Cancel();
        m_timer.stop();
    }
    // The stored frame is what the constructor passes to setGeometry on the next start.
    const QRect frame = geometry();
    m_settings.Left = frame.left();
    m_settings.Top = frame.top();
    m_settings.Width = frame.width();
    m_settings.Height = frame.height();
    m_settings.LastDstPath = m_destination;
    WriteSettings(m_settingsPath, m_settings); // a failed write is not worth a message at exit
    Event->accept();
}

void TMainForm::updateStart() {
    // Before the batch exists Start is simply enabled; after that it needs an idle batch, at least
    // one item and a destination.
    m_btnStart->setEnabled(
        !m_batch || (!m_batch->Running() && m_workList->count() > 0 && !m_destination.empty()));
}

void TMainForm::setBusy(bool Busy) {
    // While busy, every other button is disabled and Cancel is enabled; when idle again,
    // updateStart decides Start from the list and the destination.
    for (QPushButton* b : {m_btnAdd, m_btnDel, m_btnOpt, m_btnInfo, m_btnExit, m_btnDest})
        b->setEnabled(!Busy);
    m_btnCancel->setEnabled(Busy);
    if (Busy)
        m_btnStart->setEnabled(false);
    else
        updateStart();
}

} // namespace encoder
