/*
 * Builds the lane header widgets over their models. Each constructor creates its child controls
 * once, passes their clicks and slider moves to the model, and connects the model's OnViewChanged
 * to sync, which copies the model's title, volume, mute or inactive state back into the controls.
 * Placement is redone on resize and on bevel changes by LayoutControls, which takes rectangles and
 * visibility from LayoutAudioHeader or LayoutLaneHeader. The audio header also shows or hides its
 * peak meter as the model's peak hold decides, and lays itself out again only when that visibility
 * flips.
 */
#include "arranger/ui/status_panels.h"

#include "arranger/ui/input_query.h"
#include "engine/ui/font_substitutes.h"
#include "engine/ui/mm_level_meter.h"
#include "engine/ui/mm_slider.h"
#include "engine/ui/mm_speed_button.h"
#include "engine/ui/qt_color.h"
#include "show/language_texts.h"

#include <QEvent>
#include <QMouseEvent>

namespace arranger {

namespace {

// Every header button comes from here: a speed button in the given group that may be released with
// all others up, silver while down, HeaderButtonSize tall, and with Tag holding the value that the
// jump and range handlers pass to the model.
engine::TMMSpeedButton* makeButton(QWidget* parent, const char* caption, int32_t groupIndex,
                                   int32_t tag, int32_t width, const std::string& hint) {
    auto* button = new engine::TMMSpeedButton(parent);
    button->SetCaption(QString::fromUtf8(caption));
    button->SetGroupIndex(groupIndex);
    button->SetAllowAllUp(true);
    button->SetDownColor(engine::clSilver);
    button->Tag = tag;
    button->resize(width, HeaderButtonSize);
    button->setToolTip(QString::fromStdString(hint));
    button->setFont(engine::DefaultPanelFont());
    return button;
}

} // namespace

TStatusPanel::TStatusPanel(QWidget* Parent) : TMMCustomPanel(Parent) {
    // The derived constructors build their controls only after this, which is why both
    // LayoutControls overrides return early while m_title is still null.
    resize(115, 50);
}

void TStatusPanel::resizeEvent(QResizeEvent* event) {
    TMMCustomPanel::resizeEvent(event);
    LayoutControls();
}

// The bevel's extent is an input of both layout functions, so a bevel change has to place the
// controls again.
void TStatusPanel::BevelChanged() {
    TMMCustomPanel::BevelChanged();
    LayoutControls();
}

QLabel* TStatusPanel::makeTitle() {
    auto* title = new QLabel(QStringLiteral("untitled"), this);
    title->setFont(engine::SubstituteFont("MS Sans Serif", 8));
    // The translucent background lets the header's own colour show behind the text.
    title->setAttribute(Qt::WA_TranslucentBackground);
    QPalette palette = title->palette();
    palette.setColor(QPalette::WindowText, Qt::black);
    title->setPalette(palette);
    title->setObjectName(QStringLiteral("Title"));
    return title;
}

// --- Audio header ----------------------------------------------------------

TAudioStatusPanel::TAudioStatusPanel(QWidget* Parent) : TStatusPanel(Parent) {
    m_mute = makeButton(this, "M", 1, 0, HeaderButtonSize, "Mute");
    m_mute->setObjectName(QStringLiteral("MuteButton"));
    // The button's Down state after the click goes to the model; the button shows the model's
    // Muted() again once sync runs.
    m_mute->OnClick = [this](engine::TMMSpeedButton* sender) {
        m_model.MuteClicked(sender->Down());
    };

    m_slider = new engine::TMMSlider(this);
    m_slider->setObjectName(QStringLiteral("VolumeSlider"));
    // The volume range and its unity starting point come from the model, and the slider moves
    // logarithmically across that range.
    m_slider->SetRange(0, TAudioStatusModel::VolumeMax);
    m_slider->SetPosition(TAudioStatusModel::VolumeUnity);
    m_slider->SetLogarithmic(true);
    m_slider->SetGrooveSize(1);
    m_slider->SetThumbSize(QSize(15, 18));
    m_slider->setToolTip(QStringLiteral("Volume"));
    m_slider->resize(80, HeaderSliderHeight);
    m_slider->OnChange = [this](engine::TMMSlider* sender) { m_model.SliderMoved(sender->Position()); };

    m_meter = new engine::TMMLevelMeter(this);
    m_meter->setObjectName(QStringLiteral("PeakMeter"));
    m_meter->SetBorderSpace(1);
    m_meter->SetSpotWidth(2);
    m_meter->Model().PeakSpeed = 1;
    m_meter->Model().Decay = 7;
    m_meter->Model().SetSensitivity(-24);
    // The meter starts hidden, and only LayoutControls shows it, when the layout's ShowMeter is
    // set.
    m_meter->hide();

    m_title = makeTitle();
    // The callback is set only after the mute button, slider and title exist, because sync touches
    // all three; Changed then gives the new slider the header's colours, and Reset runs last.
    m_model.OnViewChanged = [this] { sync(); };
    Changed();
    Reset();
}

TAudioStatusPanel::~TAudioStatusPanel() {
    // Cleared first so that nothing the model does while the panel is being destroyed reaches
    // sync.
    m_model.OnViewChanged = nullptr;
}

void TAudioStatusPanel::Reset() {
    m_model.Reset();
}

void TAudioStatusPanel::sync() {
    m_title->setText(QString::fromStdString(m_model.Title()));
    m_slider->SetPosition(m_model.Volume());
    m_mute->SetDown(m_model.Muted());
}

void TAudioStatusPanel::Changed() {
    // The slider's bevel and groove follow the header's colour.
    if (m_slider) {
        m_slider->SetBevelColor(Color());
        m_slider->SetGrooveColor(Color());
    }
    TStatusPanel::Changed();
}

void TAudioStatusPanel::SetPeak(int32_t P) {
    // Visibility is read before and after the hold takes P. The meter is redrawn only when SetPeak
    // returns true, and the controls are placed again only when visibility flips, since the meter
    // takes the title's place.
    const bool wasVisible = m_model.PeakHold().MeterVisible();
    if (m_model.PeakHold().SetPeak(P))
        m_meter->Update(P);
    if (wasVisible != m_model.PeakHold().MeterVisible())
        LayoutControls();
}

void TAudioStatusPanel::ResetPeak() {
    // Clearing always relays out, since the meter may have been the visible control.
    m_model.PeakHold().Reset();
    m_meter->Clear();
    LayoutControls();
}

void TAudioStatusPanel::LayoutControls() {
    if (!m_title)
        return;
    const TAudioHeaderLayout layout =
        LayoutAudioHeader(width(), height(), GetBevelExtent(), m_model.PeakHold().MeterVisible());
    // When Place is false, the geometries stay as they were and only the visibility flags are
    // applied.
    if (layout.Place) {
        m_mute->setGeometry(engine::toQRect(layout.Mute));
        m_slider->setGeometry(engine::toQRect(layout.Slider));
        m_meter->setGeometry(engine::toQRect(layout.Meter));
        m_title->setGeometry(engine::toQRect(layout.Title));
    }
    m_mute->setVisible(layout.ShowMute);
    m_slider->setVisible(layout.ShowSlider);
    m_meter->setVisible(layout.ShowMeter);
    m_title->setVisible(layout.ShowTitle);
}

// --- Slide and aux headers --------------------------------------------------

TLaneStatusPanel::TLaneStatusPanel(TLaneStatusKind Kind, QWidget* Parent)
    : TStatusPanel(Parent), m_model(Kind) {
    // Like mute, InActive is in group 1 with tag 0. Jump and range share group 0 and carry tags 1
    // and 2, which ButtonClicked receives.
    m_inActive = makeButton(this, "I", 1, 0, HeaderButtonSize, show::LLStr(260));
    m_inActive->setObjectName(QStringLiteral("InActiveButton"));
    m_inActive->OnClick = [this](engine::TMMSpeedButton* sender) {
        m_model.InActiveClicked(sender->Down());
    };
    m_jump = makeButton(this, "|->", 0, 1, HeaderWideButtonWidth, show::LLStr(261));
    m_jump->setObjectName(QStringLiteral("JumpButton"));
    m_range = makeButton(this, "<-->", 0, 2, HeaderWideButtonWidth, show::LLStr(262));
    m_range->setObjectName(QStringLiteral("RangeButton"));
    for (engine::TMMSpeedButton* button : {m_jump, m_range})
        button->OnClick = [this](engine::TMMSpeedButton* sender) { m_model.ButtonClicked(sender->Tag); };

    m_title = makeTitle();
    // The panel watches the title's events so that a double click on the title can start a rename.
    m_title->installEventFilter(this);
    m_model.OnViewChanged = [this] { sync(); };
    Reset();
    LayoutControls();
}

TLaneStatusPanel::~TLaneStatusPanel() {
    m_model.OnViewChanged = nullptr;
}

void TLaneStatusPanel::Reset() {
    m_model.Reset();
}

void TLaneStatusPanel::sync() {
    m_title->setText(QString::fromStdString(m_model.Title()));
    m_inActive->SetDown(m_model.InActive());
}

void TLaneStatusPanel::RenameTitle() {
    // The current title seeds the query, and the model gets the edited text only when InputQuery
    // returns true.
    std::string title = m_model.Title();
    if (InputQuery(m_model.RenameCaption(), m_model.RenamePrompt(), title,
                   TLaneStatusModel::TitleField))
        m_model.Rename(title);
}

bool TLaneStatusPanel::eventFilter(QObject* watched, QEvent* event) {
    // Only a left-button double click on the title is consumed. The cast is sound because the
    // event type has already been checked, and every other event goes to the base filter.
    if (watched == m_title && event->type() == QEvent::MouseButtonDblClick &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        RenameTitle();
        return true;
    }
    return TStatusPanel::eventFilter(watched, event);
}

void TLaneStatusPanel::LayoutControls() {
    if (!m_title)
        return;
    // Unlike the audio header, every control here is placed on each layout, and none is hidden.
    const TLaneHeaderLayout layout = LayoutLaneHeader(width(), height(), GetBevelExtent());
    m_title->setGeometry(engine::toQRect(layout.Title));
    m_range->setGeometry(engine::toQRect(layout.RangeButton));
    m_jump->setGeometry(engine::toQRect(layout.JumpButton));
    m_inActive->setGeometry(engine::toQRect(layout.InActiveButton));
}

} // namespace arranger
