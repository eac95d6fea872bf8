/*
 * Builds the cutter's main window: wave views with rulers, an envelope and a range slider in a
 * splitter, a speed bar, a status bar with a progress gauge, and menus. TCutterFormModel is
 * created from the panels' models and holds the rules. The window forwards commands, panel mouse
 * events and keys to it, and serves as its view, called back for status, progress, questions and
 * state changes. Closing goes through the model's RequestClose, and only CloseWindow, by setting
 * m_closing, lets reject or closeEvent really close. The marker list window exists at most once
 * and is told of marker and locator changes.
 */
#include "cutter/ui/cutter_form.h"

#include "cutter/ui/cut_find_marker_form.h"
#include "cutter/ui/cut_marker_editor.h"
#include "cutter/ui/cutter_services.h"

#include "show/language_texts.h"
#include "show/settings.h"

#include "engine/ui/mm_displays.h"
#include "engine/ui/pointer_service.h"
#include "platform/qt_modal.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

namespace cutter {

using namespace engine;

namespace {

// File filters in description|pattern form, passed to CutterDialogs' file dialogs; exporting a
// selection joins both into one string.
const char* const WaveFilter = "Wave-Files(*.wav)|*.wav";
const char* const RegionFilter = "Region-Files(*.cut)|*.cut";

QToolButton* speedButton(QWidget* Parent, const char* Name, const QString& Text, bool Checkable) {
    auto* b = new QToolButton(Parent);
    b->setObjectName(Name);
    b->setText(Text);
    b->setCheckable(Checkable);
    b->setAutoRaise(true);
    // Speed buttons take no focus, so keys stay with the window and reach the model through
    // keyPressEvent.
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

QLabel* statusField(QWidget* Parent, const char* Name, int Width) {
    auto* l = new QLabel(Parent);
    l->setObjectName(Name);
    l->setFrameShape(QFrame::Panel);
    l->setFrameShadow(QFrame::Sunken);
    // A width of 0 leaves the label free to stretch by its layout factor.
    if (Width > 0)
        l->setFixedWidth(Width);
    return l;
}

TCutterKey keyOf(const QKeyEvent& Event) {
    // Any Ctrl or Alt combination is Other, so it is never taken for a cutter key; Shift alone
    // does not change the result.
    if (Event.modifiers() & (Qt::ControlModifier | Qt::AltModifier))
        return TCutterKey::Other;
    switch (Event.key()) {
    case Qt::Key_Space:
        return TCutterKey::Space;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return TCutterKey::Enter;
    case Qt::Key_Backspace:
        return TCutterKey::Backspace;
    case Qt::Key_Home:
        return TCutterKey::Home;
    case Qt::Key_End:
        return TCutterKey::End;
    case Qt::Key_Left:
        return TCutterKey::Left;
    case Qt::Key_Right:
        return TCutterKey::Right;
    case Qt::Key_PageUp:
        return TCutterKey::PageUp;
    case Qt::Key_PageDown:
        return TCutterKey::PageDown;
    default:
        return TCutterKey::Other;
    }
}

TMouseButton buttonOf(Qt::MouseButton Button) {
    // Buttons other than right and middle, such as side buttons, count as left.
    return Button == Qt::RightButton ? TMouseButton::mbRight
           : Button == Qt::MiddleButton ? TMouseButton::mbMiddle
                                        : TMouseButton::mbLeft;
}

} // namespace

TMMCutterForm::TMMCutterForm(QWidget* Parent) : QDialog(Parent) {
    setObjectName("MMCutterForm");
    setWindowTitle("Cutter");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_mainMenu = new QMenuBar(this);
    m_mainMenu->setObjectName("MainMenu1");
    layout->setMenuBar(m_mainMenu);
    auto* speedBar = new QWidget(this);
    speedBar->setObjectName("SpeedBar");
    auto* client = new QWidget(this);
    client->setObjectName("CutterPanel");
    m_speedBar = speedBar;
    auto* statusBar = new QWidget(this);
    statusBar->setObjectName("StatusBar");
    layout->addWidget(speedBar);
    layout->addWidget(client, 1);
    layout->addWidget(statusBar);
    buildPanels(client);

    // The model is built from the panels' models, so buildPanels must run first. The speed bar
    // hands the meters to the model's playback, so it is built after.
    m_model = std::make_unique<TCutterFormModel>(TCutterPanels{
        m_locatorPanel->Model(), m_cutterViewTimePanel->Ruler(), m_cutterView->Editor(),
        m_volumeView->Envelope(), m_scrollPanel->Model(), m_fullViewTimePanel->Ruler(), m_fullView->Editor()});
    buildSpeedBar(speedBar);
    buildStatusBar(statusBar);
    buildMenus();
    // From here on the model can call the window back; the destructor detaches it again.
    m_model->SetView(this);
    UpdateEditMenu();
    m_btnPlay->setEnabled(m_model->PlayEnabled());

    // The width of the screen from (0, 0), and never narrower than 260 pixels.
    setMinimumWidth(260);
    // The minimum height leaves room for the speed and status bars, both wave editors at their
    // 40-pixel minimum, and 120 more pixels.
    setMinimumHeight(speedBar->sizeHint().height() + statusBar->sizeHint().height() + 2 * 40 + 120);
    // The window spans the primary screen's available width and at most 600 pixels of its height.
    // Without a primary screen, Qt's default geometry stays.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        setGeometry(0, 0, screen->availableGeometry().width(), std::min(600, screen->availableGeometry().height()));
}

TMMCutterForm::~TMMCutterForm() {
    // The marker list refers to this window, so it is deleted first. The model is then detached so
    // it makes no calls into a window being destroyed.
    delete m_findForm;
    m_model->SetView(nullptr);
}

// ------------------------------------------------------------------ build

void TMMCutterForm::buildPanels(QWidget* Client) {
    auto* layout = new QVBoxLayout(Client);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* splitter = new QSplitter(Qt::Vertical, Client);
    splitter->setObjectName("VolumeViewSplitter");
    splitter->setChildrenCollapsible(false);
    layout->addWidget(splitter);

    auto* top = new QWidget(splitter);
    auto* topLayout = new QVBoxLayout(top);
    topLayout->setContentsMargins(0, 0, 0, 0);
    topLayout->setSpacing(0);
    m_locatorPanel = new TMMMarkerPanel(top);
    m_locatorPanel->setObjectName("LocatorPanel");
    m_locatorPanel->setFixedHeight(16);
    m_locatorPanel->SetColor(clBlack);
    m_cutterViewTimePanel = new TCutterTimeRuler(top);
    m_cutterViewTimePanel->setObjectName("CutterViewTimePanel");
    m_cutterViewTimePanel->setFixedHeight(24);
    m_cutterView = new TMMWaveEditor(top);
    m_cutterView->setObjectName("CutterView");
    m_cutterView->setMinimumHeight(40);
    topLayout->addWidget(m_locatorPanel);
    topLayout->addWidget(m_cutterViewTimePanel);
    topLayout->addWidget(m_cutterView, 1);

    m_volumeView = new TMMEnvelope(splitter);
    m_volumeView->setObjectName("VolumeView");
    m_volumeView->setMinimumHeight(20);

    auto* bottom = new QWidget(splitter);
    bottom->setObjectName("FullViewPanel");
    auto* bottomLayout = new QVBoxLayout(bottom);
    bottomLayout->setContentsMargins(0, 0, 0, 0);
    bottomLayout->setSpacing(0);
    m_scrollPanel = new TCutterRangeSlider(bottom);
    m_scrollPanel->setObjectName("ScrollPanel");
    m_scrollPanel->setFixedHeight(18);
    m_fullViewTimePanel = new TCutterTimeRuler(bottom);
    m_fullViewTimePanel->setObjectName("FullViewTimePanel");
    m_fullViewTimePanel->setFixedHeight(24);
    m_fullView = new TMMWaveEditor(bottom);
    m_fullView->setObjectName("FullView");
    m_fullView->setMinimumHeight(40);
    bottomLayout->addWidget(m_scrollPanel);
    bottomLayout->addWidget(m_fullViewTimePanel);
    bottomLayout->addWidget(m_fullView, 1);
    // The upper view takes three shares of any extra height, and the envelope and the full view
    // one share each.
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 1);
    splitter->setStretchFactor(2, 1);

    // Six panels route their mouse events through eventFilter; the range slider is not among them.
    for (TMMCustomMarkerPanel* p : std::initializer_list<TMMCustomMarkerPanel*>{
             m_locatorPanel, m_cutterViewTimePanel, m_cutterView, m_volumeView, m_fullViewTimePanel, m_fullView})
        watchPanel(p);
    m_locatorPanel->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_locatorPanel, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { markerMenuFor(pos, false, -1); });
    m_volumeView->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_volumeView, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        const TEnvelopeMenuState s = m_model->OpenEnvelopeMenu(pos.x(), pos.y());
        if (!s.Open)
            return;
        const QList<QAction*> actions = m_volumePopup->actions();
        // Actions are taken by position: New and Delete are the first two items buildMenus adds to
        // the volume menu.
        actions[0]->setEnabled(s.New);
        actions[1]->setEnabled(s.Delete);
        CutterDialogs().Popup(m_volumePopup, m_volumeView->mapToGlobal(pos));
    });
}

void TMMCutterForm::watchPanel(TMMCustomMarkerPanel* Panel) {
    Panel->installEventFilter(this);
}

void TMMCutterForm::buildSpeedBar(QWidget* Bar) {
    auto* layout = new QHBoxLayout(Bar);
    layout->setContentsMargins(2, 2, 2, 2);
    m_btnStop = speedButton(Bar, "btnStop", "Stop", false);
    m_btnPlay = speedButton(Bar, "BtnPlay", "Play", true);
    m_btnLoop = speedButton(Bar, "btnLoop", "Loop", true);
    m_btnVolumeView = speedButton(Bar, "btnVolumeView", "Envelope", true);
    m_btnVolumeView->setChecked(true);
    m_btnKind1 = speedButton(Bar, "btnCutterKind1", "Waveform", true);
    m_btnKind2 = speedButton(Bar, "btnCutterKind2", "Spike", true);
    m_btnKind1->setChecked(true);
    m_btnKind1->setAutoExclusive(true);
    m_btnKind2->setAutoExclusive(true);
    m_btnZoom = speedButton(Bar, "btnZoom", "Zoom", true);
    m_btnOk = new QPushButton("Ok", Bar);
    m_btnOk->setObjectName("BtnOk");
    m_btnOk->setFocusPolicy(Qt::NoFocus);
    // Without auto-default and focus, Enter never presses Ok and instead reaches the model as the
    // Enter key.
    m_btnOk->setAutoDefault(false);
    for (QWidget* w : std::initializer_list<QWidget*>{m_btnStop, m_btnPlay, m_btnLoop, m_btnVolumeView, m_btnKind1,
                                                      m_btnKind2, m_btnZoom})
        layout->addWidget(w);
    layout->addStretch(1);
    layout->addWidget(m_btnOk);
    // The level meters follow what plays.
    m_level1 = new TMMLevel(Bar);
    m_level1->setObjectName("Level1");
    m_level1->SetChannel(chLeft);
    m_level2 = new TMMLevel(Bar);
    m_level2->setObjectName("Level2");
    m_level2->SetChannel(chRight);
    auto* meters = new QVBoxLayout;
    meters->setSpacing(1);
    for (TMMLevel* level : {m_level1, m_level2}) {
        level->setFixedSize(120, 8);
        meters->addWidget(level);
    }
    layout->addLayout(meters);
    m_model->Playback().Connector().SetLevel1(m_level1);
    m_model->Playback().Connector().SetLevel2(m_level2);

    connect(m_btnStop, &QToolButton::clicked, this, [this] { m_model->StopButton(); });
    connect(m_btnPlay, &QToolButton::clicked, this, [this](bool checked) {
        if (!checked) {
            // The Play button stays down while playing; a click on it stops.
            m_model->Playback().Stop();
            return;
        }
        m_model->Play();
    });
    connect(m_btnLoop, &QToolButton::toggled, this, [this](bool on) { m_model->SetLooping(on); });
    connect(m_btnVolumeView, &QToolButton::toggled, this, [this](bool on) { m_volumeView->setVisible(on); });
    // Only the button turning on sets the kind, since switching fires toggled for both buttons.
    connect(m_btnKind1, &QToolButton::toggled, this, [this](bool on) {
        if (on)
            m_model->SetKind(TMMWaveEditorKind::ekLines);
    });
    connect(m_btnKind2, &QToolButton::toggled, this, [this](bool on) {
        if (on)
            m_model->SetKind(TMMWaveEditorKind::ekSpikes);
    });
    connect(m_btnZoom, &QToolButton::toggled, this, [this](bool on) { m_model->SetZoomMode(on); });
    connect(m_btnOk, &QPushButton::clicked, this, [this] { m_model->RequestClose(); });
}

void TMMCutterForm::buildStatusBar(QWidget* Bar) {
    auto* layout = new QHBoxLayout(Bar);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    m_statusMessage = statusField(Bar, "StatusMessage", 0);
    auto* messageLayout = new QHBoxLayout(m_statusMessage);
    messageLayout->setContentsMargins(1, 1, 1, 1);
    m_gaugePanel = new QWidget(m_statusMessage);
    m_gaugePanel->setObjectName("GaugePanel");
    auto* gaugeLayout = new QHBoxLayout(m_gaugePanel);
    gaugeLayout->setContentsMargins(0, 0, 0, 0);
    m_btnCancel = new QPushButton("Cancel", m_gaugePanel);
    m_btnCancel->setObjectName("BtnCancel");
    // The only live control while an operation runs: keys meant for the
    // window must not reach it.
    m_btnCancel->setFocusPolicy(Qt::NoFocus);
    m_gaugeCaption = new QLabel(m_gaugePanel);
    m_gauge = new QProgressBar(m_gaugePanel);
    m_gauge->setObjectName("Gauge");
    m_gauge->setRange(0, 100);
    gaugeLayout->addWidget(m_btnCancel);
    gaugeLayout->addWidget(m_gaugeCaption);
    gaugeLayout->addWidget(m_gauge, 1);
    messageLayout->addWidget(m_gaugePanel);
    // The gauge stays hidden until ShowProgress.
    m_gaugePanel->hide();
    // Cancel calls the document directly, because the model refuses its commands while an
    // operation runs.
    connect(m_btnCancel, &QPushButton::clicked, this, [this] { m_model->Document().Cancel(); });
    m_statusFile = statusField(Bar, "StatusFile", 0);
    m_statusTime = statusField(Bar, "StatusTime", 90);
    m_statusVolume = statusField(Bar, "StatusVolume", 70);
    m_statusRate = statusField(Bar, "StatusRate", 80);
    m_statusBits = statusField(Bar, "StatusBits", 50);
    layout->addWidget(m_statusMessage, 2);
    layout->addWidget(m_statusFile, 2);
    for (QLabel* l : {m_statusTime, m_statusVolume, m_statusRate, m_statusBits})
        layout->addWidget(l);
}

QAction* TMMCutterForm::menuItem(QMenu* Menu, const char* Name, const QString& Caption, std::function<void()> Run,
                                  const QKeySequence& Key) {
    QAction* action = Menu->addAction(Caption);
    action->setObjectName(Name);
    // Items with a shortcut are also added to the window, so the key works even with the menu bar
    // hidden. SetupCutterForm disables these window actions.
    if (!Key.isEmpty()) {
        action->setShortcut(Key);
        action->setShortcutContext(Qt::WindowShortcut);
        QWidget::addAction(action);
    }
    // Run is moved into the connection and called on every trigger.
    connect(action, &QAction::triggered, this, [Run = std::move(Run)] { Run(); });
    return action;
}

void TMMCutterForm::buildMenus() {
    TCutterFormModel& m = *m_model;
    m_fileMenu = m_mainMenu->addMenu("&File");
    m_fileMenu->setObjectName("menFile");
    menuItem(m_fileMenu, "menOpenFile", "Open &File...", [this] { OpenFileCommand(); });
    menuItem(m_fileMenu, "menOpenRegion", "Open &Region...", [this] { OpenRegionCommand(); });
    menuItem(m_fileMenu, "menSaveRegion", "&Save As Region...", [this] { SaveAsRegionCommand(); });
    menuItem(m_fileMenu, "menExportFile", "&Export File...", [this] { ExportFileCommand(); });
    m_fileMenu->addSeparator();
    menuItem(m_fileMenu, "menExit", "&Exit", [&m] { m.RequestClose(); });

    m_editMenu = m_mainMenu->addMenu("&Edit");
    m_editMenu->setObjectName("menEdit");
    // Undo is on Alt+Backspace, while Backspace alone is a cutter key.
    menuItem(m_editMenu, "menUndo", "&Undo", [&m] { m.Undo(); }, QKeySequence(Qt::ALT | Qt::Key_Backspace));
    menuItem(m_editMenu, "menResetUndo", "&Reset Undo", [&m] { m.ResetUndo(); });
    m_editMenu->addSeparator();
    menuItem(m_editMenu, "menCut", "Cu&t", [&m] { m.CutCommand(); }, QKeySequence(Qt::CTRL | Qt::Key_X));
    menuItem(m_editMenu, "menCopy", "&Copy", [&m] { m.CopyCommand(); }, QKeySequence(Qt::CTRL | Qt::Key_C));
    menuItem(m_editMenu, "menPaste", "&Paste", [&m] { m.PasteCommand(false); }, QKeySequence(Qt::CTRL | Qt::Key_V));
    menuItem(m_editMenu, "menPasteNew", "Paste as &New", [&m] { m.PasteAsNewCommand(); },
              QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V));
    menuItem(m_editMenu, "menMix", "&Mix", [] {}, QKeySequence(Qt::CTRL | Qt::Key_M));
    menuItem(m_editMenu, "menDelete", "&Delete", [&m] { m.DeleteCommand(); }, QKeySequence(Qt::Key_Delete));
    menuItem(m_editMenu, "menTrim", "&Trim", [&m] { m.TrimCommand(); }, QKeySequence(Qt::CTRL | Qt::Key_Delete));
    m_editMenu->addSeparator();
    menuItem(m_editMenu, "menSelectAll", "Select All", [&m] { m.SelectAll(); }, QKeySequence(Qt::CTRL | Qt::Key_A));
    // Opening the Edit menu refreshes which of its items apply.
    connect(m_editMenu, &QMenu::aboutToShow, this, [this] { UpdateEditMenu(); });

    m_optionsMenu = m_mainMenu->addMenu("&Options");
    m_optionsMenu->setObjectName("menOptions");
    // Grid and Snap are checked before their toggled handlers are connected, so the initial state
    // is not sent to the model.
    QAction* grid = menuItem(m_optionsMenu, "menShowGrid", "Show &Grid", [] {});
    grid->setCheckable(true);
    grid->setChecked(true);
    connect(grid, &QAction::toggled, this, [&m](bool on) { m.SetShowGrid(on); });
    QAction* snap = menuItem(m_optionsMenu, "menSnapGrid", "&Snap to Grid", [] {});
    snap->setCheckable(true);
    snap->setChecked(true);
    connect(snap, &QAction::toggled, this, [&m](bool on) { m.SetSnapToGrid(on); });
    m_mainMenu->addMenu("&Info")->setObjectName("menInfo");

    m_markerPopup = new QMenu(this);
    m_markerPopup->setObjectName("MarkerPopup");
    menuItem(m_markerPopup, "menAddMarker", "&Add Marker...", [this] { AddMarkerCommand(); });
    menuItem(m_markerPopup, "menEditMarker", "&Edit Marker...", [this] { EditMarkerCommand(); });
    menuItem(m_markerPopup, "menDeleteMarker", "&Delete Marker", [&m] { m.DeleteMarker(); });
    menuItem(m_markerPopup, "menFindMarker", "&Find Marker...", [this] { FindMarkerCommand(); });
    menuItem(m_markerPopup, "menSetA", "Set &A Marker", [&m] { m.SetAMarker(); });
    menuItem(m_markerPopup, "menSetB", "Set &B Marker", [&m] { m.SetBMarker(); });

    m_selectionPopup = new QMenu(this);
    m_selectionPopup->setObjectName("SelectionPopup");
    // Entry order matters here: SetupCutterForm keeps only the first five entries of this menu.
    QAction* skip = menuItem(m_selectionPopup, "menSkipSelection", "&Skip Selection", [&m] { m.SkipSelection(); });
    skip->setCheckable(true);
    m_selectionPopup->addSeparator();
    menuItem(m_selectionPopup, "menZoomSelection", "&Zoom Selection", [&m] { m.ZoomSelection(); });
    m_selectionPopup->addSeparator();
    menuItem(m_selectionPopup, "menPlaySelection", "&Play Selection", [&m] { m.PlaySelection(); });
    m_selectionPopup->addSeparator();
    menuItem(m_selectionPopup, "menExportSelection", "&Export Selection...", [this] { ExportSelectionCommand(); });
    // The submenu's items carry no shortcuts, so they never become window actions; UpdateEditMenu
    // enables them alongside their main-menu twins.
    m_selectionEdit = m_selectionPopup->addMenu("Edit");
    m_selectionEdit->setObjectName("menSelectionEdit");
    menuItem(m_selectionEdit, "popCut", "Cu&t", [&m] { m.CutCommand(); });
    menuItem(m_selectionEdit, "popCopy", "&Copy", [&m] { m.CopyCommand(); });
    menuItem(m_selectionEdit, "popPaste", "&Paste", [&m] { m.PasteCommand(true); });
    menuItem(m_selectionEdit, "popMix", "&Mix", [] {});
    menuItem(m_selectionEdit, "popDelete", "&Delete", [&m] { m.DeleteCommand(); });
    menuItem(m_selectionEdit, "popTrim", "&Trim", [&m] { m.TrimCommand(); });
    // Skip's enabled and checked state is read from the model each time the selection menu opens.
    connect(m_selectionPopup, &QMenu::aboutToShow, this, [this, skip] {
        skip->setEnabled(m_model->SkipEnabled());
        skip->setChecked(m_model->SkipChecked());
        UpdateEditMenu();
    });
    m_cutterView->SetSelectPopup(m_selectionPopup);
    m_fullView->SetSelectPopup(m_selectionPopup);
    m_editorPopup = new QMenu(this);
    m_editorPopup->setObjectName("EditorPopup");

    m_volumePopup = new QMenu(this);
    m_volumePopup->setObjectName("VolumePopup");
    menuItem(m_volumePopup, "menVolNew", "&New", [&m] { m.EnvelopeNew(); });
    menuItem(m_volumePopup, "menVolDelete", "&Delete", [&m] { m.EnvelopeDelete(); });
    menuItem(m_volumePopup, "menVolReset", "&Reset", [&m] { m.EnvelopeReset(); });
    menuItem(m_volumePopup, "menVolClear", "&Clear", [&m] { m.EnvelopeClear(); });
    menuItem(m_volumePopup, "menVolScaleUp", "Scale &Up", [&m] { m.EnvelopeScale(true); });
    menuItem(m_volumePopup, "menVolScaleDown", "Scale &Down", [&m] { m.EnvelopeScale(false); });
}

void TMMCutterForm::UpdateEditMenu() {
    // Reading the clip again may announce a change: one pass sets them all.
    if (m_updatingMenu || !m_model)
        return;
    // The flag covers only the model call and is cleared before any action changes.
    m_updatingMenu = true;
    const TEditMenuState s = m_model->EditMenuState();
    m_updatingMenu = false;
    const auto set = [this](const char* Name, bool On) {
        // Every child action with that name is switched, whichever menu holds it.
        for (QAction* a : findChildren<QAction*>(Name))
            a->setEnabled(On);
    };
    set("menUndo", s.Undo);
    set("menResetUndo", s.ResetUndo);
    set("menCut", s.Cut);
    set("popCut", s.Cut);
    set("menCopy", s.Copy);
    set("popCopy", s.Copy);
    set("menPaste", s.Paste);
    set("popPaste", s.Paste);
    set("menPasteNew", s.PasteNew);
    set("menMix", s.Mix);
    set("popMix", s.Mix);
    set("menDelete", s.Delete);
    set("popDelete", s.Delete);
    set("menTrim", s.Trim);
    set("popTrim", s.Trim);
    set("menSelectAll", s.SelectAll);
}

// ----------------------------------------------------------- the arranger

bool TMMCutterForm::LoadWave(const TMMEnhancedWave& Wave) {
    // A wave that fails with an exception is reported in an error box, and false is returned
    // instead of passing the exception on.
    try {
        return m_model->LoadWave(Wave);
    } catch (const std::exception& e) {
        ErrorBox(e.what());
        return false;
    }
}

void TMMCutterForm::SetupCutterForm() {
    const show::TSettings& settings = show::Settings;
    // In arranger mode the model takes its pre-roll size, play device and display kind from the
    // settings.
    m_model->SetupCutterForm(settings.clampedPreRollSize(), settings.DeviceIDPlay, settings.DisplaySpikes);
    m_btnPlay->setEnabled(m_model->PlayEnabled());
    m_btnLoop->setEnabled(m_model->PlayEnabled());
    (settings.DisplaySpikes ? m_btnKind2 : m_btnKind1)->setChecked(true);
    // No file, edit or marker commands.
    m_mainMenu->hide();
    m_mainMenu->setEnabled(false);
    for (QMenu* menu : {m_fileMenu, m_editMenu, m_optionsMenu}) {
        menu->menuAction()->setVisible(false);
        for (QAction* a : menu->actions())
            a->setEnabled(false);
    }
    // The shortcut actions are disabled too, since they would work without the menu bar.
    for (QAction* a : actions())
        a->setEnabled(false);
    m_locatorPanel->setContextMenuPolicy(Qt::NoContextMenu);
    // The selection menu keeps Skip, Zoom and Play Selection.
    const QList<QAction*> items = m_selectionPopup->actions();
    // The entries are Skip, separator, Zoom, separator, Play, separator, Export and Edit. Removing
    // from index 5 drops the last separator, Export Selection and the Edit submenu.
    for (int i = 5; i < items.size(); ++i)
        m_selectionPopup->removeAction(items[i]);
    m_locatorPanel->SetColor(clBtnFace);
    // Texts by language number.
    const auto text = [](int32_t n) { return QString::fromStdString(show::LLStr(n)); };
    const auto setText = [&](const char* Name, int32_t n) {
        // An item keeps its built-in caption when the language text is empty or no item has that
        // name.
        if (QAction* a = findChild<QAction*>(Name); a && !show::LLStr(n).empty())
            a->setText(text(n));
    };
    if (!show::LLStr(19).empty())
        m_btnCancel->setText(text(19));
    setText("menVolScaleDown", 175);
    setText("menVolScaleUp", 174);
    setText("menVolClear", 173);
    setText("menVolReset", 172);
    setText("menVolNew", 31);
    setText("menVolDelete", 168);
    setText("menSkipSelection", 412);
    setText("menZoomSelection", 413);
    setText("menPlaySelection", 414);
    // Tooltips are set even when the language text is empty.
    m_btnPlay->setToolTip(text(104));
    m_btnStop->setToolTip(text(105));
    m_btnLoop->setToolTip(text(415));
    m_btnVolumeView->setToolTip(text(416));
    m_btnKind1->setToolTip(text(207));
    m_btnKind2->setToolTip(text(208));
    m_btnZoom->setToolTip(text(417));
    if (!show::LLStr(319).empty())
        m_btnOk->setText(text(319));
    // Only a non-empty text replaces the model's save question.
    if (!show::LLStr(418).empty())
        m_model->SaveQuestion = show::LLStr(418);
}

// -------------------------------------------------------------- commands

void TMMCutterForm::OpenFileCommand() {
    // Each file command does nothing when the dialog is cancelled, and hands only a chosen name to
    // the model.
    if (const auto name = CutterDialogs().OpenFileName(this, "Open", WaveFilter))
        m_model->OpenFile(*name);
}

void TMMCutterForm::OpenRegionCommand() {
    if (const auto name = CutterDialogs().OpenFileName(this, "Open", RegionFilter))
        m_model->OpenRegion(*name);
}

void TMMCutterForm::SaveAsRegionCommand() {
    if (const auto name = AskRegionFileName())
        m_model->SaveAsRegion(*name);
}

void TMMCutterForm::ExportFileCommand() {
    if (const auto name = CutterDialogs().SaveFileName(this, WaveFilter, "wav"))
        m_model->ExportFile(*name);
}

void TMMCutterForm::ExportSelectionCommand() {
    // Both wave and region files are offered, with wav as the default extension.
    if (const auto name = CutterDialogs().SaveFileName(this, std::string(WaveFilter) + "|" + RegionFilter, "wav"))
        m_model->ExportSelection(*name);
}

QMenu* TMMCutterForm::PrepareMarkerMenu(bool FromList, int32_t X, int32_t ListMarker) {
    const TMarkerMenuState s = m_model->OpenMarkerMenu(FromList, X, ListMarker);
    const auto show = [this](const char* Name, bool On) {
        if (QAction* a = findChild<QAction*>(Name))
            a->setVisible(On);
    };
    show("menAddMarker", s.Add);
    show("menEditMarker", s.Edit);
    show("menDeleteMarker", s.Delete);
    show("menFindMarker", s.Find);
    show("menSetA", s.SetA);
    show("menSetB", s.SetB);
    // Items are shown or hidden, not disabled. When nothing is offered, no menu is returned and
    // nothing pops up.
    return s.Offered() ? m_markerPopup : nullptr;
}

void TMMCutterForm::markerMenuFor(const QPoint& Pos, bool FromList, int32_t ListMarker) {
    if (QMenu* menu = PrepareMarkerMenu(FromList, Pos.x(), ListMarker))
        CutterDialogs().Popup(menu, m_locatorPanel->mapToGlobal(Pos));
}

void TMMCutterForm::AddMarkerCommand() {
    // Each call makes a new editor: the model fills it, the window shows it, and on finished the
    // model applies it if OK was pressed, after which the editor is deleted later. openModal
    // returns without waiting.
    auto* editor = new TCutMarkerEditor(this);
    m_model->BeginAddMarker(editor->Editor());
    editor->ShowModel();
    connect(editor, &QDialog::finished, this, [this, editor](int result) {
        m_model->EndMarkerEditor(editor->Editor(), result == QDialog::Accepted);
        editor->deleteLater();
    });
    platform::openModal(*editor);
}

void TMMCutterForm::EditMarkerCommand() {
    auto* editor = new TCutMarkerEditor(this);
    m_model->BeginEditMarker(editor->Editor());
    editor->ShowModel();
    connect(editor, &QDialog::finished, this, [this, editor](int result) {
        m_model->EndMarkerEditor(editor->Editor(), result == QDialog::Accepted);
        editor->deleteLater();
    });
    platform::openModal(*editor);
}

void TMMCutterForm::FindMarkerCommand() {
    // At most one marker list exists; a second request raises the one already open.
    if (m_findForm) {
        m_findForm->activateWindow();
        m_findForm->setFocus();
        return;
    }
    m_findForm = new TCutFindMarkerForm(*this);
    // The list frees itself on close, and this clears the pointer so later notifications skip it.
    connect(m_findForm, &QObject::destroyed, this, [this] { m_findForm = nullptr; });
    m_findForm->show();
}

// ----------------------------------------------------------------- events

bool TMMCutterForm::eventFilter(QObject* Watched, QEvent* Event) {
    auto* panel = dynamic_cast<TMMCustomMarkerPanel*>(Watched);
    // Anything that is not a marker panel goes to QDialog's filter.
    if (!panel)
        return QDialog::eventFilter(Watched, Event);
    const auto type = Event->type();
    // Only the four mouse event types go on; every other event reaches the panel unchanged.
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease && type != QEvent::MouseMove &&
        type != QEvent::MouseButtonDblClick)
        return false;
    auto* mouse = static_cast<QMouseEvent*>(Event);
    // The mouse column is turned into the panel's value before the model sees it.
    const int32_t value = panel->Model().XToValue(int32_t(mouse->position().x()));
    const bool down = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick;
    const bool up = type == QEvent::MouseButtonRelease;
    // Moves carry no button of their own and are reported as left.
    const TMouseButton button = type == QEvent::MouseMove ? TMouseButton::mbLeft : buttonOf(mouse->button());
    // When the model takes the event, as it does while an operation runs, the panel never sees it.
    if (m_model->PanelMouse(button, down, up, value))
        return true;
    // The status bar shows the hint under the mouse while no button is held.
    if (type == QEvent::MouseMove && mouse->buttons() == Qt::NoButton)
        m_statusMessage->setText(QString::fromStdString(
            panel->Model().GetHintAt({int32_t(mouse->position().x()), int32_t(mouse->position().y())})));
    // Presses are counted and announced to the model, then handled by the panel itself.
    if (down) {
        ++m_trackedPanels;
        m_model->PanelPressed();
        return false;
    }
    if (up && m_trackedPanels > 0) {
        // The panel finishes its drag first; then its changes become one record.
        Watched->removeEventFilter(this);
        // The filter is removed while the event is re-sent, so the panel handles it without coming
        // back here. Returning true keeps Qt from delivering it a second time. One press and one
        // release take the count from 1 back to 0.
        QCoreApplication::sendEvent(Watched, Event);
        Watched->installEventFilter(this);
        --m_trackedPanels;
        m_model->PanelReleased();
        return true;
    }
    return false;
}

void TMMCutterForm::keyPressEvent(QKeyEvent* Event) {
    // Keys the model does not take fall back to QDialog, where Escape leads to reject.
    if (!m_model->Key(keyOf(*Event)))
        QDialog::keyPressEvent(Event);
}

void TMMCutterForm::reject() {
    // Escape and other rejects become close requests; the dialog really rejects only during
    // CloseWindow.
    if (m_closing)
        QDialog::reject();
    else
        m_model->RequestClose();
}

bool TMMCutterForm::event(QEvent* Event) {
    // Another cutter may have filled the clipboard meanwhile.
    if (Event->type() == QEvent::WindowActivate)
        UpdateEditMenu();
    return QDialog::event(Event);
}

void TMMCutterForm::closeEvent(QCloseEvent* Event) {
    if (m_closing) {
        QDialog::closeEvent(Event);
        return;
    }
    // The window stays open, and the model decides whether to close it through CloseWindow.
    Event->ignore();
    m_model->RequestClose();
}

// ------------------------------------------------------------- the view

void TMMCutterForm::ShowProgress(const std::string& Caption) {
    m_gaugeCaption->setText(QString::fromStdString(Caption));
    m_gauge->setValue(0);
    m_gaugePanel->show();
    // Only Cancel stays live: the model refuses every command and takes the
    // panels' mouse meanwhile. The panels and the range slider, which only
    // moves the view, stay enabled: one disabled now could not end a drag.
    m_mainMenu->setEnabled(false);
    m_speedBar->setEnabled(false);
    if (m_findForm)
        m_findForm->setEnabled(false);
}

void TMMCutterForm::Progress(int32_t Percent) {
    m_gauge->setValue(Percent);
    // Cancel can be pressed while the work goes on.
    QCoreApplication::processEvents();
}

void TMMCutterForm::HideProgress() {
    m_gaugePanel->hide();
    // In arranger mode the menu bar stays disabled.
    m_mainMenu->setEnabled(!m_model->ArrangerMode());
    m_speedBar->setEnabled(true);
    if (m_findForm)
        m_findForm->setEnabled(true);
    // Play and Loop follow the model's PlayEnabled again.
    m_btnPlay->setEnabled(m_model->PlayEnabled());
    m_btnLoop->setEnabled(m_model->PlayEnabled());
    // What the operation changed was announced while it ran, when the model
    // offered nothing.
    UpdateEditMenu();
}

void TMMCutterForm::ErrorBox(const std::string& Text) { CutterDialogs().Error(this, Text); }

bool TMMCutterForm::Confirm(const std::string& Text) { return CutterDialogs().YesNo(this, Text); }

int32_t TMMCutterForm::ScreenWidth() const {
    // Uses the window's screen, else the primary one, else a width of 1024 pixels.
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->geometry().width() : 1024;
}

void TMMCutterForm::SetStatus(TStatus Field, const std::string& Text) {
    QLabel* label = Field == TStatus::Message ? m_statusMessage
                    : Field == TStatus::File  ? m_statusFile
                    : Field == TStatus::Time  ? m_statusTime
                    : Field == TStatus::Volume ? m_statusVolume
                    : Field == TStatus::Rate  ? m_statusRate
                                              : m_statusBits;
    QString text = QString::fromStdString(Text);
    // File names are shortened in the middle to the label's width less 4 pixels, but to no less
    // than 40.
    if (Field == TStatus::File)
        text = label->fontMetrics().elidedText(text, Qt::ElideMiddle, std::max(label->width() - 4, 40));
    label->setText(text);
    // A new rate also sets the range slider's time base from the wave format, or 0 when there is
    // none.
    if (Field == TStatus::Rate)
        m_scrollPanel->SetTimeBase(m_model->Document().Wave().GetPWaveFormat()
                                       ? int32_t(m_model->Document().Wave().GetPWaveFormat()->nSamplesPerSec)
                                       : 0);
}

void TMMCutterForm::SetCaption(const std::string& Text) { setWindowTitle(QString::fromStdString(Text)); }

TAnswer TMMCutterForm::AskYesNoCancel(const std::string& Text) { return CutterDialogs().YesNoCancel(this, Text); }

std::optional<std::string> TMMCutterForm::AskRegionFileName() {
    return CutterDialogs().SaveFileName(this, RegionFilter, "cut");
}

void TMMCutterForm::CloseWindow(TModalResult Result) {
    // m_closing lets reject and closeEvent through while done runs; the marker list is closed
    // first.
    m_closing = true;
    if (m_findForm)
        m_findForm->close();
    done(int(Result));
    m_closing = false;
}

void TMMCutterForm::PlayingChanged(bool Playing) {
    m_btnPlay->setChecked(Playing);
    // While playing, the Edit menu and the file commands are off; in arranger mode the file
    // commands stay off as well.
    m_editMenu->setEnabled(!Playing);
    for (const char* name : {"menSaveRegion", "menExportFile", "menOpenFile", "menOpenRegion"})
        if (QAction* a = findChild<QAction*>(name))
            a->setEnabled(!Playing && !m_model->ArrangerMode());
    m_scrollPanel->setEnabled(!Playing);
}

// The Play click has already checked the button, so a refused play unchecks it.
void TMMCutterForm::PlayRefused() { m_btnPlay->setChecked(false); }

void TMMCutterForm::MarkerListChanged() {
    if (m_findForm)
        m_findForm->MarkersChanged();
}

void TMMCutterForm::LocatorChanged(int32_t Locator) {
    if (m_findForm)
        m_findForm->LocatorChanged(Locator);
}

void TMMCutterForm::CommandsChanged() { UpdateEditMenu(); }

void TMMCutterForm::MovePointerTo(int32_t X) {
    QWidget* grabber = QWidget::mouseGrabber();
    // The pointer stays put when no widget grabs the mouse, or when the full view or its ruler
    // holds it.
    if (!grabber || grabber == m_fullView || grabber == m_fullViewTimePanel)
        return;
    const QPoint pointer = grabber->mapFromGlobal(QCursor::pos());
    // The pointer moves to column X of the grabbing widget, keeping its current height.
    PointerService().MoveTo(grabber->mapToGlobal(QPoint(X, pointer.y())));
}

} // namespace cutter
