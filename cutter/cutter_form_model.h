#pragma once
// TCutterFormModel: the cutter window's rules without a window. It holds
// the document (edits, undo, clipboard, files) and playback, and keeps the
// window's six marker panels (marker strip, two rulers, two waveform views,
// envelope view) and its range slider in step: markers A and B and the
// locator go to every panel and set the wave's range and position; a
// selection in one view shows in the other; the slider zooms the upper
// panels; the locator stays in sight. It decides which menu commands are
// offered, runs them, answers the keys and keeps the status texts.
//
// The window (cutter/ui/cutter_form.h) owns the panels' windows and hands
// their models in; it shows what the model asks through TCutterFormView.
// Main thread only.

#include "cutter/cut_find_marker_model.h"
#include "cutter/cut_marker_editor_model.h"
#include "cutter/cutter_document.h"
#include "cutter/cutter_playback.h"
#include "cutter/time_ruler_model.h"
#include "cutter/wave_editor_model.h"

#include "arranger/scroll_panel_model.h"
#include "platform/question.h"
#include "engine/mm_envelope_model.h"
#include "engine/mm_marker_panel_model.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace cutter {

/// The panels of the window, top to bottom.
struct TCutterPanels {
    engine::TMMMarkerPanelModel& Strip;
    TCutterTimeRulerModel& Ruler;
    TMMWaveEditorModel& View;
    engine::TMMEnvelopeModel& Volume;
    arranger::TScrollPanelModel& Scroll;
    TCutterTimeRulerModel& FullRuler;
    TMMWaveEditorModel& Full;
};

using platform::TAnswer;
enum TModalResult : int32_t { mrNone = 0, mrOk = 1, mrCancel = 2 };
enum class TStatus { Message, File, Time, Volume, Rate, Bits };

/// The keys the window passes on.
enum class TCutterKey { Space, Enter, Backspace, Home, End, Left, Right, PageUp, PageDown, Other };

/// What the model asks of the window; the defaults do nothing.
class TCutterFormView : public TCutterDocumentView {
public:
    virtual void SetStatus(TStatus Field, const std::string& Text) {}
    virtual void SetCaption(const std::string& Text) {}
    /// Yes, No or Cancel.
    virtual TAnswer AskYesNoCancel(const std::string& Text) { return TAnswer::Cancel; }
    /// The name of the region file to save to; none when the user cancels.
    virtual std::optional<std::string> AskRegionFileName() { return std::nullopt; }
    /// Closes the window with its modal result.
    virtual void CloseWindow(TModalResult Result) {}
    /// Playing began or ended: the edit menus, Save As, Export, the range
    /// slider, the popups and drag cursors lock while it plays.
    virtual void PlayingChanged(bool Playing) {}
    /// The Play button pops up again (nothing could play).
    virtual void PlayRefused() {}
    /// The marker list changed (the list window fills again).
    virtual void MarkerListChanged() {}
    /// The locator changed (the list window follows).
    virtual void LocatorChanged(int32_t Locator) {}
    /// Moves the mouse pointer to column X of the panel that holds the
    /// mouse capture (not the overview or its ruler).
    virtual void MovePointerTo(int32_t X) {}
    // CommandsChanged (from TCutterDocumentView) also comes when the
    // selection, the wave, its cuts or playing change: the window sets the
    // edit commands' enabled states from EditMenuState, so their shortcuts
    // act exactly when the menu offers them.
};

/// The Edit menu's commands and whether each is offered.
struct TEditMenuState {
    bool Undo = false, ResetUndo = false, Cut = false, Copy = false, Paste = false,
         PasteNew = false, Mix = false, Delete = false, Trim = false, SelectAll = false;
    bool operator==(const TEditMenuState&) const = default;
};

/// The marker menu's items shown.
struct TMarkerMenuState {
    bool Add = false, Edit = false, Delete = false, Find = false, SetA = false, SetB = false;
    bool operator==(const TMarkerMenuState&) const = default;
    /// Whether the menu opens at all (it offers something).
    bool Offered() const { return Add || Edit || Delete || Find || SetA || SetB; }
};

struct TEnvelopeMenuState {
    bool Open = false; ///< the menu opens at all
    bool New = false, Delete = false;
};

class TCutterFormModel : private TCutterPlaybackView {
public:
    explicit TCutterFormModel(TCutterPanels Panels);
    ~TCutterFormModel() override;
    TCutterFormModel(const TCutterFormModel&) = delete;
    TCutterFormModel& operator=(const TCutterFormModel&) = delete;

    void SetView(TCutterFormView* View);
    TCutterDocument& Document() { return *m_document; }
    /// An edit, an export or an overview build runs with its progress bar:
    /// only its Cancel reacts. Every command asks this first and does
    /// nothing meanwhile; no popup opens and the panels take no mouse.
    bool OperationRunning() const { return m_document->Busy(); }
    TCutterPlayback& Playback() { return *m_playback; }
    const TCutterPanels& Panels() const { return m_panels; }

    // Loading and the arranger's use.

    /// Loads Wave (asking first when the wave is modified; Cancel keeps
    /// everything). False when it did not load.
    bool LoadWave(const engine::TMMEnhancedWave& Wave);
    /// The arranger's reduced mode: no file, edit or marker commands, no
    /// saving; the output takes the buffers and device of the settings,
    /// the views their drawing kind.
    void SetupCutterForm(int32_t PreRollSize, int32_t DeviceIDPlay, bool DisplaySpikes);
    bool ArrangerMode() const { return m_arrangerMode; }
    /// The sample's start on the time line (ms); locator changes move the
    /// arranger's locator to Tag + the locator's time after marker A.
    int32_t Tag = 0;
    std::function<void(int32_t Ms)> OnArrangerLocator;

    // Marks (samples).

    int32_t MarkerA() const { return m_panels.Strip.MarkerA(); }
    int32_t MarkerB() const { return m_panels.Strip.MarkerB(); }
    int32_t Locator() const { return m_panels.Strip.Locator(); }
    /// Moves the locator on every panel; with KeepVisible the view follows
    /// (a move by the user's keys, list or mouse, refused while an
    /// operation runs).
    void SetLocator(int32_t V, bool KeepVisible);
    /// Markers A and B on every panel and as the wave's range.
    void SetMarkers(int32_t A, int32_t B);
    /// The visible range of the upper panels (held to the range, at least
    /// one sample per pixel wide).
    void SetVisibleRange(int32_t Min, int32_t Max);
    int32_t SelStart() const { return m_panels.View.SelStart(); }
    int32_t SelEnd() const { return m_panels.View.SelEnd(); }
    void SetSelection(int32_t S, int32_t E);

    // Playing.

    bool PlayEnabled() const { return m_playEnabled; }
    void SetPlayEnabled(bool Value) { m_playEnabled = Value; }
    bool Looping() const { return m_loop; }
    void SetLooping(bool Value);
    bool Playing() const { return m_playback->Playing(); }
    /// The Play button or Space.
    void Play();
    void PlaySelection();
    /// Plays S..E of the wave without its cuts (the selection menu, the
    /// marker list's play glyph).
    void PlayRange(int32_t S, int32_t E);
    /// The Stop button: stops playing; while stopped the locator goes to A.
    void StopButton();
    /// A mouse message of a panel: taken while an operation runs (no panel
    /// reacts, but the release that ends a drag begun before it); while
    /// playing, scrubbing. True when it was taken (the panel does not see
    /// it).
    bool PanelMouse(engine::TMouseButton Button, bool Down, bool Up, int32_t Value);

    /// A mouse button went down or up on a panel: what a drag changes
    /// between the two becomes one undo record.
    void PanelPressed();
    void PanelReleased();

    /// A key of the window; false when it is not the window's.
    bool Key(TCutterKey Key);

    // Menus.

    /// Which edit commands are offered now (none in the arranger's mode);
    /// reads the clip again first when another cutter wrote it. The
    /// commands themselves do nothing while they are not offered.
    TEditMenuState EditMenuState();
    bool SkipEnabled() const;
    bool SkipChecked() const;
    bool Undo();
    void ResetUndo();
    void CutCommand();
    void CopyCommand();
    /// From the Edit menu at the locator, from the selection menu at the
    /// selection's start.
    void PasteCommand(bool FromSelectionMenu);
    void PasteAsNewCommand();
    void DeleteCommand();
    void TrimCommand();
    void SelectAll();
    void SkipSelection();
    void ZoomSelection();
    bool ExportSelection(const std::string& Name);
    bool OpenFile(const std::string& Name);
    bool OpenRegion(const std::string& Name);
    bool SaveAsRegion(const std::string& Name);
    bool ExportFile(const std::string& Name);
    bool ShowGrid() const { return m_showGrid; }
    void SetShowGrid(bool Value);
    bool SnapToGrid() const { return m_snap; }
    void SetSnapToGrid(bool Value);
    void SetZoomMode(bool Value);
    void SetKind(TMMWaveEditorKind Kind);

    // Marker menu: opened over the strip at X, or from the list window;
    // nothing is offered in the arranger's mode, while playing or while an
    // operation runs.
    TMarkerMenuState OpenMarkerMenu(bool FromList, int32_t X, int32_t ListMarker);
    int32_t CurrentMarker() const { return m_currentMarker; }
    void SetCurrentMarker(int32_t Index) { m_currentMarker = Index; }
    int32_t NewMarkerPos() const { return m_newMarkerPos; }
    /// Add: the editor opens (filled); Done(ok) keeps or drops its record.
    void BeginAddMarker(TCutMarkerEditorModel& Editor);
    void BeginEditMarker(TCutMarkerEditorModel& Editor);
    void EndMarkerEditor(TCutMarkerEditorModel& Editor, bool Ok);
    void DeleteMarker();
    void SetAMarker();
    void SetBMarker();

    // Envelope menu at (X, Y) of the envelope view (it does not open while
    // playing or while an operation runs).
    TEnvelopeMenuState OpenEnvelopeMenu(int32_t X, int32_t Y);
    void EnvelopeNew();
    void EnvelopeDelete();
    void EnvelopeReset();
    void EnvelopeClear();
    void EnvelopeScale(bool Up);

    /// The question before closing; the window closes with the result when
    /// this says so.
    bool RequestClose();
    /// Asks "Sample has been modified, save changes ?" when modified: true
    /// when the caller may go on (Result tells OK or Cancel).
    bool AskSave(TModalResult& Result);
    std::string SaveQuestion = "Sample has been modified, save changes ?";

    /// The samples one pixel of the strip stands for.
    int32_t SamplesPerPixel() const;

private:
    // TCutterPlaybackView
    void PlayStarted() override;
    void PlayStopped() override;
    void LocatorMoved(int32_t Locator) override;

    class DocumentView;
    friend class DocumentView;

    void wirePanel(engine::TMMMarkerPanelModel& Panel);
    void forEachPanel(const std::function<void(engine::TMMMarkerPanelModel&)>& F);
    void markerAChanged(int32_t V);
    void markerBChanged(int32_t V);
    void locatorChanged(engine::TMMMarkerPanelModel& Panel, int32_t V);
    void waveLoaded(bool KeepView);
    void waveCleared();
    void keepVisible(engine::TMMMarkerPanelModel& Panel, int32_t V, bool WhilePlaying);
    void syncWaveRange();
    void showTime(int32_t Samples);
    void updateStatus();
    void runEdit(const std::function<bool()>& Edit);
    bool selectionIsWhole() const;

    TCutterPanels m_panels;
    std::unique_ptr<DocumentView> m_documentView;
    std::unique_ptr<TCutterDocument> m_document;
    std::unique_ptr<TCutterPlayback> m_playback;
    TCutterFormView m_noView;
    TCutterFormView* m_view = &m_noView;

    bool m_arrangerMode = false;
    bool m_playEnabled = false;
    bool m_loop = false;
    bool m_showGrid = true;
    bool m_snap = true;
    bool m_syncing = false;
    int32_t m_currentMarker = -1;
    int32_t m_newMarkerPos = 0;
    bool m_scrubPressed = false;
    int32_t m_menuX = 0; ///< where the envelope menu opened
    int32_t m_menuY = 0;

    // What a drag started from, for its undo records.
    int32_t m_trackDepth = 0;
    int32_t m_trackA = -1;
    int32_t m_trackB = -1;
    std::vector<engine::TMMMarker> m_trackMarkers;
    std::vector<TEnvelopeXY> m_trackEnvelope;
    bool m_trackModified = false;
    std::optional<TUndoRecord> m_pendingMarkerRecord;
};

} // namespace cutter
