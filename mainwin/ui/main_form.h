#pragma once
// TMainForm: the show program's main window, a tool bar across the top of
// the screen. It holds the panels of project and tool buttons, the
// transport (stop, start, CD copy, record, SYNC), the displays (time, the
// "OVER" lamp, the two level bars), the 64-point spectrum and the marker
// comment, and the menu. Everything it does is the rules' (TMainModel,
// mainwin/main_model.h); the window forwards its controls' clicks and shows
// what the rules tell it. It makes the windows that live as long as the
// program: the arranger and the controller's status window; the picture
// mixer collects its slides from that arranger while it exists.
//
// Its height is fixed and it has no maximise button. Space and Enter
// pressed in any of the program's windows (but dialogs) go to the play keys
// first. Questions, file dialogs and messages go through hooks that tests
// answer without a nested event loop. Main thread only.

#include "mainwin/main_model.h"
#include "mainwin/main_view.h"
#include "mainwin/recorder_dialogs.h"
#include "mainwin/ui/line_notice.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QAction;
class QLabel;
class QMenu;
class QMenuBar;

namespace arranger {
class TArrangerForm;
class THardwareLink;
class TArrangerShowDocument;
class TTimeLabel;
} // namespace arranger
namespace control {
class THardwareWindow;
}
namespace slides {
class TArrangerSlideCollector;
}
namespace engine {
class TMMLevel;
class TMMSpectrum;
class TMMSpeedButton;
} // namespace engine

namespace mainwin {

class TArrangerFormLink;
class TCueExportCommands;
class TCommentsPanel;
class TExportCommands;
class TProjectFiles;
class TProjectMenu;
class TRecorderDialogs;
class TSlideTools;
class TToolBar;
class TToolbarTools;
class TWindowLayouts;

/// The dialogs of the main window; each defaults to the platform's.
struct TMainDialogs {
    std::function<TAnswer(QWidget* Parent, const std::string& Text, bool WithCancel)> Ask;
    std::function<std::optional<std::filesystem::path>(QWidget* Parent, const TFileDialog& Dialog, bool Save)>
        FileName;
    std::function<void(QWidget* Parent, const std::string& Text, TMessageKind Kind)> Message;
    /// Opens a window-modal child window (the about box, the CD copy).
    std::function<void(QWidget* Window)> OpenModal;
    /// A folder for a path of the options dialog: title, the folder shown;
    /// none when the user cancels.
    std::function<std::optional<std::string>(QWidget* Parent, const std::string& Title, const std::string& Folder)>
        PickFolder;
};

class TMainForm : public QWidget, public TMainView {
    Q_OBJECT
public:
    explicit TMainForm(QWidget* Parent = nullptr);
    ~TMainForm() override;

    /// The main window's creation (TMainModel::FormCreate); false: the
    /// program ends with status 1.
    bool FormCreate(const std::vector<std::string>& Arguments);

    TMainModel& Model() { return *m_model; }
    /// Replaces the dialogs (tests); an empty hook keeps the platform's.
    static void SetDialogs(TMainDialogs Dialogs);
    /// The dialogs installed (an empty hook: the platform's).
    static const TMainDialogs& InstalledDialogs();

    // The controls, by their names.
    engine::TMMSpeedButton& BtnStart() const { return *m_btnStart; }
    engine::TMMSpeedButton& BtnStop() const { return *m_btnStop; }
    engine::TMMSpeedButton& BtnSync() const { return *m_btnSync; }
    engine::TMMSpeedButton& PeakButton() const { return *m_peakButton; }
    engine::TMMSpeedButton& BtnRecord() const { return *m_btnRecord; }
    engine::TMMSpeedButton& BtnPrint() const { return *m_btnPrint; }
    engine::TMMSpeedButton& BtnOption() const { return *m_btnOption; }
    /// Runs a command; an error it raises is shown and the program goes on.
    /// Every menu item and tool button runs its command through it.
    void Guarded(const std::function<void()>& Command);
    /// A menu item, a menu or a tool button by its object name (the names
    /// the command units and tests use); std::out_of_range for a name the
    /// window does not have.
    QAction& MenuItem(const char* ObjectName) const;
    QMenu& Menu(const char* ObjectName) const;
    engine::TMMSpeedButton& ToolButton(const char* ObjectName) const;
    /// The options menu's "Einstellungen" item.
    QAction& OptionsItem() const { return *m_optionsAction; }
    /// The slide tool windows' commands (Window and screen designer menus).
    TSlideTools& SlideTools() const { return *m_slideTools; }
    /// The cue-file and CompactFlash exports (File menu).
    TCueExportCommands& CueExportCommands() const { return *m_cueExportCommands; }
    /// The picture and wave commands and the curve button.
    TExportCommands& ExportCommands() const { return *m_exportCommands; }
    /// The window layouts and the show-or-close operations.
    TWindowLayouts& WindowLayouts() const { return *m_windowLayouts; }
    QMenu& WindowMenu() const { return *m_windowMenu; }
    QMenu& ScreenDesignerMenu() const { return *m_screenMenu; }
    /// The project commands (standard project, version-4 project, blocks,
    /// import, memory dialog).
    TProjectMenu& ProjectMenu() const { return *m_projectMenu; }
    /// The recorder's dialogs (tests answer them themselves).
    void SetRecorderDialogs(TRecorderDialogs* Dialogs) { m_recorderDialogs = Dialogs; }
    engine::TMMLevel& Level1() const { return *m_level1; }
    engine::TMMLevel& Level2() const { return *m_level2; }
    engine::TMMSpectrum& Spectrum1() const { return *m_spectrum; }
    arranger::TTimeLabel& TimeLabel() const { return *m_timeLabel; }
    QLabel& FeedLabel() const { return *m_feedLabel; }
    TCommentsPanel& CommentsPanel() const { return *m_commentsPanel; }
    /// The tool bar with its five panels, and its tools (zoom, magnet and
    /// grid, edit mode, markers, the panels' menu items, help).
    TToolBar& ToolBar() const { return *m_toolBar; }
    TToolbarTools& ToolbarTools() const { return *m_toolbarTools; }
    /// The comment the comment panel shows.
    const std::string& Comment() const;
    QWidget& SpeedPanel() const { return *m_speedPanel; }
    arranger::TArrangerForm* ArrangerForm() const { return m_arrangerForm.get(); }
    control::THardwareWindow* HardwareWindow() const { return m_hardwareWindow.get(); }
    /// The OVER lamp is lit.
    bool OverLit() const { return m_overLit; }

    // TMainView
    void LocalizeCaptions() override;
    int32_t ScreenColorDepth() const override;
    TMainWindows CreateWindows(control::THardware& Hardware, arranger::TArrangerMainWindow& MainWindow) override;
    void CreateDiaCache(bool Enabled) override;
    void ClearDiaCache() override;
    void PictureFoldersChanged() override;
    void SetCaption(const std::string& Caption) override;
    void ShowMainWindow() override;
    void CloseToolWindows() override;
    void ProjectLoaded() override;
    void LoadLayoutFromCfg(const std::filesystem::path& ProjectName) override;
    void LoadLayoutFromRegistry() override;
    void SaveLayoutToCfg(const std::filesystem::path& ProjectName) override;
    void SaveToolWindowSettings(platform::IniFile& Settings) override;
    void LoadToolWindowSettings(platform::IniFile& Settings) override;
    void BringToFront() override;
    void LockControls(bool Rendering) override;
    void UnlockControls() override;
    void SetStartDown(bool Down) override;
    void SetSyncDown(bool Down) override;
    void SetRecordDown(bool Down) override;
    void SetOverLamp(bool Red) override;
    void ShowTime(int32_t Ms) override;
    void ShowComment(const std::string& Comment) override;
    void SetEditModeButton(bool Down) override;
    void ShowLinkStatus(TLinkStatus Status) override;
    bool LevelPanelVisible() const override;
    bool SpectrumPanelVisible() const override;
    void ApplyOptions(const show::TSettings& Options) override;
    void SetBusy(bool On) override;
    void Beep(uint32_t Sound) override;
    TAnswer Ask(const std::string& Text, bool WithCancel) override;
    std::optional<std::filesystem::path> AskSaveName(const TFileDialog& Dialog) override;
    std::optional<std::filesystem::path> AskOpenName(const TFileDialog& Dialog) override;
    void ShowMessage(const std::string& Text, TMessageKind Kind) override;
    /// A box beside the show, below the main window's bars: not modal, not
    /// taking the keyboard (the play keys work in it too); a later notice
    /// replaces the text of one still open.
    void ShowNotice(const std::string& Text) override;
    void HideNotice() override;

    /// What the play keys do with a key of the program's windows: true
    /// when it was consumed.
    bool PlayKey(int QtKey);

protected:
    void closeEvent(QCloseEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    bool event(QEvent* Event) override;

private:
    void buildMenus();
    void buildToolBar();
    QWidget* buildSpeedPanel();
    QWidget* buildAudioControlPanel();
    QWidget* buildDisplayPanel();
    /// The window's fixed height: the menu bar as it stands and the tool
    /// bar whole, whatever the font.
    void fitHeight();
    void btnCDCopyClick();
    void btnRecordClick();
    /// The options dialog over the main window; the options are applied
    /// whenever it closes.
    void btnOptionClick();
    void helpAbout();
    void setControlsEnabled(bool Enabled, bool Rendering);

    std::unique_ptr<TMainModel> m_model;
    std::unique_ptr<control::THardwareWindow> m_hardwareWindow;
    std::unique_ptr<arranger::THardwareLink> m_hardwareLink;
    std::unique_ptr<arranger::TArrangerForm> m_arrangerForm;
    /// Installed as the picture mixer's while the arranger exists.
    std::unique_ptr<slides::TArrangerSlideCollector> m_slideCollector;
    std::unique_ptr<TArrangerFormLink> m_arrangerLink;
    std::unique_ptr<arranger::TArrangerShowDocument> m_document;
    std::unique_ptr<TProjectFiles> m_files;
    std::unique_ptr<TRecorderDialogs> m_ownRecorderDialogs;
    TRecorderDialogs* m_recorderDialogs = nullptr;
    std::unique_ptr<TSlideTools> m_slideTools;
    std::unique_ptr<TProjectMenu> m_projectMenu;
    std::unique_ptr<TCueExportCommands> m_cueExportCommands;
    std::unique_ptr<TToolbarTools> m_toolbarTools;
    std::unique_ptr<TExportCommands> m_exportCommands;
    std::unique_ptr<TWindowLayouts> m_windowLayouts;

    QMenuBar* m_menuBar = nullptr;
    QWidget* m_toolPanel = nullptr;
    QWidget* m_speedPanel = nullptr;
    QWidget* m_audioControlPanel = nullptr;
    QWidget* m_displayPanel = nullptr;
    QWidget* m_panelLevel = nullptr;
    QWidget* m_spectrumPanel = nullptr;
    TCommentsPanel* m_commentsPanel = nullptr;
    TToolBar* m_toolBar = nullptr;
    QWidget* m_syncPanel = nullptr;
    engine::TMMSpeedButton* m_btnNew = nullptr;
    engine::TMMSpeedButton* m_btnOpen = nullptr;
    engine::TMMSpeedButton* m_btnSave = nullptr;
    engine::TMMSpeedButton* m_btnInfo = nullptr;
    engine::TMMSpeedButton* m_btnExit = nullptr;
    engine::TMMSpeedButton* m_btnPrint = nullptr;
    engine::TMMSpeedButton* m_btnOption = nullptr;
    engine::TMMSpeedButton* m_btnStop = nullptr;
    engine::TMMSpeedButton* m_btnStart = nullptr;
    engine::TMMSpeedButton* m_btnCDCopy = nullptr;
    engine::TMMSpeedButton* m_btnRecord = nullptr;
    engine::TMMSpeedButton* m_btnSync = nullptr;
    engine::TMMSpeedButton* m_peakButton = nullptr;
    engine::TMMSpeedButton* m_zeroButton = nullptr;
    arranger::TTimeLabel* m_timeLabel = nullptr;
    engine::TMMLevel* m_level1 = nullptr;
    engine::TMMLevel* m_level2 = nullptr;
    engine::TMMSpectrum* m_spectrum = nullptr;
    QLabel* m_feedLabel = nullptr;
    TLineNotice m_notice;
    QLabel* m_tcLabel = nullptr;

    QMenu* m_fileMenu = nullptr;
    QMenu* m_windowMenu = nullptr;
    QMenu* m_screenMenu = nullptr;
    QMenu* m_optionsMenu = nullptr;
    QAction* m_optionsAction = nullptr;
    QAction* m_screenLayoutAction = nullptr;
    QMenu* m_helpMenu = nullptr;
    QAction* m_newAction = nullptr;
    QAction* m_openAction = nullptr;
    QAction* m_saveAction = nullptr;
    QAction* m_saveAsAction = nullptr;
    QAction* m_exitAction = nullptr;
    QMenu* m_mixdownMenu = nullptr;
    QAction* m_mergeAllAction = nullptr;
    QAction* m_mergeSelectionAction = nullptr;
    QAction* m_mergeMarkersAction = nullptr;
    QAction* m_mergeAviAction = nullptr;
    QAction* m_statusWindowAction = nullptr;
    QAction* m_infoAction = nullptr;

    bool m_overLit = false;
    bool m_closing = false;
};

} // namespace mainwin
