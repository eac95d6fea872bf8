/*
 * Builds the CD copy window as a thin view of TCDCopyModel: button clicks, the drive combo, the
 * track list selection and a 500 ms timer are all forwarded to the model. The model's OnChanged
 * callback calls refresh, which repaints the track lines, the selection, the drive index, the
 * button states and the three status panels. A copy first asks the model, then gets a file name
 * from the save dialog or an installed hook, then hands a copy job to TCopyDlg while the timer is
 * paused. Child dialogs open modally, one of each kind at a time, and are freed with deleteLater
 * once they finish.
 */
#include "cdcopy/ui/cd_form.h"

#include "cdcopy/ui/cd_config_dlg.h"
#include "cdcopy/ui/cd_pictures.h"
#include "cdcopy/ui/copy_dlg.h"
#include "cdcopy/ui/track_list_box.h"

#include "show/language_texts.h"

#include "platform/user_message.h"
#include "platform/qt_modal.h"

#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace cdcopy::ui {

namespace {

// The width is fixed at 438; the height may range from 160 to 1000 and starts at 300.
constexpr int kWidth = 438;
constexpr int kMinHeight = 160;
constexpr int kMaxHeight = 1000;
constexpr int kPanelWidth = 100;
constexpr int kSectionWidth = 80;

QString text(int32_t Number) {
    return QString::fromStdString(show::LLStr(Number));
}

// Returns nullopt when the user cancels or nothing is selected. The default suffix adds .wav to a
// name typed without an extension.
std::optional<QString> saveDialog(QWidget* Parent) {
    QFileDialog dialog(Parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix("wav");
    dialog.setNameFilters({"Wave-Files (*.wav)", "All Files (*.*)"});
    dialog.selectFile("Track");
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().front();
}

// A function-local static, so one hook is shared by every window; it stays empty until
// SetSaveDialogHook sets it.
TCDForm::SaveDialogHook& saveHook() {
    static TCDForm::SaveDialogHook hook;
    return hook;
}

} // namespace

void TCDForm::SetSaveDialogHook(SaveDialogHook Hook) {
    saveHook() = std::move(Hook);
}

const TCDForm::SaveDialogHook& TCDForm::InstalledSaveDialogHook() {
    return saveHook();
}

QToolButton* TCDForm::toolButton(const char* Name, const QIcon& Icon) {
    auto* b = new QToolButton(this);
    b->setObjectName(Name);
    b->setIcon(Icon);
    b->setAutoRaise(true);
    return b;
}

TCDForm::TCDForm(TCDCopyHost& Host, QWidget* Parent) : QDialog(Parent) {
    setObjectName("CDForm");
    setMinimumSize(kWidth, kMinHeight);
    setMaximumSize(kWidth, kMaxHeight);
    resize(kWidth, 300);

    m_prev = toolButton("btnPrev", style()->standardIcon(QStyle::SP_MediaSkipBackward));
    m_next = toolButton("btnNext", style()->standardIcon(QStyle::SP_MediaSkipForward));
    m_play = toolButton("btnPlay", style()->standardIcon(QStyle::SP_MediaPlay));
    m_stop = toolButton("btnStop", style()->standardIcon(QStyle::SP_MediaStop));
    // The player buttons start disabled; refresh enables them from the model's button state.
    for (QToolButton* b : {m_prev, m_next, m_play, m_stop})
        b->setEnabled(false);
    m_eject = toolButton("btnEject", EjectIcon());
    m_options = toolButton("btnOptions", OptionsIcon());
    m_lblCdrom = new QLabel(this);
    m_lblCdrom->setObjectName("LblCDROM");
    m_devCombo = new QComboBox(this);
    m_devCombo->setObjectName("DevCombo");
    m_devCombo->setMaxVisibleItems(6);
    m_devCombo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_okBtn = new QPushButton("Exit", this);
    m_okBtn->setObjectName("OkBtn");
    m_copyBtn = new QPushButton("Start", this);
    m_copyBtn->setObjectName("CopyBtn");
    m_copyBtn->setAutoDefault(false);
    m_okBtn->setAutoDefault(false);

    // Two rows of tool bar: the window's width leaves the drive list too
    // little room beside the buttons.
    auto* bar = new QHBoxLayout;
    bar->setSpacing(2);
    for (QWidget* w : std::initializer_list<QWidget*>{m_prev, m_next, m_play, m_stop, m_eject, m_options})
        bar->addWidget(w);
    bar->addStretch();
    bar->addWidget(m_copyBtn);
    bar->addWidget(m_okBtn);
    auto* drives = new QHBoxLayout;
    drives->setSpacing(4);
    drives->addWidget(m_lblCdrom);
    drives->addWidget(m_devCombo, 1);

    // A standalone header with an empty four-column model that only carries the labels. The first
    // three sections are 80 px wide and the last stretches.
    m_header = new QHeaderView(Qt::Horizontal, this);
    m_header->setObjectName("Header");
    m_header->setModel(new QStandardItemModel(0, 4, m_header));
    m_header->setStretchLastSection(true);
    m_header->setSectionsClickable(false);
    m_header->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    for (int s = 0; s < 3; ++s)
        m_header->resizeSection(s, kSectionWidth);
    // The predicate reads m_model, which is created further down, so the list must not call it
    // before the model exists.
    m_list = new TTrackListBox(m_header, [this](int Row) { return m_model->IsAudioLine(Row); }, this);

    auto* status = new QHBoxLayout;
    status->setSpacing(2);
    for (std::size_t i = 0; i < m_panels.size(); ++i) {
        m_panels[i] = new QLabel(this);
        m_panels[i]->setObjectName(QString("StatusPanel%1").arg(i + 1));
        m_panels[i]->setMinimumWidth(kPanelWidth);
        m_panels[i]->setFrameShape(QFrame::Panel);
        m_panels[i]->setFrameShadow(QFrame::Sunken);
        status->addWidget(m_panels[i]);
    }
    status->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    layout->addLayout(bar);
    layout->addLayout(drives);
    layout->addWidget(m_header);
    layout->addWidget(m_list, 1);
    layout->addLayout(status);

    m_timer.setObjectName("Timer");
    m_timer.setInterval(500);
    connect(&m_timer, &QTimer::timeout, this, &TCDForm::TimerTimer);
    connect(m_prev, &QToolButton::clicked, this, [this] { m_model->PrevClick(); });
    connect(m_next, &QToolButton::clicked, this, [this] { m_model->NextClick(); });
    connect(m_play, &QToolButton::clicked, this, [this] { m_model->PlayClick(); });
    connect(m_stop, &QToolButton::clicked, this, [this] { m_model->StopClick(); });
    connect(m_eject, &QToolButton::clicked, this, [this] { m_model->EjectClick(); });
    connect(m_options, &QToolButton::clicked, this, &TCDForm::btnOptionsClick);
    connect(m_okBtn, &QPushButton::clicked, this, &QDialog::close);
    connect(m_copyBtn, &QPushButton::clicked, this, &TCDForm::CopyClick);
    // activated fires only on a user choice, not on the setCurrentIndex in refresh, so painting
    // never sends a drive change back to the model.
    connect(m_devCombo, qOverload<int>(&QComboBox::activated), this, &TCDForm::DevComboChange);
    // currentRowChanged also fires on the setCurrentRow in refresh; ListBoxClick ignores those
    // calls through m_refreshing.
    connect(m_list, &QListWidget::currentRowChanged, this, &TCDForm::ListBoxClick);

    // The model is made after every widget because OnChanged calls refresh, which touches them
    // all.
    m_model = std::make_unique<TCDCopyModel>(Host);
    m_model->OnChanged = [this] { refresh(); };
    for (const std::string& line : m_model->DriveLines())
        m_devCombo->addItem(QString::fromStdString(line));
    refresh();
    if (m_model->TimerEnabled())
        m_timer.start();
    FormShow();
}

TCDForm::~TCDForm() {
    // Clearing the callback stops the model from calling refresh on a window that is being
    // destroyed.
    m_model->OnChanged = nullptr;
    // Every dialog goes before the model: a copy dialog that has closed
    // but is not yet freed still holds its copy job over the model.
    qDeleteAll(findChildren<QDialog*>(Qt::FindDirectChildrenOnly));
}

void TCDForm::showEvent(QShowEvent* Event) {
    QDialog::showEvent(Event);
    FormShow();
}

void TCDForm::FormShow() {
    setWindowTitle(text(308));
    m_copyBtn->setText(text(17));
    m_okBtn->setText(text(153));
    m_lblCdrom->setText(text(309));
    auto* labels = static_cast<QStandardItemModel*>(m_header->model());
    labels->setHorizontalHeaderLabels({text(310), text(311), text(312), text(313)});
    for (int s = 0; s < 3; ++s)
        m_header->resizeSection(s, kSectionWidth);
    // The height is recomputed on each show from the current font's height plus 8 px.
    m_header->setFixedHeight(m_header->fontMetrics().height() + 8);
    m_prev->setToolTip(text(321));
    m_next->setToolTip(text(322));
    m_stop->setToolTip(text(323));
    m_play->setToolTip(text(324));
    m_eject->setToolTip(text(325));
    m_options->setToolTip(text(326));
    m_devCombo->setToolTip(text(327));
    m_okBtn->setToolTip(text(319));
    m_copyBtn->setToolTip(text(17));
}

void TCDForm::refresh() {
    m_refreshing = true;
    // The list is rebuilt only when the model's lines differ from the copy kept in m_shownLines,
    // not on every tick.
    if (m_model->TrackLines() != m_shownLines) {
        m_shownLines = m_model->TrackLines();
        m_list->SetLines(m_shownLines);
    }
    if (m_list->currentRow() != m_model->SelectedTrack())
        m_list->setCurrentRow(m_model->SelectedTrack());
    // Repaints the rows even when the lines are unchanged, so drawing that depends on the model
    // stays current.
    m_list->viewport()->update();
    m_devCombo->setCurrentIndex(m_model->DriveIndex());
    const TCDButtons& b = m_model->Buttons();
    m_prev->setEnabled(b.Prev);
    m_next->setEnabled(b.Next);
    m_play->setEnabled(b.Play);
    m_stop->setEnabled(b.Stop);
    m_eject->setEnabled(b.Eject);
    m_copyBtn->setEnabled(m_model->CopyEnabled());
    // Status() must hold at least three entries, one for each panel.
    for (std::size_t i = 0; i < m_panels.size(); ++i)
        m_panels[i]->setText(QString::fromStdString(m_model->Status()[i]));
    m_refreshing = false;
}

void TCDForm::TimerTimer() {
    m_model->TimerTimer();
}

void TCDForm::DevComboChange(int Index) {
    m_model->DevComboChange(Index);
}

void TCDForm::ListBoxClick() {
    if (!m_refreshing)
        m_model->SelectTrack(m_list->currentRow());
}

void TCDForm::CopyClick() {
    // Only one copy runs at a time, and the model may refuse to start it.
    if (m_copyDlg || !m_model->CopyClick())
        return;
    const SaveDialogHook& hook = saveHook();
    const std::optional<QString> file = hook ? hook(this) : saveDialog(this);
    if (!file)
        return;
    // The chosen path is encoded for the file system. A null job from the model ends the click
    // with nothing changed.
    std::unique_ptr<TCopyJob> job = m_model->NewCopyJob(QFile::encodeName(*file).toStdString());
    if (!job)
        return;
    // The tick is paused in both the window and the model while the copy runs; the finished
    // handler restarts both.
    m_timer.stop();
    m_model->SetTimerEnabled(false);
    m_copyDlg = new TCopyDlg(std::move(job), this);
    connect(m_copyDlg, &QDialog::finished, this, [this] {
        // deleteLater, because the dialog is still inside its own finished signal.
        m_copyDlg->deleteLater();
        m_copyDlg = nullptr;
        m_model->SetTimerEnabled(true);
        m_timer.start();
    });
    platform::openModal(*m_copyDlg);
}

void TCDForm::btnOptionsClick() {
    // A second click while the settings dialog is open does nothing.
    if (m_configDlg)
        return;
    m_configDlg = new TCDConfigDlg(m_model->Reader(), this);
    connect(m_configDlg, &QDialog::finished, this, [this] {
        m_configDlg->deleteLater();
        m_configDlg = nullptr;
    });
    platform::openModal(*m_configDlg);
}

void TCDForm::FormClose() {
    m_timer.stop();
    m_model->Close();
}

// Accept, reject, the Exit button and the close box all end here, so the timer is always stopped
// and the model always closed.
void TCDForm::done(int Result) {
    FormClose();
    QDialog::done(Result);
}

} // namespace cdcopy::ui
