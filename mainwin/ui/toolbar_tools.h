#pragma once
// The main window's part for its tool bar and the tools that act on the
// arranger: the zoom, "| <---", "|-->", magnet, grid, edit-mode and
// find-marker buttons, the Marker menu's two items, the Window menu's five
// tool panel items (ticked by what is shown when the menu opens) and the
// Help menu's three help items. The commands' rules are TToolbarCommands
// (mainwin/toolbar_commands.h); this part forwards the clicks and shows
// what the rules leave: the magnet and grid buttons follow the settings
// when the options are applied, the edit-mode button the audio lanes'
// edit mode.
//
// Help: no help file viewer exists; an installed HTML page (see
// mainwin/help_pages.h) opens through a hook (the desktop's browser by
// default), else the user gets a short note. Main thread.

#include "mainwin/help_pages.h"
#include "mainwin/tool_panels.h"
#include "mainwin/toolbar_commands.h"

#include <array>
#include <filesystem>
#include <functional>
#include <memory>

class QAction;
class QMenu;

namespace arranger {
class TArrangerForm;
}
namespace engine {
class TMMSpeedButton;
}
namespace show {
struct TSettings;
}

namespace mainwin {

class TMainForm;
class TToolBar;

class TToolbarTools {
public:
    /// Opens an installed help page; false when it could not be opened.
    using THelpOpener = std::function<bool(const std::filesystem::path& Page)>;
    /// Replaces how help pages open (tests); an empty hook restores the
    /// desktop's.
    static void SetHelpOpener(THelpOpener Opener);
    /// The opener installed (empty: the desktop's).
    static const THelpOpener& InstalledHelpOpener();

    /// Connects the form's buttons and menu items; the window menu ticks
    /// the panels' items whenever it opens.
    TToolbarTools(TMainForm& Form, TToolBar& Bar);
    ~TToolbarTools();
    TToolbarTools(const TToolbarTools&) = delete;
    TToolbarTools& operator=(const TToolbarTools&) = delete;

    /// The commands can act once the arranger exists.
    void Attach(arranger::TArrangerForm& Arranger);
    /// Null before Attach.
    TToolbarCommands* Commands() const { return m_commands.get(); }

    void ZoomInBtnClick();
    void ZoomOutBtnClick();
    void ZeroButtonClick();
    void BtnSelectToEndClick();
    void BtnMagnetClick();
    void btnEditModeClick();
    void MarkerFindItemClick();
    void MarkerAddItemClick();

    /// Each panel hidden when it is shown, else shown after its
    /// predecessor; the spectrum's also goes into SpectrumVisible.
    void WindowPanelClick(TToolPanel Panel);
    /// The five panel items ticked by what is shown (the menu opens).
    void FensterMenuClick();

    void HelpContents() { OpenHelp(THelpCommand::Contents); }
    void HelpSearch() { OpenHelp(THelpCommand::Search); }
    void HelpHowToUse() { OpenHelp(THelpCommand::HowToUse); }
    /// The installed page for the request, else a note.
    void OpenHelp(THelpCommand Command, int32_t Context = 0);

    /// The magnet and grid buttons show the snap and grid settings; the
    /// spectrum panel is shown by SpectrumVisible.
    void ApplyOptions(const show::TSettings& Options);
    /// The edit-mode button shows the audio lanes' edit mode.
    void SetEditModeButton(bool Down);
    /// The zoom and "|-->" buttons are usable or not (not while the show
    /// plays or renders; the other tool buttons go with their panel).
    void SetEnabled(bool Enabled);

    QAction* PanelItem(TToolPanel Panel) const { return m_panelItems[size_t(Panel)]; }

private:
    /// Runs a command once the arranger exists; an error it raises is shown.
    void run(const std::function<void(TToolbarCommands&)>& Command);

    TMainForm& m_form;
    TToolBar& m_bar;
    std::unique_ptr<TToolbarCommands> m_commands;
    std::array<QAction*, ToolPanelCount> m_panelItems{};
    engine::TMMSpeedButton* m_btnMagnet = nullptr;
    engine::TMMSpeedButton* m_btnGrid = nullptr;
    engine::TMMSpeedButton* m_btnEditMode = nullptr;
    std::array<engine::TMMSpeedButton*, 3> m_viewButtons{};
};

} // namespace mainwin
