#include "mainwin/project_commands.h"

#include "arranger/arranger_model.h"
#include "arranger/arranger_old_show_sink.h"
#include "arranger/controller_show.h"
#include "arranger/show_document.h"
#include "control/memory_transfer.h"
#include "control/show_file.h"
#include "mainwin/main_model.h"
#include "mainwin/view_busy.h"
#include "show/cue.h"
#include "show/dias.h"
#include "show/language_texts.h"
#include "show/settings.h"

#include "platform/main_thread.h"
#include "platform/text_encoding.h"

#include <algorithm>
#include <cctype>
#include <exception>

namespace mainwin {
namespace fs = std::filesystem;

namespace {

/// The version-5 text of a dialog as the version-4 one: every "5" a "4".
std::string versionFour(std::string Text) {
    std::replace(Text.begin(), Text.end(), '5', '4');
    return Text;
}

} // namespace

// ---------------------------------------------------------------------------
// Standard project

int32_t BuildStandardProject(arranger::TArrangerModel& Arranger, show::TDias& Slides,
                             const TStandardProject& Project) {
    const int32_t P = std::clamp(Project.Projectors, 1, int32_t{show::TDias::TrayCount});
    const int32_t D = Project.DissolveTime;
    const int32_t T = Project.StandTime;
    // Slide i needs slot i div P + 1; slots above 250 do not exist.
    const int32_t Made = std::clamp(Project.Slides, 0, LastTraySlot * P);

    show::TCue Template;
    Template.Reset();
    const int32_t First = Project.StartTime + D + 1;
    Template.SetTimes(First, First, Project.StartTime + D + T, Project.StartTime + D + T);
    Template.Connect = true;

    arranger::TDiaPanelModel& Lane = Arranger.SlideLane(0);
    // One rebuild of the lists at the end, not one per cue.
    arranger::TArrangerModel::TListUpdate Update(Arranger);
    for (int32_t i = 0; i < Made; ++i) {
        if (i == 0)
            Template.Start -= D; // from here on every cue fades in over D
        if (i == Made - 1)
            Template.End += D; // the last one fades out over D
        const int32_t Tray = i % P;
        const int32_t Slot = i / P + 1;
        show::TDiaRef Dia = Slides.GetDia(Tray, Slot);
        if (!Dia) {
            Dia = std::make_shared<show::TDia>();
            Slides.SetDia(Tray, Slot, Dia);
            Slides.SetStandardTitle(Tray, Slot);
        }
        Template.Dia = Dia;
        Lane.AddCue(Template);
        Template.MoveBy(T + D);
    }
    return Project.Slides - Made;
}

std::string SlidesLeftOutText(int32_t LeftOut) {
    return std::to_string(LeftOut) + " slides were left out: the trays have no slots above " +
           std::to_string(LastTraySlot) + ".";
}

// ---------------------------------------------------------------------------
// Dialogs

TFileDialog VersionFourOpenDialog(const fs::path& Previous) {
    const fs::path Kept =
        platform::AsciiLowerCase(Previous.extension().string()) == control::OldProjectExtension
            ? Previous
            : fs::path();
    return TFileDialog{versionFour(show::LLStr(82)) + " (*.kl4)|*.kl4",
                       versionFour(show::LLStr(85)), "kl4", Kept};
}

TFileDialog BlockSaveDialog() {
    return TFileDialog{show::LLStr(380) + " (*.kb5)|*.kb5", show::LLStr(381), "kb5", {}};
}

TFileDialog BlockOpenDialog() {
    return TFileDialog{show::LLStr(380) + " (*.kb5)|*.kb5", show::LLStr(388), "kb5", {}};
}

TFileDialog ImportOpenDialog() {
    return TFileDialog{show::LLStr(81) + " (*.klx)|*.klx", show::LLStr(86), "klx", {}};
}

// ---------------------------------------------------------------------------
// Commands

TProjectCommands::TProjectCommands(TMainModel& Model, TMainView& View, TProjectCommandHost& Host)
    : m_model(Model), m_view(View), m_host(Host) {}

TProjectCommands::~TProjectCommands() = default;

void TProjectCommands::NeuesStandardProjektClick() {
    assertMainThread();
    const TLeaveAnswer Leave = m_model.AskLeaveProject();
    if (Leave == TLeaveAnswer::Stay)
        return;
    // The new project only once the dialog's OK has committed to it: a
    // cancelled dialog leaves the open project as it was.
    m_host.AskStandardProject([this, Leave](const TStandardProject& Project) {
        m_model.LeaveProject(Leave);
        m_model.LoadProject(fs::path());
        arranger::TArrangerModel* Arranger = m_host.ArrangerModel();
        arranger::TShowDocument* Document = m_host.Document();
        if (!Arranger || !Document)
            return;
        int32_t LeftOut = 0;
        {
            TBusy Busy(m_view);
            LeftOut = BuildStandardProject(*Arranger, Document->Slides(), Project);
        }
        m_model.SetProjectModified();
        if (LeftOut > 0)
            m_view.ShowMessage(SlidesLeftOutText(LeftOut), TMessageKind::Information);
    });
}

void TProjectCommands::MenuOpen427Click() {
    assertMainThread();
    if (const std::optional<fs::path> Name = m_model.AskLeaveForFile(
            [this] { return VersionFourOpenDialog(m_model.ProjectFileName); }))
        m_model.LoadProject(*Name);
}

void TProjectCommands::SaveBlockMenuClick() {
    assertMainThread();
    arranger::TShowDocument* Document = m_host.Document();
    if (!Document)
        return;
    const std::optional<fs::path> Name = m_view.AskSaveName(BlockSaveDialog());
    if (!Name)
        return;
    try {
        const fs::path Written = control::WriteShowFile(*Document, *Name, false);
        show::WriteOptionsToCfg(Written);
        m_view.SaveLayoutToCfg(Written);
        m_model.SaveWindowSettings(Written);
    } catch (const std::exception& E) {
        m_view.ShowMessage(E.what(), TMessageKind::Error);
        return;
    }
    m_model.ApplyOptions();
}

void TProjectCommands::LoadBlock(bool AtLocator) {
    assertMainThread();
    arranger::TArrangerModel* Arranger = m_host.ArrangerModel();
    arranger::TShowDocument* Document = m_host.Document();
    if (!Arranger || !Document)
        return;
    // The two texts on two lines (a line feed: what the message boxes here break at).
    if (m_view.Ask(show::LLStr(386) + "\n" + show::LLStr(387), false) != TAnswer::Yes)
        return;
    const std::optional<fs::path> Name = m_view.AskOpenName(BlockOpenDialog());
    if (!Name)
        return;
    const int32_t Offset = control::BlockInsertOffset(*Document, *Name, AtLocator);
    TBusy Busy(m_view);
    // The block arrives selected, alone.
    for (int32_t Lane = 0; Lane < arranger::LaneCount; ++Lane)
        Arranger->Lane(Lane).SelectAll(false, -1);
    control::ReadShowFile(*Document, *Name, false, Offset);
    Arranger->BuildAllLists();
    Arranger->SendStateAtLocator();
    Arranger->RepaintSlideLanes();
    m_model.SetProjectModified();
}

void TProjectCommands::ImportItemClick() {
    assertMainThread();
    // The file first: a cancelled dialog leaves the open project as it was.
    const std::optional<fs::path> Name = m_model.AskLeaveForFile(ImportOpenDialog);
    if (!Name)
        return;
    m_model.LoadProject(fs::path());
    arranger::TArrangerModel* Arranger = m_host.ArrangerModel();
    arranger::TShowDocument* Document = m_host.Document();
    if (!Arranger || !Document)
        return;
    std::string Said;
    {
        TBusy Busy(m_view);
        Said = arranger::ImportOldShowIntoArranger(*Name, *Arranger, Document->Slides());
        Arranger->BuildAllLists();
    }
    m_model.SetProjectModified();
    if (!Said.empty())
        m_view.ShowMessage(Said, TMessageKind::Information);
}

void TProjectCommands::MemoryfuncsClick() {
    assertMainThread();
    arranger::TArrangerModel* Arranger = m_host.ArrangerModel();
    control::THardware* Link = m_model.Hardware();
    if (!Arranger || !Link || m_memory)
        return;
    // Kept from here on: the directory read lets the main loop run, and a
    // second click meanwhile must not start another read on the link.
    m_memory = std::make_unique<control::TMemTransfer>(*Link);
    m_memory->ProjectFileName = m_model.ProjectFileName.string();
    m_memory->SetEvents(m_model.ControllerEvents());
    m_memory->CompileShow = [Arranger] { return arranger::CompileControllerEvents(*Arranger); };
    // The SYNC button shows the link in cue-signal mode 0; the dialog
    // takes the link offline when it fails or closes.
    m_memory->ReleaseSync = [this] { m_model.SetControllerOnline(false); };
    bool Read = false;
    {
        TBusy Busy(m_view);
        Read = m_memory->ReadDirectory();
    }
    if (!Read) {
        // The link tells nothing in a box (its notice goes with the link
        // the dialog took offline again): the command says that it failed.
        m_memory.reset();
        m_view.ShowMessage(show::LLStr(355), TMessageKind::Error);
        return;
    }
    m_host.ShowMemoryDialog(*m_memory, [this] { m_memory.reset(); });
}

} // namespace mainwin
