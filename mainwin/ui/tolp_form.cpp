/*
 * Builds the export dialog's controls in code and forwards everything to a TTOLPModel it owns. The
 * constructor lays out three path fields with "..." buttons, a two-choice signal mode group and
 * Start, Cancel and Close, then loads the model's fields into them. Start and the user's closing
 * copy the controls into the model through takeFields. The browse buttons and the card menu fill
 * the fields through hooks. The model calls back through the TTOLPView overrides to show errors,
 * enable controls, run the single-shot timer and close. Every close passes done, and the window
 * frees itself with deleteLater, delayed while Start is still running.
 */
#include "mainwin/ui/tolp_form.h"

#include "show/language_texts.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace mainwin {

namespace fs = std::filesystem;

namespace {

// QString::fromStdString reads the bytes as UTF-8, and takeFields converts back with toStdString
// the same way.
QString qs(const std::string& Text) {
    return QString::fromStdString(Text);
}

QToolButton* ellipsisButton(QWidget* Parent, const char* Name) {
    auto* b = new QToolButton(Parent);
    b->setObjectName(Name);
    b->setText("...");
    return b;
}

QLineEdit* field(QWidget* Parent, const char* Name) {
    auto* e = new QLineEdit(Parent);
    e->setObjectName(Name);
    // Each field is at least 320 pixels wide, which sets the width of the grid's first column.
    e->setMinimumWidth(320);
    return e;
}

} // namespace

TTOLPDlg::TTOLPDlg(TTOLPHost& Host, TShowRender& Render, TTOLPDlgHooks Hooks, QWidget* Parent)
    : QDialog(Parent), m_hooks(std::move(Hooks)) {
    setObjectName("TOLPDlg");
    // The model gets this dialog as its view, so its calls come back through the TTOLPView
    // overrides below.
    m_model = std::make_unique<TTOLPModel>(*this, Host, Render);

    auto* grid = new QGridLayout;
    m_editTempWavFile = field(this, "EditTempWavFile");
    m_editSonpressFileName = field(this, "EditSonpressFileName");
    m_editCardFolder = field(this, "EditCardFolder");
    m_speedButton1 = ellipsisButton(this, "SpeedButton1");
    m_speedButton2 = ellipsisButton(this, "SpeedButton2");
    m_speedButton3 = ellipsisButton(this, "SpeedButton3");
    QLineEdit* edits[3] = {m_editTempWavFile, m_editSonpressFileName, m_editCardFolder};
    QToolButton* buttons[3] = {m_speedButton1, m_speedButton2, m_speedButton3};
    // Each path takes two grid rows: its label spans both columns on row 2*row, and its field and
    // button share row 2*row+1. For example, the card folder (row 2) has its label on grid row 4
    // and its field on row 5.
    for (int row = 0; row < 3; ++row) {
        m_labels[row] = new QLabel(this);
        // The buddy lets the label's mnemonic move focus into its field.
        m_labels[row]->setBuddy(edits[row]);
        grid->addWidget(m_labels[row], row * 2, 0, 1, 2);
        grid->addWidget(edits[row], row * 2 + 1, 0);
        grid->addWidget(buttons[row], row * 2 + 1, 1);
    }
    // The menu stays empty here; SpeedButton3Click refills it on every click.
    m_cardMenu = new QMenu(this);
    m_cardMenu->setObjectName("CardMenu");

    m_rgSignalMode = new QGroupBox(this);
    m_rgSignalMode->setObjectName("RGSignalMode");
    auto* modes = new QHBoxLayout(m_rgSignalMode);
    // Both radio buttons have the group box as parent, so Qt's auto-exclusivity keeps at most one
    // checked.
    for (int i = 0; i < 2; ++i) {
        m_signalModes[i] = new QRadioButton(m_rgSignalMode);
        modes->addWidget(m_signalModes[i]);
    }

    m_btnStart = new QPushButton(this);
    m_btnStart->setObjectName("BtnStart");
    m_btnCancel = new QPushButton(this);
    m_btnCancel->setObjectName("BtnCancel");
    m_btnClose = new QPushButton(this);
    m_btnClose->setObjectName("BtnClose");
    // Enter in a field must not start an export.
    for (QPushButton* b : {m_btnStart, m_btnCancel, m_btnClose})
        b->setAutoDefault(false);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(m_btnStart);
    row->addWidget(m_btnCancel);
    row->addWidget(m_btnClose);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(m_rgSignalMode);
    layout->addLayout(row);

    // Single-shot, so each StartTimer call gives at most one tick.
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] { tOLPTimerTimer(); });
    connect(m_btnStart, &QPushButton::clicked, this, [this] { BtnStartClick(); });
    connect(m_btnCancel, &QPushButton::clicked, this, [this] { BtnCancelClick(); });
    connect(m_btnClose, &QPushButton::clicked, this, [this] { BtnCloseClick(); });
    connect(m_speedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
    connect(m_speedButton2, &QToolButton::clicked, this, [this] { SpeedButton2Click(); });
    connect(m_speedButton3, &QToolButton::clicked, this, [this] { SpeedButton3Click(); });
    // QDialog::done emits finished, so this runs after the done override below has already handed
    // the fields to the model.
    connect(this, &QDialog::finished, this, [this] {
        // Closed while Start runs (the render's start lets waiting window
        // events through): freed once Start has returned, not under it.
        if (m_starting)
            m_freeAfterStart = true;
        else
            deleteLater();
    });

    localizeCaptions();
    const TTOLPFields& f = m_model->Fields();
    m_editTempWavFile->setText(qs(f.TempWavFile));
    m_editSonpressFileName->setText(qs(f.SonpressFileName));
    m_editCardFolder->setText(qs(f.CardFolder));
    // Any SignalMode other than 1 checks the first button; 0 and 7 both select index 0.
    m_signalModes[f.SignalMode == 1 ? 1 : 0]->setChecked(true);
}

// The timer is stopped before the model goes, so no later timeout reaches tOLPTimerTimer. The
// reset ends the model while every child control still exists.
TTOLPDlg::~TTOLPDlg() {
    // The model ends a running render; nothing reaches this window from it.
    m_timer.stop();
    m_model.reset();
}

void TTOLPDlg::localizeCaptions() {
    // Captions are fetched from the static TTOLPModel::Captions each time rather than stored.
    const TTOLPCaptions c = TTOLPModel::Captions();
    setWindowTitle(qs(c.Window));
    m_labels[0]->setText(qs(c.WaveLabel));
    m_labels[1]->setText(qs(c.ToolLabel));
    m_labels[2]->setText(qs(c.CardLabel));
    m_btnStart->setText(qs(c.Start));
    m_btnCancel->setText(qs(c.Cancel));
    m_btnClose->setText(qs(c.Close));
    for (int i = 0; i < 2; ++i)
        m_signalModes[i]->setText(qs(c.SignalModes[i]));
}

// Overwrites the model's fields with whatever the controls show. Only index 1 of the radio pair is
// read, so SignalMode is 1 exactly when the second button is checked.
void TTOLPDlg::takeFields() {
    TTOLPFields& f = m_model->Fields();
    f.TempWavFile = m_editTempWavFile->text().toStdString();
    f.SonpressFileName = m_editSonpressFileName->text().toStdString();
    f.CardFolder = m_editCardFolder->text().toStdString();
    f.SignalMode = m_signalModes[1]->isChecked() ? 1 : 0;
}

// Does nothing once closing has begun. m_starting brackets Start because Start can let window
// events through, and a close during it must not free the dialog under this frame.
void TTOLPDlg::BtnStartClick() {
    if (m_closing)
        return;
    takeFields();
    m_starting = true;
    m_model->Start();
    m_starting = false;
    // The dialog finished during Start, so it is freed now, after Start has returned; the field
    // update below is skipped.
    if (m_freeAfterStart) {
        deleteLater();
        return;
    }
    // The stored wave name may differ from what was typed ("SHOW.wav").
    if (m_model->GetState() != TTOLPModel::State::Closed)
        m_editTempWavFile->setText(qs(m_model->Fields().TempWavFile));
}

// The fields are not taken here; Cancel acts on what the last Start used.
void TTOLPDlg::BtnCancelClick() {
    m_model->Cancel();
}

void TTOLPDlg::BtnCloseClick() {
    // reject reaches the done override, which takes the fields and closes the model.
    reject();
}

// Without a FileName hook the button does nothing. The filter has the form "caption
// (*.wav)|*.wav", and a cancelled dialog leaves the field as it was.
void TTOLPDlg::SpeedButton1Click() {
    if (!m_hooks.FileName)
        return;
    const TTOLPCaptions c = TTOLPModel::Captions();
    TFileDialog d;
    d.Filter = c.SaveFilter + " (*.wav)|*.wav";
    d.Title = c.SaveTitle;
    d.DefaultExt = "wav";
    d.InitialName = m_editTempWavFile->text().toStdString();
    // true asks the hook for a save dialog.
    if (const std::optional<fs::path> name = m_hooks.FileName(d, true))
        m_editTempWavFile->setText(qs(name->string()));
}

// This is an open dialog with only a title and the current text, and no filter.
void TTOLPDlg::SpeedButton2Click() {
    if (!m_hooks.FileName)
        return;
    TFileDialog d;
    d.Title = TTOLPModel::Captions().OpenTitle;
    d.InitialName = m_editSonpressFileName->text().toStdString();
    if (const std::optional<fs::path> name = m_hooks.FileName(d, false))
        m_editSonpressFileName->setText(qs(name->string()));
}

// The menu is rebuilt on every click so it lists the folders suggested now. The separator is added
// only when there are suggestions, so an empty list leaves just the folder-dialog item.
void TTOLPDlg::SpeedButton3Click() {
    m_cardMenu->clear();
    for (const fs::path& folder : SuggestedCardFolders()) {
        const QString name = qs(folder.string());
        // Each action keeps its own copy of the folder text.
        m_cardMenu->addAction(name, this, [this, name] { m_editCardFolder->setText(name); });
    }
    if (!m_cardMenu->isEmpty())
        m_cardMenu->addSeparator();
    // The last item's text is the card caption plus "...". It asks PickFolder starting from the
    // current field and writes only a chosen folder.
    m_cardMenu->addAction(qs(TTOLPModel::Captions().CardLabel) + "...", this, [this] {
        if (!m_hooks.PickFolder)
            return;
        if (const std::optional<std::string> folder =
                m_hooks.PickFolder(TTOLPModel::Captions().CardLabel, m_editCardFolder->text().toStdString()))
            m_editCardFolder->setText(qs(*folder));
    });
    // The menu pops up at the button's bottom-left corner, without blocking.
    m_cardMenu->popup(m_speedButton3->mapToGlobal(QPoint(0, m_speedButton3->height())));
}

// The model acts on the tick first. A nonzero ToolId is then reported to the owner, and 0 reports
// nothing.
void TTOLPDlg::tOLPTimerTimer() {
    m_model->TOLPTimerTimer();
    if (m_model->ToolId() != 0 && m_hooks.ToolStarted)
        m_hooks.ToolStarted(m_model->ToolId());
}

void TTOLPDlg::ShowError(const std::string& Text) {
    if (m_hooks.Message)
        m_hooks.Message(Text);
}

// Disabling the group box also disables both radio buttons inside it.
void TTOLPDlg::EnableStart(bool Enabled) {
    // While the export runs its fields are what it uses: they wait with Start.
    m_btnStart->setEnabled(Enabled);
    for (QWidget* w : std::initializer_list<QWidget*>{m_editTempWavFile, m_editSonpressFileName, m_editCardFolder,
                                                      m_speedButton1, m_speedButton2, m_speedButton3, m_rgSignalMode})
        w->setEnabled(Enabled);
}

void TTOLPDlg::StartTimer(int32_t Ms) {
    m_timer.start(Ms);
}

void TTOLPDlg::StopTimer() {
    m_timer.stop();
}

// Called by the model. Setting m_closing first makes the done override skip takeFields and the
// model's Close, and the base done is called directly with Accepted. Repeated calls do nothing.
void TTOLPDlg::CloseDialog() {
    if (m_closing)
        return;
    m_closing = true;
    QDialog::done(QDialog::Accepted);
}

// The user's routes arrive with m_closing false. The model is told to close only once, and the
// base done then hides the dialog and emits finished.
void TTOLPDlg::done(int Result) {
    if (!m_closing) {
        // Closed by the user: the fields are kept, a running export ends.
        m_closing = true;
        takeFields();
        m_model->Close();
    }
    QDialog::done(Result);
}

} // namespace mainwin
