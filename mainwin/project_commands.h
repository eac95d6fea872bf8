#pragma once
// The main window's project commands beside new, open and save: the
// standard project, opening a version-4 project, saving and loading blocks,
// importing an old show file and the controller memory dialog. The rules
// only: questions, file dialogs and messages go through the main window's
// view; the arranger, the standard project dialog and the memory dialog
// through TProjectCommandHost, which the window side implements
// (mainwin/ui/project_menu.h). Main thread only.

#include "mainwin/main_view.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace arranger {
class TArrangerModel;
class TShowDocument;
} // namespace arranger
namespace control {
class TMemTransfer;
}
namespace show {
class TDias;
}

namespace mainwin {

class TMainModel;

/// What the standard project dialog gives on OK (times in ms).
struct TStandardProject {
    int32_t StartTime = 10000;
    int32_t StandTime = 5000;
    int32_t DissolveTime = 2000;
    int32_t Slides = 36;
    int32_t Projectors = 2;
};

/// The last tray slot: a standard project never goes past it.
inline constexpr int32_t LastTraySlot = 250;

/// Builds a standard slide show on slide lane 0 of an emptied show: slide i
/// shows tray i mod P, slot i div P + 1 (a new slide with its standard
/// title where the slot is empty); the cues stand T ms apart and dissolve
/// in D ms, the first cue fading in and the last fading out over D. The
/// trays end at slot 250, so only 250 x P slides are made. The lists are
/// rebuilt once. Returns how many slides were left out.
int32_t BuildStandardProject(arranger::TArrangerModel& Arranger, show::TDias& Slides,
                             const TStandardProject& Project);
/// What the user is told when slides were left out.
std::string SlidesLeftOutText(int32_t LeftOut);

/// The dialogs of the commands: the version-4 project (Previous is kept
/// only when it is a ".kl4"), the block files, the old show import.
TFileDialog VersionFourOpenDialog(const std::filesystem::path& Previous);
TFileDialog BlockSaveDialog();
TFileDialog BlockOpenDialog();
TFileDialog ImportOpenDialog();

/// What the commands need of the window side.
class TProjectCommandHost {
public:
    virtual ~TProjectCommandHost() = default;
    /// The arranger and the project files' view of it; null before the
    /// windows exist.
    virtual arranger::TArrangerModel* ArrangerModel() = 0;
    virtual arranger::TShowDocument* Document() = 0;
    /// The standard project dialog, modal; Done gets its results on OK.
    virtual void AskStandardProject(std::function<void(const TStandardProject&)> Done) = 0;
    /// The memory dialog over Transfer (which has read the directory),
    /// modal; Closed once the dialog is gone. Transfer lives until then.
    virtual void ShowMemoryDialog(control::TMemTransfer& Transfer, std::function<void()> Closed) = 0;
};

class TProjectCommands {
public:
    TProjectCommands(TMainModel& Model, TMainView& View, TProjectCommandHost& Host);
    ~TProjectCommands();
    TProjectCommands(const TProjectCommands&) = delete;
    TProjectCommands& operator=(const TProjectCommands&) = delete;

    /// After the save question, the standard project dialog; its OK makes
    /// a new project and builds the show in it (the user is told of slides
    /// left out), marked modified. Cancel leaves the open project as it was
    /// (No at the question lets nothing of it go then).
    void NeuesStandardProjektClick();
    /// After the save question, the version-4 project the dialog names (a
    /// cancelled dialog leaves the open project as it was). It is read as
    /// it is; its first save writes a ".kl5" beside it, which
    /// becomes the project's name (the ".kl4" stays as it was).
    void MenuOpen427Click();
    /// The selected elements with the slides they show into a block file
    /// (".kb5"), the settings file, layout and window settings beside it.
    void SaveBlockMenuClick();
    /// After a question, a block file's elements are added to the show,
    /// selected: where they were (LoadBlock1Click), or with the block's
    /// selection starting at the locator (LoadBlockatClick).
    void LoadBlock1Click() { LoadBlock(false); }
    void LoadBlockatClick() { LoadBlock(true); }
    void LoadBlock(bool AtLocator);
    /// After the save question and the file dialog, a new project into
    /// which the old show file is imported (a cancelled dialog leaves the
    /// open project as it was).
    void ImportItemClick();
    /// Reads the controller's memory directory (hourglass); the memory
    /// dialog when it answered, else one message: the link's when its port
    /// or line failed, else text 355.
    void MemoryfuncsClick();
    /// The memory dialog is open.
    bool MemoryDialogOpen() const { return m_memory != nullptr; }

private:
    TMainModel& m_model;
    TMainView& m_view;
    TProjectCommandHost& m_host;
    std::unique_ptr<control::TMemTransfer> m_memory;
};

} // namespace mainwin
