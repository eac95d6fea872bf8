#pragma once
// TMMCutterForm: the cutter window ("Cutter"). It shows one wave in a
// marker strip, a ruler, the main waveform view, the envelope view, the
// range slider and an overview with its own ruler, with a speed bar above
// and a status bar below. Every rule lives in TCutterFormModel
// (cutter/cutter_form_model.h); the window builds the controls, forwards
// the user's actions to it and shows what it asks. Questions, file dialogs,
// error boxes and popup menus go through cutter/ui/cutter_services.h.
//
// The arranger edits a sample in it (the reduced mode):
//
//   TMMCutterForm cutter(parent);
//   cutter.LoadWave(sample);            // the sample's wave, cuts, fades
//   cutter.SetupCutterForm();           // no file, edit or marker commands
//   cutter.Model().Tag = sampleStartMs; // the locator moves the arranger's
//   cutter.Model().OnArrangerLocator = [](int32_t ms) { ... };
//   platform::openModal(cutter);        // finished(1) for OK, (2) for Cancel
//   // on OK: cutter.Model().Document().Cuts(), .Wave().GetStartPos() /
//   // GetEndPos() and .Fades() go back into the sample.
//
// Main thread only.

#include "cutter/cutter_form_model.h"
#include "cutter/ui/time_ruler.h"
#include "cutter/ui/wave_editor.h"

#include "engine/ui/mm_envelope.h"
#include "engine/ui/mm_marker_panel.h"

#include <QDialog>

#include <functional>
#include <memory>

class QAction;
class QActionGroup;
class QLabel;
class QMenu;
class QMenuBar;
class QProgressBar;
class QPushButton;
class QToolButton;
class QWidget;

namespace engine {
class TMMLevel;
}

namespace cutter {

class TCutFindMarkerForm;

class TMMCutterForm : public QDialog, private TCutterFormView {
    Q_OBJECT
public:
    explicit TMMCutterForm(QWidget* Parent = nullptr);
    ~TMMCutterForm() override;

    TCutterFormModel& Model() { return *m_model; }

    /// Loads a wave with its cut list, markers and fade points (asking
    /// first when the wave shown is modified). Errors show in a box.
    bool LoadWave(const engine::TMMEnhancedWave& Wave);
    /// The arranger's reduced mode, from the program's settings.
    void SetupCutterForm();

    /// The marker list window while it is open (null otherwise).
    TCutFindMarkerForm* FindMarkerForm() const { return m_findForm; }

    // Commands of the menus (tests and the marker list call them).
    void OpenFileCommand();
    void OpenRegionCommand();
    void SaveAsRegionCommand();
    void ExportFileCommand();
    void ExportSelectionCommand();
    void AddMarkerCommand();
    void EditMarkerCommand();
    void FindMarkerCommand();
    /// Opens the marker menu as the strip does at X, or as the list window
    /// does for its selected marker; returns the menu (filled), or null
    /// when it offers nothing (the arranger's mode, playing, an operation
    /// running).
    QMenu* PrepareMarkerMenu(bool FromList, int32_t X, int32_t ListMarker);
    QMenu* MarkerMenu() const { return m_markerPopup; }
    QMenu* SelectionMenu() const { return m_selectionPopup; }
    QMenu* VolumeMenu() const { return m_volumePopup; }
    /// Sets the edit commands' enabled states (menus and shortcuts) from
    /// the model, as every change they depend on does.
    void UpdateEditMenu();

    /// Escape and the like: the same way out as the close button, through
    /// the save question.
    void reject() override;

protected:
    bool event(QEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;

private:
    // TCutterFormView
    void ShowProgress(const std::string& Caption) override;
    void Progress(int32_t Percent) override;
    void HideProgress() override;
    void ErrorBox(const std::string& Text) override;
    bool Confirm(const std::string& Text) override;
    int32_t ScreenWidth() const override;
    void SetStatus(TStatus Field, const std::string& Text) override;
    void SetCaption(const std::string& Text) override;
    TAnswer AskYesNoCancel(const std::string& Text) override;
    std::optional<std::string> AskRegionFileName() override;
    void CloseWindow(TModalResult Result) override;
    void PlayingChanged(bool Playing) override;
    void PlayRefused() override;
    void MarkerListChanged() override;
    void LocatorChanged(int32_t Locator) override;
    void MovePointerTo(int32_t X) override;
    void CommandsChanged() override;

    void buildSpeedBar(QWidget* Bar);
    void buildPanels(QWidget* Client);
    void buildStatusBar(QWidget* Bar);
    void buildMenus();
    void watchPanel(engine::TMMCustomMarkerPanel* Panel);
    QAction* menuItem(QMenu* Menu, const char* Name, const QString& Caption, std::function<void()> Run,
                       const QKeySequence& Key = {});
    void markerMenuFor(const QPoint& Pos, bool FromList, int32_t ListMarker);

    // Controls, by the names the window is known by.
    QMenuBar* m_mainMenu = nullptr;
    QWidget* m_speedBar = nullptr;
    QToolButton* m_btnStop = nullptr;
    QToolButton* m_btnPlay = nullptr;
    QToolButton* m_btnLoop = nullptr;
    QToolButton* m_btnVolumeView = nullptr;
    QToolButton* m_btnKind1 = nullptr;
    QToolButton* m_btnKind2 = nullptr;
    QToolButton* m_btnZoom = nullptr;
    QPushButton* m_btnOk = nullptr;
    engine::TMMLevel* m_level1 = nullptr;
    engine::TMMLevel* m_level2 = nullptr;
    engine::TMMMarkerPanel* m_locatorPanel = nullptr;
    TCutterTimeRuler* m_cutterViewTimePanel = nullptr;
    TMMWaveEditor* m_cutterView = nullptr;
    engine::TMMEnvelope* m_volumeView = nullptr;
    TCutterRangeSlider* m_scrollPanel = nullptr;
    TCutterTimeRuler* m_fullViewTimePanel = nullptr;
    TMMWaveEditor* m_fullView = nullptr;
    QLabel* m_statusMessage = nullptr;
    QLabel* m_statusFile = nullptr;
    QLabel* m_statusTime = nullptr;
    QLabel* m_statusVolume = nullptr;
    QLabel* m_statusRate = nullptr;
    QLabel* m_statusBits = nullptr;
    QWidget* m_gaugePanel = nullptr;
    QLabel* m_gaugeCaption = nullptr;
    QPushButton* m_btnCancel = nullptr;
    QProgressBar* m_gauge = nullptr;
    QMenu* m_fileMenu = nullptr;
    QMenu* m_editMenu = nullptr;
    QMenu* m_optionsMenu = nullptr;
    QMenu* m_markerPopup = nullptr;
    QMenu* m_selectionPopup = nullptr;
    QMenu* m_selectionEdit = nullptr;
    QMenu* m_volumePopup = nullptr;
    QMenu* m_editorPopup = nullptr;

    std::unique_ptr<TCutterFormModel> m_model;
    TCutFindMarkerForm* m_findForm = nullptr;
    bool m_closing = false;
    bool m_updatingMenu = false;
    int32_t m_trackedPanels = 0;
};

} // namespace cutter
