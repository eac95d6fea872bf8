#include "arranger/ui/arranger_form.h"

#include "arranger/ui/audio_panel.h"
#include "arranger/ui/aux_panel.h"
#include "arranger/ui/button_panel.h"
#include "arranger/ui/dia_panel.h"
#include "arranger/ui/locator_panel.h"
#include "arranger/ui/play_keys.h"
#include "arranger/ui/scroll_panel.h"
#include "arranger/ui/status_panels.h"
#include "arranger/ui/time_panel.h"
#include "engine/ui/mm_marker_panel.h"
#include "engine/ui/pointer_service.h"
#include "engine/ui/popup_service.h"
#include "show/ui/snap_after_drag.h"
#include "show/ui/window_utils.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QCursor>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace arranger {

namespace {

constexpr int32_t LeftColumnWidth = 115;
constexpr int32_t RightColumnWidth = 40;
constexpr int32_t StatusBarHeight = 19;
constexpr std::array<int32_t, StatusPanelCount> StatusPanelWidths{200, 300, 110, 110, 110, 150, 50};
/// How often the snapshots the players let go of are freed (ms).
constexpr int CollectInterval = 1000;

QWidget* panel(QWidget* Parent, const char* Name) {
    auto* widget = new QWidget(Parent);
    widget->setObjectName(Name);
    return widget;
}

QBoxLayout* tight(QBoxLayout* Layout) {
    Layout->setContentsMargins(0, 0, 0, 0);
    Layout->setSpacing(0);
    return Layout;
}

/// A drag source's picture: a small frame with a mark of its kind.
QLabel* dragSource(QWidget* Parent, const char* Name, QColor Mark) {
    QPixmap picture(32, 24);
    picture.fill(QColor(192, 192, 192));
    QPainter painter(&picture);
    painter.setPen(Qt::black);
    painter.drawRect(1, 1, 29, 21);
    painter.fillRect(6, 6, 20, 12, Mark);
    painter.end();
    auto* label = new QLabel(Parent);
    label->setObjectName(Name);
    label->setPixmap(picture);
    label->setFixedSize(34, 26);
    return label;
}

/// Count lanes of one kind with their headers, named LaneName and
/// HeaderName with the lane's number (the headers' from HeaderBase); Keep
/// takes each pair.
template <class Lane, class Header, class TKeep>
void makeLanes(QWidget* LaneParent, QWidget* HeaderParent, int32_t Count, const char* LaneName,
               const char* HeaderName, int32_t HeaderBase, TKeep&& Keep) {
    for (int32_t n = 0; n < Count; ++n) {
        auto* lane = new Lane(LaneParent);
        lane->setObjectName(QString(LaneName).arg(n));
        auto* header = new Header(HeaderParent);
        header->setObjectName(QString(HeaderName).arg(n + HeaderBase));
        Keep(std::size_t(n), lane, header);
    }
}

} // namespace

/// Sees every key the application delivers, before the control it goes to.
class TArrangerForm::TKeyPreview : public QObject {
public:
    explicit TKeyPreview(TArrangerForm& Form) : QObject(&Form), m_form(Form) {}

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override {
        return m_form.previewKey(Watched, Event);
    }

private:
    TArrangerForm& m_form;
};

// With an owner, a window of its own kind: X11 window managers raise only
// such windows with the window that owns them, each where it stood among
// them (Qt states an owner for tool windows and dialogs alone).
TArrangerForm::TArrangerForm(TArrangerMainWindow& MainWindow, TArrangerController& Controller,
                             QWidget* Parent, show::TShowSnapshotStore& Store)
    : QWidget(Parent, (Parent ? Qt::Tool : Qt::Window) | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowMaximizeButtonHint),
      m_main(MainWindow) {
    setObjectName("ArrangerForm");
    setWindowTitle("Arranger");
    buildControls();
    m_model = std::make_unique<TArrangerModel>(m_parts, MainWindow, Controller, Store);
    m_model->SetView(this);
    for (int32_t panel = 0; panel < StatusPanelCount; ++panel)
        StatusTextChanged(panel);
    attachPopups();
    LocalizeArrangerCaptions(*this);
    m_editing = std::make_unique<TArrangerFormEditing>(*this, *m_model, MainWindow);

    m_arrangerPanel->installEventFilter(this);
    m_statusPanels[spHover]->installEventFilter(this);
    m_keyPreview = new TKeyPreview(*this);
    qApp->installEventFilter(m_keyPreview); // the form sees every key first

    m_snapAfterDrag = new show::TSnapAfterDrag(*this, [this] { settle(); });
    m_collectTimer = new QTimer(this);
    m_collectTimer->setInterval(CollectInterval);
    connect(m_collectTimer, &QTimer::timeout, this,
            [this] { m_model->Lists.Store().CollectRetired(); });
    m_collectTimer->start();

    applySizeLimits();
    const TWindowBounds bounds = InitialArrangerBounds(Metrics());
    show::MoveFrame(*this, bounds.Left, bounds.Top);
    resize(std::max(bounds.Width, ArrangerMinWidth),
           std::max(bounds.Height - Metrics().Decoration(), clientHeightForLanes(2)));
}

TArrangerForm::~TArrangerForm() {
    qApp->removeEventFilter(m_keyPreview);
    // The editing lets go of the lanes' events first, then the model lets go
    // of the controls' models before the controls go.
    m_editing.reset();
    m_model.reset();
}

// --- Controls ---------------------------------------------------------------------

void TArrangerForm::buildControls() {
    auto* root = tight(new QVBoxLayout(this));
    auto* body = tight(new QHBoxLayout());
    root->addLayout(body, 1);
    body->addWidget(buildLeftColumn());
    body->addWidget(buildCentre(), 1);
    body->addWidget(buildRightColumn());
    root->addWidget(buildStatusBar());

    makeLanes<TAudioPanel, TAudioStatusPanel>(
        m_arrangerPanel, m_statusClient, AudioLaneCount, "AudioTrack%1", "AudioTrackStatus%1", 0,
        [this](std::size_t n, TAudioPanel* lane, TAudioStatusPanel* header) {
            m_lanes[n] = lane;
            m_headers[n] = header;
            m_audioHeaders[n] = header;
            m_parts.AudioLanes[n] = &lane->Audio();
            m_parts.AudioHeaders[n] = &header->Model();
        });
    makeLanes<TDiaPanel, TDiaStatusPanel>(
        m_arrangerPanel, m_statusClient, SlideLaneCount, "DiaTrack%1", "DiaTrackStatus%1", 1,
        [this](std::size_t n, TDiaPanel* lane, TDiaStatusPanel* header) {
            m_lanes[FirstSlideLane + n] = lane;
            m_headers[FirstSlideLane + n] = header;
            m_parts.SlideLanes[n] = &lane->Slides();
            m_parts.SlideHeaders[n] = &header->Model();
        });
    makeLanes<TAuxPanel, TAuxStatusPanel>(
        m_arrangerPanel, m_statusClient, AuxLaneCount, "AuxTrack%1", "AuxTrackStatus%1", 0,
        [this](std::size_t n, TAuxPanel* lane, TAuxStatusPanel* header) {
            m_lanes[FirstAuxLane + n] = lane;
            m_headers[FirstAuxLane + n] = header;
            m_parts.AuxLanes[n] = &lane->Aux();
            m_parts.AuxHeaders[n] = &header->Model();
        });
    m_dummy->raise();
    m_statusDummy->raise();
}

QWidget* TArrangerForm::buildLeftColumn() {
    QWidget* column = panel(this, "ArrangerLeftPanel");
    column->setFixedWidth(LeftColumnWidth);
    auto* layout = tight(new QVBoxLayout(column));
    QWidget* top = panel(column, "ArrangerStatusTopPanel");
    top->setFixedHeight(ArrangerTopHeight);
    auto* sources = tight(new QHBoxLayout(top));
    sources->setContentsMargins(2, 2, 2, 2);
    auto* logo = new QLabel("KALEON", top);
    logo->setObjectName("Logo");
    auto* sourceColumn = tight(new QVBoxLayout());
    auto* sourceRow = tight(new QHBoxLayout());
    sourceRow->addWidget(dragSource(top, "AuxQuelle", QColor(0, 128, 0)));
    sourceRow->addWidget(dragSource(top, "DiaQuelle", QColor(255, 0, 0)));
    sourceColumn->addWidget(logo);
    sourceColumn->addLayout(sourceRow);
    sourceColumn->addWidget(dragSource(top, "AudioQuelle", QColor(0, 0, 255)));
    sources->addLayout(sourceColumn);
    layout->addWidget(top);
    m_statusClient = panel(column, "TrackStatusClientPanel");
    layout->addWidget(m_statusClient, 1);
    m_statusDummy = panel(m_statusClient, "StatusDummy");
    return column;
}

QWidget* TArrangerForm::buildCentre() {
    QWidget* centre = panel(this, "ArrangerClientPanel");
    auto* layout = tight(new QVBoxLayout(centre));
    QWidget* top = panel(centre, "ArrangerTopPanel");
    top->setFixedHeight(ArrangerTopHeight);
    auto* strips = tight(new QVBoxLayout(top));
    m_horScroll = new TScrollPanel(top);
    m_horScroll->setObjectName("HorScrollPanel");
    m_horScroll->setFixedHeight(17);
    m_horScroll->Model().SetShowTime(true);
    m_locator1 = new TLocatorPanel(top);
    m_locator1->setObjectName("LocatorPanel1");
    m_locator1->setFixedHeight(16);
    m_locator1->Model().SetDrawGriff(true);
    m_timePanel = new TTimePanel(top);
    m_timePanel->setObjectName("TimePanel");
    m_timePanel->setFixedHeight(28);
    m_locator2 = new TLocatorPanel(top);
    m_locator2->setObjectName("LocatorPanel2");
    m_locator2->setFixedHeight(ArrangerTopHeight - 17 - 16 - 28);
    for (QWidget* strip : std::initializer_list<QWidget*>{m_horScroll, m_locator1, m_timePanel,
                                                          m_locator2})
        strips->addWidget(strip);
    layout->addWidget(top);
    m_arrangerPanel = panel(centre, "ArrangerPanel");
    layout->addWidget(m_arrangerPanel, 1);
    m_dummy = new TLocatorPanel(m_arrangerPanel);
    m_dummy->setObjectName("ArrangerDummy");

    m_parts.HorScrollPanel = &m_horScroll->Model();
    m_parts.LocatorPanel1 = &m_locator1->Model();
    m_parts.TimePanel = &m_timePanel->Ruler();
    m_parts.LocatorPanel2 = &m_locator2->Model();
    m_parts.ArrangerDummy = &m_dummy->Model();
    return centre;
}

QWidget* TArrangerForm::buildRightColumn() {
    QWidget* column = panel(this, "ArrangerRightPanel");
    column->setFixedWidth(RightColumnWidth);
    auto* layout = tight(new QVBoxLayout(column));
    auto* chef = new QToolButton(column);
    chef->setObjectName("ChefButton");
    chef->setText("C");
    chef->setFixedSize(RightColumnWidth, ArrangerTopHeight / 2);
    auto* recycler = new QLabel(column);
    recycler->setObjectName("Recycler");
    recycler->setAlignment(Qt::AlignCenter);
    recycler->setText(QString::fromUtf8("\xF0\x9F\x97\x91"));
    recycler->setFixedSize(RightColumnWidth, ArrangerTopHeight - ArrangerTopHeight / 2);
    layout->addWidget(chef);
    layout->addWidget(recycler);
    auto* lanes = tight(new QHBoxLayout());
    m_vertScroll = new TScrollPanel(column);
    m_vertScroll->setObjectName("VertScrollPanel");
    m_vertScroll->setFixedWidth(RightColumnWidth - 20);
    m_buttons = new TButtonPanel(column);
    m_buttons->setObjectName("ButtonPanel");
    m_buttons->setFixedWidth(TButtonPanel::ColumnWidth);
    // Too low for 28 readable buttons, the panel takes them in columns
    // side by side: the column widens with it.
    m_buttons->OnWidthWanted = [this, column](int32_t Width) {
        m_buttons->setFixedWidth(Width);
        column->setFixedWidth(RightColumnWidth - TButtonPanel::ColumnWidth + Width);
    };
    lanes->addWidget(m_vertScroll);
    lanes->addWidget(m_buttons);
    layout->addLayout(lanes, 1);
    m_parts.VertScrollPanel = &m_vertScroll->Model();
    m_parts.ButtonPanel = &m_buttons->Model();
    return column;
}

QWidget* TArrangerForm::buildStatusBar() {
    m_statusBar = panel(this, "StatusBar1");
    m_statusBar->setFixedHeight(StatusBarHeight);
    // On a window narrower than all the panels they keep their widths, those
    // past its right edge cut there: a layout given less than its smallest
    // width lays them out over each other. The strip that holds them is as
    // wide as the bar, at least as wide as the panels (eventFilter).
    m_statusStrip = panel(m_statusBar, "StatusStrip");
    m_statusBar->installEventFilter(this);
    auto* layout = tight(new QHBoxLayout(m_statusStrip));
    for (int32_t i = 0; i < StatusPanelCount; ++i) {
        auto* label = new QLabel(m_statusStrip);
        label->setObjectName(QString("StatusPanel%1").arg(i));
        label->setFrameShape(QFrame::Panel);
        label->setFrameShadow(QFrame::Sunken);
        if (i + 1 < StatusPanelCount)
            label->setFixedWidth(StatusPanelWidths[std::size_t(i)]);
        layout->addWidget(label, i + 1 < StatusPanelCount ? 0 : 1);
        m_statusPanels[std::size_t(i)] = label;
    }
    return m_statusBar;
}

void TArrangerForm::attachPopups() {
    m_menus = MakeArrangerMenus(*this);
    for (int32_t i = 0; i < LaneCount; ++i) {
        QMenu* menu = i < FirstSlideLane  ? m_menus.SamplePopup
                      : i < FirstAuxLane ? m_menus.CuePopup
                                         : m_menus.AuxPopup;
        m_lanes[std::size_t(i)]->SetPopupMenu(menu);
        // Only an audio lane has properties of its own (the track dialog).
        if (i >= FirstSlideLane)
            continue;
        TStatusPanel* header = m_headers[std::size_t(i)];
        header->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(header, &QWidget::customContextMenuRequested, this, [this, header, i](QPoint at) {
            m_menus.TrackPopup->setProperty("Tag", i);
            engine::PopupService().Popup(*m_menus.TrackPopup, header->mapToGlobal(at));
        });
    }
}

// --- Geometry -----------------------------------------------------------------------

void TArrangerForm::SetScreenSize(const QSize& Size) {
    m_screenSize = Size;
    applySizeLimits();
}

TWindowMetrics TArrangerForm::Metrics() const {
    return Metrics(show::FrameRect(*this));
}

TWindowMetrics TArrangerForm::Metrics(const QRect& Near) const {
    TWindowMetrics metrics;
    // The frame as the window manager drew it: its title bar and bottom
    // edge may differ from the side edges, and a lane count computed with
    // a guessed height asks for more than fits, which the window manager
    // then pushes up the screen.
    const QRect frame = show::FrameRect(*this);
    const QRect client = geometry();
    const int32_t vertical = std::max(0, frame.height() - client.height());
    metrics.FrameHeight = std::min(std::max(0, (frame.width() - client.width()) / 2), vertical / 2);
    metrics.CaptionHeight = vertical - 2 * metrics.FrameHeight;
    metrics.TopPanelHeight = ArrangerTopHeight;
    metrics.StatusBarHeight = StatusBarHeight;
    // The work area of the monitor it stands on, or is to stand on.
    QRect area;
    if (m_screenSize)
        area = QRect(QPoint(0, 0), *m_screenSize);
    else if (screen())
        area = show::WorkAreaFor(Near);
    metrics.ScreenWidth = area.width();
    metrics.ScreenHeight = area.height();
    metrics.ScreenLeft = area.left();
    metrics.ScreenTop = area.top();
    return metrics;
}

int32_t TArrangerForm::LanesForHeight(int32_t WindowHeight) const {
    return arranger::LanesForHeight(Metrics(), WindowHeight);
}

int32_t TArrangerForm::HeightForLanes(int32_t Lanes) const {
    return arranger::HeightForLanes(Metrics(), Lanes);
}

int32_t TArrangerForm::clientHeightForLanes(int32_t Lanes) const {
    const TWindowMetrics metrics = Metrics();
    return arranger::HeightForLanes(metrics, Lanes) - metrics.Decoration();
}

void TArrangerForm::applySizeLimits() {
    const TWindowMetrics metrics = Metrics();
    const TSizeLimits limits = ArrangerSizeLimits(metrics);
    setMinimumSize(limits.MinWidth, limits.MinHeight - metrics.Decoration());
    if (metrics.ScreenWidth > 0 && metrics.ScreenHeight > 0)
        setMaximumSize(std::max(limits.MaxWidth, limits.MinWidth),
                       std::max(limits.MaxHeight, limits.MinHeight) - metrics.Decoration());
    // Any width, whole lanes: a window manager that honours the increment
    // snaps the height itself. Qt states no increment with a width of 0.
    // At a scale where a lane is no whole number of the screen's pixels (a
    // larger font scales the windows by 1.25) the window manager would snap
    // to a rounded lane, short of whole lanes each time, and every snap of
    // ours after it would lose a lane: the window snaps itself there.
    const qreal ScreenLane = LaneHeight * devicePixelRatioF();
    const bool WholePixels = std::abs(ScreenLane - std::round(ScreenLane)) < 0.01;
    setBaseSize(0, clientHeightForLanes(0));
    setSizeIncrement(WholePixels ? 1 : 0, WholePixels ? LaneHeight : 0);
}

void TArrangerForm::PlaceWindow(int32_t Left, int32_t Top, int32_t Width, int32_t LaneCount) {
    // The limits hold the frame the window manager drew, once it drew one.
    applySizeLimits();
    const TWindowMetrics metrics = Metrics(QRect(Left, Top, std::max(Width, 1), std::max(height(), 1)));
    const TWindowBounds bounds = arranger::PlaceWindow(metrics, Left, Top, Width, LaneCount);
    if (isMaximized() || isMinimized())
        showNormal();
    show::MoveFrame(*this, bounds.Left, bounds.Top);
    // The bounds are the frame's: its side edges come off the width too.
    // The height is the whole lanes the size handling would snap it to:
    // asked for the taller height first, a window manager moves a window
    // that reaches past the screen's bottom up the screen before the snap.
    const int32_t frameWidth = show::FrameRect(*this).width() - width();
    int32_t frameTop = bounds.Top;
    int32_t bottom = bounds.Top + bounds.Height;
    SnapSizing(metrics, TSizingEdge::Bottom, frameTop, bottom);
    resize(std::max(bounds.Width - frameWidth, 0), bottom - frameTop - metrics.Decoration());
    show();
    // Placed before the window manager framed it, its border's width was
    // not known: placed again once it is.
    if (!show::Framed(*this))
        show::WhenFramed(*this, show::PlaceWhenFramed,
                         [this, Left, Top, Width, LaneCount] { PlaceWindow(Left, Top, Width, LaneCount); });
}

// The window system reports a new place and size as a move and a resize
// event in either order, and a window manager may send them in reports of
// their own (the size first, the place a moment later): the edge the user
// dragged shows only once the reports have stopped coming. Snapping in
// between would take a top edge dragged up for the bottom one, and would
// answer a drag still running.
void TArrangerForm::resizeEvent(QResizeEvent* Event) {
    QWidget::resizeEvent(Event);
    if (m_snapping)
        return;
    if (Event->spontaneous() || m_snapAfterDrag->Adopting())
        m_snapAfterDrag->Reported();
    else
        snapHeight(TSizingEdge::Bottom);
}

void TArrangerForm::moveEvent(QMoveEvent* Event) {
    QWidget::moveEvent(Event);
    if (m_snapping)
        return;
    if (Event->spontaneous())
        m_snapAfterDrag->Reported();
    else if (!m_snapAfterDrag->Pending())
        m_settled = geometry();
}

void TArrangerForm::settle() {
    const QRect now = geometry();
    const bool topDragged = m_settled.isValid() && now.top() != m_settled.top() && now.bottom() == m_settled.bottom();
    snapHeight(topDragged ? TSizingEdge::Top : TSizingEdge::Bottom);
}

void TArrangerForm::snapHeight(TSizingEdge Edge) {
    // The height always holds whole lanes, at least two. A window manager
    // that honours the size increment has done so already; one that does
    // not leaves it to us, and then a drag of the top edge keeps the bottom
    // where it was.
    const TWindowMetrics metrics = Metrics();
    const QRect now = geometry();
    int32_t frameTop = now.top() - metrics.Decoration();
    int32_t bottom = now.top() + now.height();
    SnapSizing(metrics, Edge, frameTop, bottom);
    const int32_t top = frameTop + metrics.Decoration();
    const int32_t wanted = bottom - top;
    if (top != now.top() || wanted != now.height()) {
        m_snapping = true;
        if (top == now.top())
            resize(width(), wanted);
        else
            setGeometry(now.left(), top, now.width(), wanted);
        m_snapping = false;
    }
    m_settled = geometry();
}

// --- Window events ---------------------------------------------------------------------

void TArrangerForm::closeEvent(QCloseEvent* Event) {
    if (m_closeAllowed) {
        QWidget::closeEvent(Event);
        return;
    }
    // The user never closes the arranger: Alt+F4 brings the main window up.
    Event->ignore();
    m_main.BringToFront();
}

void TArrangerForm::leaveEvent(QEvent* Event) {
    m_model->MouseLeft();
    QWidget::leaveEvent(Event);
}

void TArrangerForm::changeEvent(QEvent* Event) {
    // A band whose release went to another window ends here.
    if (Event->type() == QEvent::ActivationChange && !isActiveWindow() && m_editing)
        m_editing->Editing().Mouse().CancelBand();
    QWidget::changeEvent(Event);
}

void TArrangerForm::InsertWaveFile(const std::string& FileName) {
    m_editing->Editing().DragDrop().InsertWaveFile(FileName);
}

bool TArrangerForm::eventFilter(QObject* Watched, QEvent* Event) {
    if (Watched == m_arrangerPanel && Event->type() == QEvent::Resize) {
        m_model->ArrangerPanelResize(m_arrangerPanel->width(), m_arrangerPanel->height());
        return false;
    }
    if (Watched == m_statusBar && Event->type() == QEvent::Resize) {
        m_statusStrip->setGeometry(0, 0, std::max(m_statusBar->width(), m_statusStrip->minimumSizeHint().width()),
                                   m_statusBar->height());
        return false;
    }
    if (Watched == m_statusPanels[spHover] && Event->type() == QEvent::MouseButtonPress) {
        m_model->StatusPanelClick(spHover);
        return false;
    }
    return QWidget::eventFilter(Watched, Event);
}

bool TArrangerForm::previewKey(QObject* Watched, QEvent* Event) {
    if (Event->type() == QEvent::KeyRelease)
        m_lastKey = nullptr; // the next press is a new key, wherever it lives
    if (Event->type() != QEvent::KeyPress || !m_model)
        return false;
    auto* widget = qobject_cast<QWidget*>(Watched);
    if (!widget || widget->window() != this)
        return false;
    const auto* key = static_cast<QKeyEvent*>(Event);
    // Once per key: an unused key travels up to the parents as the same event.
    if (Event == m_lastKey && key->timestamp() == m_lastKeyTime && key->key() == m_lastKeyCode)
        return false;
    m_lastKey = Event;
    m_lastKeyTime = key->timestamp();
    m_lastKeyCode = key->key();
    uint16_t number = PlayKeyNumber(key->key());
    if (number == 0)
        return false;
    return m_model->FormKeyDown(number, engine::ShiftStateOf(key->modifiers()));
}

// --- What the model asks ----------------------------------------------------------------

void TArrangerForm::StatusTextChanged(int32_t Panel) {
    if (Panel >= 0 && Panel < StatusPanelCount && m_statusPanels[std::size_t(Panel)])
        m_statusPanels[std::size_t(Panel)]->setText(
            QString::fromStdString(m_model->StatusText(Panel)));
}

void TArrangerForm::LanesArranged() {
    const TLaneLayout& layout = m_model->Layout();
    const int32_t laneWidth = m_arrangerPanel->width();
    const int32_t headerWidth = m_statusClient->width();
    for (int32_t i = 0; i < LaneCount; ++i) {
        TLanePanel* lane = m_lanes[std::size_t(i)];
        TStatusPanel* header = m_headers[std::size_t(i)];
        const bool shown = layout.Shown[std::size_t(i)];
        if (shown) {
            const int32_t top = layout.Top[std::size_t(i)];
            lane->setGeometry(0, top, laneWidth, LaneHeight);
            header->setGeometry(0, top, headerWidth, LaneHeight);
        }
        lane->setVisible(shown);
        header->setVisible(shown);
    }
    m_dummy->setGeometry(0, layout.DummyTop, laneWidth, layout.DummyHeight);
    // A hidden panel hears of its size only once it is shown: the filler
    // maps time to x for its markers before that.
    m_dummy->Model().SetSize(laneWidth, layout.DummyHeight);
    m_dummy->setVisible(layout.DummyHeight > 0);
    m_statusDummy->setGeometry(0, layout.DummyTop, headerWidth, layout.DummyHeight);
    m_statusDummy->setVisible(layout.DummyHeight > 0);
    m_vertScroll->setVisible(layout.VertScrollVisible);
}

QWidget* TArrangerForm::WidgetOf(const TBasePanelModel& Panel) const {
    for (int32_t i = 0; i < LaneCount; ++i)
        if (&m_lanes[std::size_t(i)]->Model() == &Panel)
            return m_lanes[std::size_t(i)];
    for (TBasePanel* strip : std::initializer_list<TBasePanel*>{m_timePanel, m_locator1,
                                                                  m_locator2, m_dummy})
        if (&strip->Model() == &Panel)
            return strip;
    return nullptr;
}

void TArrangerForm::MovePointer(TBasePanelModel& Panel, int32_t X) {
    QWidget* widget = WidgetOf(Panel);
    if (!widget)
        return;
    const QPoint global = widget->mapToGlobal(QPoint(X, 0));
    engine::PointerService().MoveTo(QPoint(global.x(), QCursor::pos().y()));
}

void TArrangerForm::RepaintMarks() {
    for (QWidget* strip : std::initializer_list<QWidget*>{m_timePanel, m_locator1, m_locator2,
                                                           m_dummy})
        strip->update();
    for (TLanePanel* lane : m_lanes)
        lane->update();
    if (m_editing)
        m_editing->MarkersChanged();
}

// --- Peaks ------------------------------------------------------------------------------

void TArrangerForm::ShowTrackPeaks(const std::array<int32_t, AudioLaneCount>& Peaks) {
    for (std::size_t i = 0; i < m_audioHeaders.size(); ++i)
        if (m_audioHeaders[i]->isVisible())
            m_audioHeaders[i]->SetPeak(Peaks[i]);
}

void TArrangerForm::HandOverSnapshotCollection() {
    m_collectTimer->stop();
}

void TArrangerForm::ResetTrackPeakMeters() {
    for (TAudioStatusPanel* header : m_audioHeaders)
        header->ResetPeak();
}

} // namespace arranger
