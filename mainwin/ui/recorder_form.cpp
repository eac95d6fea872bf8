/*
 * Builds the recorder dialog's widgets and layout, then hands every user action to a
 * TRecorderModel it owns and repaints from that model. The constructor gives the model the two
 * meters and points its OnChanged callback at refresh and its OnCloseRequest at accept, so the
 * model drives both painting and closing. Timer1 passes each tick to the model. done stops the
 * timer and calls FormClose before the dialog ends, and the destructor clears the callbacks.
 * refresh writes every control from the model, blocking signals where writing could echo back as a
 * user action.
 */
#include "mainwin/ui/recorder_form.h"

#include "engine/ui/mm_displays.h"
#include "engine/ui/mm_slider.h"
#include "engine/ui/mm_speed_button.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>

namespace mainwin::ui {

namespace {

// Fixed client size in pixels; setFixedSize in the constructor keeps the user from resizing the
// dialog.
constexpr int kClientWidth = 371;
constexpr int kClientHeight = 256;
constexpr uint32_t kRed = 0x0000FF; // a colour reference: blue in the high byte

QString qtext(const std::string& Text) {
    return QString::fromStdString(Text);
}

} // namespace

/// The target's panel: a long path keeps its file name in sight (the middle
/// gives way), the whole name is its tip.
class TNamePanel : public QLabel {
public:
    using QLabel::QLabel;
    // Keeps the full name so each resize elides again from the whole text, not from an already
    // shortened one.
    void SetName(const QString& Name) {
        m_name = Name;
        setToolTip(Name);
        elide();
    }

protected:
    // Elides after the base class has taken the new size, so the cut follows the panel's current
    // width.
    void resizeEvent(QResizeEvent* Event) override {
        QLabel::resizeEvent(Event);
        elide();
    }

private:
    // Elides to the inner width less 4 pixels, clamped at zero: a contents width of 200 gives 196,
    // one of 3 gives 0 rather than -1.
    void elide() { setText(fontMetrics().elidedText(m_name, Qt::ElideMiddle, std::max(contentsRect().width() - 4, 0))); }

    QString m_name;
};

namespace {

/// Label as a sunken status panel.
template <typename Label>
Label* panel(Label* Panel, const char* Name) {
    // Works for QLabel and TNamePanel alike and returns the panel, so it can be created and styled
    // in one expression.
    Panel->setObjectName(Name);
    Panel->setFrameShape(QFrame::Panel);
    Panel->setFrameShadow(QFrame::Sunken);
    Panel->setMinimumHeight(20);
    return Panel;
}

// Each meter shows one channel in dB with step-up decay at 9, no peak hold and scale marks at 80
// and 90; the model's connector feeds it once the model exists.
engine::TMMMeter* meter(const char* Name, engine::TMMDisplayChannel Channel, QWidget* Parent) {
    auto* m = new engine::TMMMeter(Parent);
    m->setObjectName(Name);
    m->SetChannel(Channel);
    m->SetCaption("dB");
    m->SetDecayMode(engine::dmStepUp);
    m->SetDecay(9);
    m->SetPeakHold(false);
    m->SetScaleMarks({80, 90});
    m->setMinimumSize(150, 70);
    return m;
}

} // namespace

// Widgets come first, then layouts, then the model, because the model needs the meters and refresh
// touches every widget. SetCaptions and the first refresh run before the timer starts, and the
// timer starts only when the model says so.
TRecordForm::TRecordForm(TRecorderDialogs& Dialogs, QWidget* Parent, TRecorderMemory& Memory) : QDialog(Parent) {
    setObjectName("RecordForm");
    setFixedSize(kClientWidth, kClientHeight);

    m_meterL = meter("MMMeterL", engine::chLeft, this);
    m_meterR = meter("MMMeterR", engine::chRight, this);
    m_panelFileName = panel(new TNamePanel(this), "PanelFileName");
    m_btnFile = new QPushButton(this);
    m_btnFile->setObjectName("BtnFile");
    m_led = new engine::TMMLight(this);
    m_led->setObjectName("MMLED1");
    m_led->SetColor(kRed);
    m_led->setFixedSize(14, 14);
    m_lblRec = new QLabel("Rec", this);
    m_lblRec->setObjectName("LblRec");
    m_cbAutoStart = new QCheckBox(this);
    m_cbAutoStart->setObjectName("CBAutoStart");
    m_autoSlider = new engine::TMMSlider(this);
    m_autoSlider->setObjectName("AutoSlider");
    m_autoSlider->SetRange(TRecorderModel::SliderMin, TRecorderModel::SliderMax);
    m_lblLevel = new QLabel(this);
    m_lblLevel->setObjectName("LblLevel");
    m_rateGroup = new QGroupBox(this);
    m_rateGroup->setObjectName("SampleRateGroup");
    m_rate44 = new QRadioButton(m_rateGroup);
    m_rate44->setObjectName("SampleRate44");
    m_rate48 = new QRadioButton(m_rateGroup);
    m_rate48->setObjectName("SampleRate48");
    // Ids 0 and 1 are what SampleRateGroupClick receives and what refresh compares RateItem
    // against.
    m_rateButtons = new QButtonGroup(this);
    m_rateButtons->addButton(m_rate44, 0);
    m_rateButtons->addButton(m_rate48, 1);
    m_panelTime = panel(new QLabel(this), "PanelTime");
    m_panelFree = panel(new QLabel(this), "PanelFree");
    m_panelLost = new QLabel(this);
    m_panelLost->setObjectName("PanelLost");
    m_panelLost->setStyleSheet("color: #c00000");
    m_btnStart = new engine::TMMSpeedButton(this);
    m_btnStart->setObjectName("BtnStart");
    // A group of one that may come up: the button shows whether it records.
    m_btnStart->SetGroupIndex(1);
    m_btnStart->SetAllowAllUp(true);
    m_btnStop = new engine::TMMSpeedButton(this);
    m_btnStop->setObjectName("BtnStop");
    m_btnInsert = new QPushButton(this);
    m_btnInsert->setObjectName("BtnInsert");
    m_btnExit = new QPushButton(this);
    m_btnExit->setObjectName("BtnExit");
    for (QPushButton* b : {m_btnFile, m_btnInsert, m_btnExit})
        b->setAutoDefault(false);

    m_autoSlider->setFixedHeight(22);
    // Reserves room for the widest level text plus 4 pixels, so the label keeps its width and the
    // slider does not shift as the level changes.
    m_lblLevel->setMinimumWidth(m_lblLevel->fontMetrics().horizontalAdvance("- 90 dB") + 4);
    m_btnStart->setMinimumSize(56, 25);
    m_btnStop->setMinimumSize(56, 25);

    auto* meters = new QHBoxLayout;
    meters->addWidget(m_meterL);
    meters->addWidget(m_meterR);
    auto* file = new QHBoxLayout;
    file->addWidget(m_panelFileName, 1);
    file->addWidget(m_btnFile);
    auto* rate = new QVBoxLayout(m_rateGroup);
    rate->setContentsMargins(6, 0, 6, 0);
    rate->setSpacing(0);
    rate->addWidget(m_rate44);
    rate->addWidget(m_rate48);
    auto* level = new QHBoxLayout;
    level->addWidget(m_autoSlider, 1);
    level->addWidget(m_lblLevel);
    auto* autoStart = new QVBoxLayout;
    autoStart->setSpacing(2);
    autoStart->addWidget(m_cbAutoStart);
    autoStart->addLayout(level);
    auto* middle = new QHBoxLayout;
    middle->addLayout(autoStart, 1);
    middle->addWidget(m_rateGroup);
    auto* panels = new QHBoxLayout;
    panels->addWidget(m_panelTime);
    panels->addWidget(m_panelFree, 1);
    panels->addWidget(m_panelLost, 1);
    panels->addWidget(m_led);
    panels->addWidget(m_lblRec);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(4);
    buttons->addWidget(m_btnStart);
    buttons->addWidget(m_btnStop);
    buttons->addStretch();
    buttons->addWidget(m_btnInsert);
    buttons->addWidget(m_btnExit);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(4);
    layout->addLayout(meters, 1);
    layout->addLayout(file);
    layout->addLayout(middle);
    layout->addLayout(panels);
    layout->addLayout(buttons);

    // OnChanged repaints the window; OnCloseRequest ends the dialog through accept, which reaches
    // done.
    m_model = std::make_unique<TRecorderModel>(Dialogs, Memory);
    m_model->MMConnector().SetMeter1(m_meterL);
    m_model->MMConnector().SetMeter2(m_meterR);
    m_model->OnChanged = [this] { refresh(); };
    m_model->OnCloseRequest = [this] { accept(); };

    m_timer1.setObjectName("Timer1");
    m_timer1.setInterval(TRecorderModel::TimerIntervalMs);
    connect(&m_timer1, &QTimer::timeout, this, &TRecordForm::Timer1Timer);
    connect(m_btnFile, &QPushButton::clicked, this, [this] { m_model->BtnFileClick(); });
    // Insert and Exit share BtnExitClick; true tells the model the take is to be inserted, which
    // the launcher later reads through InsertFileName.
    connect(m_btnInsert, &QPushButton::clicked, this, [this] { m_model->BtnExitClick(true); });
    connect(m_btnExit, &QPushButton::clicked, this, [this] { m_model->BtnExitClick(false); });
    // clicked fires only for the user's click, never for the setChecked calls in refresh.
    connect(m_cbAutoStart, &QCheckBox::clicked, this, [this](bool Checked) { m_model->CBAutoStartClick(Checked); });
    connect(m_rateButtons, &QButtonGroup::idClicked, this, [this](int Id) { m_model->SampleRateGroupClick(Id); });
    m_autoSlider->OnChange = [this](engine::TMMSlider* Slider) { m_model->AutoSliderChange(Slider->Position()); };
    m_btnStart->OnClick = [this](engine::TMMSpeedButton*) {
        m_model->BtnStartClick();
        refresh(); // the button shows the model's state, not its own toggle
    };
    m_btnStop->OnClick = [this](engine::TMMSpeedButton*) { m_model->BtnStopClick(); };

    SetCaptions();
    refresh();
    if (m_model->TimerEnabled())
        m_timer1.start();
}

// Clears the callbacks that capture this, because m_model outlives this body as a member and must
// not call refresh or accept on a window being destroyed.
TRecordForm::~TRecordForm() {
    m_timer1.stop();
    m_model->OnChanged = nullptr;
    m_model->OnCloseRequest = nullptr;
}

void TRecordForm::SetCaptions() {
    const TRecorderCaptions c = TRecorderModel::Captions();
    setWindowTitle(qtext(c.Window));
    m_cbAutoStart->setText(qtext(c.AutoStart));
    m_rateGroup->setTitle(qtext(c.SampleRate));
    m_btnInsert->setText(qtext(c.Insert));
    m_btnFile->setText(qtext(c.File));
    m_btnStop->SetCaption(qtext(c.Stop));
    m_btnStart->SetCaption(qtext(c.Start));
    m_btnExit->setText(qtext(c.Exit));
    m_rate44->setText(qtext(c.Rate44));
    m_rate48->setText(qtext(c.Rate48));
}

void TRecordForm::SetTargetFile(const std::string& FileName) {
    m_model->SetTargetFile(FileName);
}

void TRecordForm::Timer1Timer() {
    m_model->Timer1Timer();
}

// The timer stops first so no tick reaches the model after FormClose; QDialog::done then hides the
// dialog and emits finished.
void TRecordForm::done(int Result) {
    m_timer1.stop();
    m_model->FormClose();
    QDialog::done(Result);
}

// Reads only from the model; runs after every model change and after a click on Start.
void TRecordForm::refresh() {
    const TRecorderModel& m = *m_model;
    const TRecorderButtons& b = m.Buttons();
    m_btnStart->setEnabled(b.Start);
    m_btnStart->SetDown(b.StartDown);
    m_btnStop->setEnabled(b.Stop);
    m_btnExit->setEnabled(b.Exit);
    m_btnFile->setEnabled(b.File);
    m_btnInsert->setEnabled(b.Insert);
    m_led->SetLit(b.Rec);
    m_rateGroup->setEnabled(b.SampleRate);
    {
        // Blocks the group while the checked button is set, so this cannot reach the model as a
        // click; a RateItem of 1 checks the 48 button and any other value checks the 44 one.
        const QSignalBlocker blockRate(m_rateButtons);
        (m.RateItem() == 1 ? m_rate48 : m_rate44)->setChecked(true);
    }
    {
        const QSignalBlocker blockBox(m_cbAutoStart);
        m_cbAutoStart->setChecked(m.AutoStartChecked());
    }
    m_autoSlider->SetPosition(m.SliderPosition());
    m_lblLevel->setText(qtext(m.LblLevel()));
    // SetName also updates the tooltip and elides the text again.
    m_panelFileName->SetName(qtext(m.PanelFileName()));
    m_panelTime->setText(qtext(m.PanelTime()));
    m_panelFree->setText(qtext(m.PanelFree()));
    m_panelLost->setText(qtext(m.PanelLost()));
}

} // namespace mainwin::ui
