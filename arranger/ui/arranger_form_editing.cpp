/*
 * Connects the arranger window's controls to the editing model that does the work, finding each
 * control by its object name, so the form's controls must exist before this object is built. Popup
 * actions are wired to TArrangerCommands, and each popup's check and enable states are read from
 * the commands just before it shows. The lanes and the waste bin are registered as targets with
 * the shared drag manager, and drags begin from the named sources, lanes or lane buttons.
 * Questions, messages, the busy cursor and the editors are forwarded to the dialogs. The rubber
 * band is drawn by an overlay that reads the band from the editing's mouse, so the overlay must
 * not outlive the editing.
 */
#include "arranger/ui/arranger_form_editing.h"

#include "arranger/ui/arranger_form.h"
#include "arranger/ui/base_panel.h"
#include "arranger/ui/button_panel.h"
#include "arranger/ui/editor_dialogs.h"
#include "arranger/ui/find_marker_form.h"
#include "arranger/ui/lane_panel.h"
#include "arranger/ui/sample_cutter.h"
#include "engine/ui/drag_manager.h"
#include "engine/ui/mm_marker_panel.h"
#include "engine/ui/popup_service.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>

namespace arranger {

namespace {

/// The modifiers of the drag's present mouse event as the models take them.
TShiftState dragShift() {
    // Reads the modifiers at the moment of each drag-over or drop call, not once at the drag's
    // start, so pressing or releasing a modifier mid-drag changes what the lanes decide.
    return engine::ShiftStateOf(engine::TDragManager::Instance().Modifiers());
}

} // namespace

/// The rubber band over the lanes, drawn by inverting what lies below it.
class TArrangerFormEditing::TOverlay : public QWidget {
public:
    // The overlay is a child of the lane area that lets mouse events through to the lanes. It
    // follows the panel's resizes through the event filter, so it always covers the panel, and it
    // stays hidden until a band becomes active.
    TOverlay(TArrangerMouse& Mouse, QWidget& Panel) : QWidget(&Panel), m_mouse(Mouse) {
        setObjectName("BandOverlay");
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // No background is filled, so the lanes stay visible beneath and only the inverted outline
        // is drawn.
        setAttribute(Qt::WA_NoSystemBackground);
        Panel.installEventFilter(this);
        setGeometry(Panel.rect());
        hide();
    }

    // Both the old and the new rectangle are repainted, each grown by one pixel on every side so
    // the outline's edge pixels are erased and drawn. For example, an old band at (10,10) of 20x20
    // repaints (9,9) of 22x22. It is raised each time so it stays above any lane raised since.
    void BandChanged() {
        const engine::TRect r = m_mouse.BandRect();
        const QRect band(r.Left, r.Top, r.Width(), r.Height());
        update(m_shown.adjusted(-1, -1, 1, 1));
        update(band.adjusted(-1, -1, 1, 1));
        m_shown = band;
        setVisible(m_mouse.BandActive());
        raise();
    }

protected:
    // Always returns false, so the panel still handles its own resize.
    bool eventFilter(QObject* Watched, QEvent* Event) override {
        if (Watched == parent() && Event->type() == QEvent::Resize)
            setGeometry(parentWidget()->rect());
        return false;
    }

    // An inactive or zero-sized band draws nothing. XOR with white inverts the pixels below. The
    // rectangle is shrunk by one on the right and bottom because a one-pixel pen draws a w x h
    // QRect one pixel wider and taller.
    void paintEvent(QPaintEvent*) override {
        if (!m_mouse.BandActive() || m_shown.width() < 1 || m_shown.height() < 1)
            return;
        QPainter painter(this);
        painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        painter.setPen(Qt::white);
        painter.drawRect(m_shown.adjusted(0, 0, -1, -1));
    }

private:
    TArrangerMouse& m_mouse;
    QRect m_shown;
};

// Order matters here. The editing takes this object as its host, and the overlay needs the
// editing's mouse, so the overlay is made after it. Menus, targets and sources are found by name
// last.
TArrangerFormEditing::TArrangerFormEditing(TArrangerForm& Form, TArrangerModel& Model,
                                           TArrangerMainWindow& MainWindow)
    : QObject(&Form), m_form(Form), m_model(Model), m_main(MainWindow) {
    m_editors = std::make_unique<TArrangerEditors>(Model, MainWindow, Form);
    m_editors->MarkerListPopup = [this](int32_t row, const QPoint& global) { markerListPopup(row, global); };
    TArrangerEditHost& host = *this;
    m_editing = std::make_unique<TArrangerEditing>(Model, MainWindow, host);
    m_overlay = new TOverlay(m_editing->Mouse(), Form.ArrangerPanel());
    connectMenus();
    registerTargets();
    watchSources();
}

// Only a running drag whose source belongs to this form is cancelled; other drags go on. All lanes
// and the waste bin are unregistered so the drag manager keeps no callbacks that capture this
// object.
TArrangerFormEditing::~TArrangerFormEditing() {
    engine::TDragManager& drags = engine::TDragManager::Instance();
    if (drags.Dragging() && SourceOf(drags.Source()).Kind != TDragSourceKind::None)
        drags.Cancel();
    for (int32_t i = 0; i < LaneCount; ++i)
        drags.UnregisterTarget(&m_form.Lane(i));
    drags.UnregisterTarget(source("Recycler"));
    delete m_overlay; // it reads the band from the editing that goes now
}

// Returns the form's first descendant with that object name, or null. The lookup is repeated on
// every call.
QWidget* TArrangerFormEditing::source(const char* Name) const {
    return m_form.findChild<QWidget*>(QString::fromLatin1(Name));
}

QWidget& TArrangerFormEditing::BandOverlay() const { return *m_overlay; }

QWidget* TArrangerFormEditing::widgetOf(const TBasePanelModel& Panel) const {
    return m_form.WidgetOf(Panel);
}

// --- Menus ------------------------------------------------------------------------

void TArrangerFormEditing::connectMenus() {
    // Only these four popups refresh on aboutToShow. The marker popup gets its state in
    // ShowMarkerPopup and markerListPopup instead.
    const TArrangerMenus& menus = m_form.Menus();
    for (QMenu* menu : {menus.CuePopup, menus.SamplePopup, menus.AuxPopup, menus.TrackPopup})
        connect(menu, &QMenu::aboutToShow, this, [this, menu] { PreparePopup(*menu); });

    TArrangerCommands& c = m_editing->Commands();
    // Binds an action found by name to a command; a name with no action is skipped without notice.
    // The Cue, Sample and Aux variants below share one command each.
    const auto on = [this](const char* name, std::function<void()> run) {
        if (QAction* action = m_form.findChild<QAction*>(QString::fromLatin1(name)))
            connect(action, &QAction::triggered, this, [run = std::move(run)] { run(); });
    };
    for (const char* name : {"CueFreeze", "SampleFreeze", "AuxFreeze"})
        on(name, [&c] { c.Freeze1Click(); });
    for (const char* name : {"CueGroup", "SampleGroup", "AuxGroup"})
        on(name, [&c] { c.Gruppebilden1Click(); });
    for (const char* name : {"CueUngroup", "SampleUngroup", "AuxUngroup"})
        on(name, [&c] { c.Gruppelsen1Click(); });
    for (const char* name : {"CueDelete", "SampleDelete", "AuxDelete"})
        on(name, [&c] { c.Lschen1Click(); });
    for (const char* name : {"CueDuplicate", "SampleDuplicate", "AuxDuplicate"})
        on(name, [&c] { c.DuplicateClick(); });
    for (const char* name : {"CueProperties", "SampleProperties", "AuxProperties"})
        on(name, [&c] { c.PropertiesClick(); });
    on("Connect1", [&c] { c.Connect1Click(); });
    on("DiaInActive1", [&c] { c.DiaInActive1Click(); });
    on("SnapIn1", [&c] { c.SnapIn1Click(); });
    on("SnapOut1", [&c] { c.SnapOut1Click(); });
    on("WaveDisplay", [&c] { c.WaveDisplayClick(); });
    on("Mute1", [&c] { c.MuteClick(); });
    on("EditModus1", [&c] { c.EditModus1Click(); });
    on("AuxInactiv", [&c] { c.AuxInactivClick(); });
    on("TrackProperties", [&c] { c.TrackPropertiesClick(); });
    on("AddMarker1", [&c] { c.AddMarker1Click(); });
    on("EditMarker1", [&c] { c.EditMarker1Click(); });
    on("Delete1", [&c] { c.Delete1Click(); });
    on("FindMarker1", [&c] { c.FindMarker1Click(); });
    // The Tag property is read once, when the connection is made, and passed to the command. This
    // lets one handler serve several actions.
    for (const char* name : {"An1", "Aus1"})
        if (QAction* action = m_form.findChild<QAction*>(QString::fromLatin1(name)))
            connect(action, &QAction::triggered, this,
                    [&c, tag = action->property("Tag").toInt()] { c.StateClick(tag); });
    if (auto* addresses = m_form.findChild<QMenu*>("RelayAddresses"))
        for (QAction* action : addresses->actions())
            connect(action, &QAction::triggered, this,
                    [&c, tag = action->property("Tag").toInt()] { c.A1Click(tag); });
}

void TArrangerFormEditing::PreparePopup(QMenu& Menu) {
    const TArrangerMenus& menus = m_form.Menus();
    TArrangerCommands& c = m_editing->Commands();
    // The menu's Tag property goes to each state query below.
    const int32_t tag = Menu.property("Tag").toInt();
    const auto item = [&Menu](const char* name) {
        return Menu.findChild<QAction*>(QString::fromLatin1(name));
    };
    // Sets the checked and enabled states together, and skips actions that are not found.
    const auto set = [&](const char* name, bool checked, bool enabled) {
        if (QAction* action = item(name)) {
            action->setChecked(checked);
            action->setEnabled(enabled);
        }
    };
    if (&Menu == menus.CuePopup) {
        const TCuePopupState s = c.CuePopupPopup(tag);
        set("Connect1", s.ConnectChecked, s.ConnectEnabled);
        set("CueFreeze", s.FreezeChecked, true);
        set("DiaInActive1", s.InActiveChecked, true);
        set("CueGroup", false, s.GroupEnabled);
        set("CueUngroup", false, s.UngroupEnabled);
        set("SnapIn1", s.SnapInChecked, s.SnapInEnabled);
        set("SnapOut1", s.SnapOutChecked, s.SnapOutEnabled);
    } else if (&Menu == menus.SamplePopup) {
        const TSamplePopupState s = c.SamplePopupPopup(tag);
        // Edit mode hides everything above "Edit Modus".
        const QList<QAction*> actions = Menu.actions();
        // Bounded by both ten and the menu's length, so a shorter menu has all its actions hidden
        // or shown.
        for (int i = 0; i < actions.size() && i < 10; ++i)
            actions[i]->setVisible(!s.EditMode);
        set("WaveDisplay", s.WaveformChecked, true);
        set("SampleFreeze", s.FreezeChecked, true);
        set("Mute1", s.MuteChecked, s.MuteEnabled);
        set("SampleGroup", false, s.GroupEnabled);
        set("SampleUngroup", false, s.UngroupEnabled);
        set("EditModus1", s.EditMode, true);
    } else if (&Menu == menus.AuxPopup) {
        const TAuxPopupState s = c.AuxPopupPopup(tag);
        set("AuxFreeze", s.FreezeChecked, true);
        set("AuxInactiv", s.InActiveChecked, true);
        set("AuxGroup", false, s.GroupEnabled);
        set("AuxUngroup", false, s.UngroupEnabled);
        if (auto* addresses = Menu.findChild<QMenu*>("RelayAddresses")) {
            const QList<QAction*> relays = addresses->actions();
            // Copies at most RelayAddressCount check states; any further actions keep theirs.
            for (int i = 0; i < relays.size() && i < RelayAddressCount; ++i)
                relays[i]->setChecked(s.RelayChecked[std::size_t(i)]);
        }
    } else if (&Menu == menus.TrackPopup) {
        // The track popup has no item states to apply here; only the call is made.
        c.TrackPopupPopup(tag);
    }
}

// Each of the four marker items is shown or hidden by its flag, and a missing item is skipped.
void TArrangerFormEditing::showMarkerItems(bool Add, bool Edit, bool Delete, bool Find) {
    QMenu& menu = *m_form.Menus().MarkerPopup;
    const auto show = [&menu](const char* name, bool visible) {
        if (QAction* action = menu.findChild<QAction*>(QString::fromLatin1(name)))
            action->setVisible(visible);
    };
    show("AddMarker1", Add);
    show("EditMarker1", Edit);
    show("Delete1", Delete);
    show("FindMarker1", Find);
}

// Models without a window (WidgetOf returns null) get no popup. X and Y are in the panel's
// coordinates and are mapped to the screen.
void TArrangerFormEditing::ShowMarkerPopup(TBasePanelModel& Panel, int32_t X, int32_t Y) {
    QWidget* widget = widgetOf(Panel);
    if (!widget)
        return;
    const TMarkerPopupState s = m_editing->Commands().MarkerPopupPopup(Panel, X);
    showMarkerItems(s.Add, s.Edit, s.Delete, s.Find);
    engine::PopupService().Popup(*m_form.Menus().MarkerPopup, widget->mapToGlobal(QPoint(X, Y)));
}

// Opened from the marker list, so the menu appears at the list's given screen point rather than
// over a panel.
void TArrangerFormEditing::markerListPopup(int32_t Marker, const QPoint& Global) {
    const TMarkerPopupState s = m_editing->Commands().MarkerListPopup(Marker);
    showMarkerItems(s.Add, s.Edit, s.Delete, s.Find);
    engine::PopupService().Popup(*m_form.Menus().MarkerPopup, Global);
}

// --- Drag and drop -----------------------------------------------------------------

TDragSource TArrangerFormEditing::SourceOf(QWidget* Source) const {
    // Checks run in a fixed order: lanes by identity, then the three named sources, then a lane
    // button whose parent is the button panel. Last, the widget or any of its ancestors carrying
    // SlideGridProperty gives SlideGrid. A null or unknown widget yields the default, empty
    // source.
    if (!Source)
        return {};
    for (int32_t i = 0; i < LaneCount; ++i)
        if (Source == &m_form.Lane(i))
            return {TDragSourceKind::Lane, i};
    if (Source == source("DiaQuelle"))
        return {TDragSourceKind::DiaQuelle};
    if (Source == source("AudioQuelle"))
        return {TDragSourceKind::AudioQuelle};
    if (Source == source("AuxQuelle"))
        return {TDragSourceKind::AuxQuelle};
    if (const auto* button = dynamic_cast<const TPanelButton*>(Source);
        button && button->parentWidget() == &m_form.ButtonPanel())
        return {TDragSourceKind::LaneButton, button->LaneIndex()};
    for (const QWidget* w = Source; w; w = w->parentWidget())
        if (w->property(SlideGridProperty).toBool())
            return {TDragSourceKind::SlideGrid};
    return {};
}

void TArrangerFormEditing::registerTargets() {
    engine::TDragManager& drags = engine::TDragManager::Instance();
    for (int32_t i = 0; i < LaneCount; ++i) {
        // Also where the lane refused: the drop asks again and beeps.
        const auto drop = [this, i](QWidget* source, QPoint pos) {
            // Only the x position counts, since the lane index is fixed by the target.
            m_editing->DragDrop().LaneDragDrop(i, SourceOf(source), pos.x(), dragShift());
        };
        drags.RegisterTarget(
            &m_form.Lane(i),
            {[this, i](QWidget* source, QPoint pos, engine::TDragState state) {
                 // A drag leaving the lane is always refused; otherwise the lane's own check
                 // decides, with the current modifiers.
                 return state != engine::TDragState::dsDragLeave &&
                        m_editing->DragDrop().LaneDragOver(i, SourceOf(source), pos.x(),
                                                           dragShift());
             },
             drop, drop});
    }
    // The waste bin is registered only if the form has it, and it takes two callbacks where the
    // lanes take three.
    if (QWidget* recycler = source("Recycler"))
        drags.RegisterTarget(
            recycler, {[this](QWidget* source, QPoint, engine::TDragState state) {
                           return state != engine::TDragState::dsDragLeave &&
                                  m_editing->DragDrop().RecyclerDragOver(SourceOf(source));
                       },
                       [this](QWidget* source, QPoint) {
                           m_editing->DragDrop().RecyclerDragDrop(SourceOf(source));
                       }});
}

void TArrangerFormEditing::watchSources() {
    // Left presses on these three sources reach eventFilter below.
    for (const char* name : {"DiaQuelle", "AuxQuelle", "AudioQuelle"})
        if (QWidget* widget = source(name))
            widget->installEventFilter(this);
    if (auto* chef = m_form.findChild<QAbstractButton*>("ChefButton"))
        connect(chef, &QAbstractButton::clicked, this,
                [this] { m_editing->DragDrop().ChefButtonClick(); });
}

bool TArrangerFormEditing::eventFilter(QObject* Watched, QEvent* Event) {
    // Anything other than a left-button press passes through untouched.
    if (Event->type() != QEvent::MouseButtonPress ||
        static_cast<QMouseEvent*>(Event)->button() != Qt::LeftButton)
        return false;
    TArrangerDragDrop& drops = m_editing->DragDrop();
    auto* widget = static_cast<QWidget*>(Watched);
    // A press on the audio source is consumed but starts no drag here; the drag begins later
    // through BeginWaveDrag.
    if (Watched == source("AudioQuelle")) {
        drops.AudioQuelleMouseDown();
        return true;
    }
    // The model prepares the dialog or aux drag first, then the drag manager starts it with the
    // copy cursor. The press is consumed so the source does not handle it too.
    if (Watched == source("DiaQuelle"))
        drops.DiaQuelleStartDrag();
    else if (Watched == source("AuxQuelle"))
        drops.AuxQuelleStartDrag();
    else
        return false;
    engine::TDragManager::Instance().BeginDrag(widget, QCursor(Qt::DragCopyCursor));
    return true;
}

// Starts a drag with no button held, so the next click drops it.
void TArrangerFormEditing::beginButtonlessDrag(QWidget* Source) {
    if (!Source)
        return;
    // The menu that chose the command still holds the mouse: wait for it.
    if (QApplication::activePopupWidget()) {
        // While a popup is still active, the call retries on each turn of the event loop. If the
        // widget is destroyed before then, the QPointer turns null and the check above stops the
        // retry.
        QTimer::singleShot(0, this, [this, source = QPointer<QWidget>(Source)] {
            beginButtonlessDrag(source);
        });
        return;
    }
    // A drop clears the duplicating mark itself once it copied; a drag
    // that ends without one clears it here.
    engine::TDragManager::Instance().BeginDrag(
        Source, QCursor(Qt::DragCopyCursor), [this](QWidget* source, QWidget* target) {
            // A null target means the drag ended without a drop.
            const TDragSource from = SourceOf(source);
            if (!target && from.Kind == TDragSourceKind::Lane)
                m_model.Lane(from.Lane).DragDuplicate = false;
        });
}

void TArrangerFormEditing::BeginLaneDrag(int32_t Lane) {
    // Lane indices outside 0..27 are ignored.
    if (Lane >= 0 && Lane < LaneCount)
        beginButtonlessDrag(&m_form.Lane(Lane));
}

void TArrangerFormEditing::BeginWaveDrag() {
    // At once: the dialog that chose the wave has closed, and the click the
    // user makes next, however soon, drops it. A click on the Waves button
    // instead ends the drag and chooses anew (the drag manager hands a
    // press on its source back to it).
    beginButtonlessDrag(source("AudioQuelle"));
}

void TArrangerFormEditing::BandChanged() { m_overlay->BandChanged(); }

// --- Questions and editors ----------------------------------------------------------------

void TArrangerFormEditing::Ask(const std::string& Text, TButtons Buttons,
                               std::function<void(TAnswer)> Done) {
    // The answer arrives later through Done, with the dialog over the form.
    EditorDialogs().Ask(&m_form, Text, Buttons, std::move(Done));
}

void TArrangerFormEditing::Inform(const std::string& Text, bool Error) {
    EditorDialogs().Inform(&m_form, Text, Error);
}

void TArrangerFormEditing::Beep() { QApplication::beep(); }

void TArrangerFormEditing::BusyCursor(bool Busy) {
    // Qt stacks override cursors, so each busy call must be paired with a call that ends it.
    if (Busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void TArrangerFormEditing::ShowEventEditor(int32_t Lane, int32_t Index) {
    m_editors->ShowEventEditor(Lane, Index);
}

void TArrangerFormEditing::ShowAuxEditor(int32_t Lane, int32_t Index) {
    m_editors->ShowAuxEditor(Lane, Index);
}

void TArrangerFormEditing::EditSampleInCutter(int32_t Lane, int32_t Index) {
    // The cutter is opened by a free function that gets the model, the main window and the form,
    // not by the editors.
    arranger::EditSampleInCutter(m_model, m_main, m_form, Lane, Index);
}

void TArrangerFormEditing::ShowTrackDialog(int32_t Lane) { m_editors->ShowTrackDialog(Lane); }

void TArrangerFormEditing::ShowMarkerEditor(int32_t Index, int32_t Time) {
    m_editors->ShowMarkerEditor(Index, Time);
}

void TArrangerFormEditing::FindMarker() {
    m_editors->FindMarker();
}

void TArrangerFormEditing::MarkersChanged() {
    // Nothing is done unless the marker list exists.
    if (!m_editors->MarkerList())
        return;
    int32_t index = 0;
    // Walks up from the widget under the cursor to the first panel that is the form's own window
    // for its model. That panel's marker at the cursor's x becomes the index, with a negative
    // result raised to 0 (for example, -1 gives 0). If the cursor is not over such a panel, index
    // 0 is used.
    for (QWidget* w = QApplication::widgetAt(QCursor::pos()); w; w = w->parentWidget())
        if (auto* panel = dynamic_cast<TBasePanel*>(w); panel && widgetOf(panel->Model()) == panel) {
            index = std::max(panel->Model().ListMarkerAt(panel->mapFromGlobal(QCursor::pos()).x()), 0);
            break;
        }
    m_editors->MarkersChanged(index);
}

} // namespace arranger
