/*
 * Implements the two cue-file exports and the menu commands that run them. Each command asks for a
 * name with its dialog, then calls a writer, and shows any std::exception as an error message. The
 * old show file comes from the controller events while they exist, else from a list compiled from
 * the arranger's 16 projector cue lists, its aux list and its show markers. The track file is
 * composed from the cue lists and aux list while the hourglass is up.
 */
#include "mainwin/cue_file_exports.h"

#include "mainwin/main_model.h"

#include "control/av_quinta.h"
#include "control/controller_events.h"
#include "control/qno_track.h"
#include "show/language_texts.h"

#include "platform/ini_file.h"
#include "platform/main_thread.h"

#include <array>
#include <optional>
#include <string_view>
#include <vector>

namespace mainwin {

namespace fs = std::filesystem;

namespace {

/// Runs Work with the hourglass shown, whatever Work raises.
template <class F>
void busy(TMainView& View, F&& Work) {
    // SetBusy(false) runs on both paths: the catch takes the hourglass down before rethrowing, so
    // a failing writer never leaves it up.
    View.SetBusy(true);
    try {
        Work();
    } catch (...) {
        View.SetBusy(false);
        throw;
    }
    View.SetBusy(false);
}

// Entry p points at projector p's cue list inside the arranger, so the array is only good while
// that arranger lives.
std::array<const show::TCueList*, 16> cueLists(TMainArranger& Arranger) {
    std::array<const show::TCueList*, 16> lists{};
    for (int32_t p = 0; p < 16; ++p)
        lists[size_t(p)] = &Arranger.ProjectorCueList(p);
    return lists;
}

// Every export starts here: with no arranger there is no show, and the runtime_error reaches the
// command's catch as a shown message.
TMainArranger& arrangerOf(TMainModel& Model) {
    if (!Model.Arranger())
        throw std::runtime_error("No show is open.");
    return *Model.Arranger();
}

/// What the menu commands share: the dialog, then the writer; a failure is
/// shown, nothing raises past the command.
template <class F>
void exportCommand(TMainView& View, const TFileDialog& Dialog, F&& Write) {
    // A cancelled dialog gives no name, and the command ends with nothing written and nothing
    // shown.
    const std::optional<fs::path> name = View.AskSaveName(Dialog);
    if (!name)
        return;
    // Only std::exception is caught, so any other exception a writer raises passes through the
    // command.
    try {
        Write(*name);
    } catch (const std::exception& e) {
        View.ShowMessage(e.what(), TMessageKind::Error);
    }
}

} // namespace

TFileDialog ExpDialog() {
    TFileDialog d;
    d.Filter = show::LLStr(81) + " (*.klx)|*.klx";
    d.Title = show::LLStr(87);
    d.DefaultExt = "klx";
    return d;
}

TFileDialog ExpQNODialog(const fs::path& ProjectFileName) {
    TFileDialog d;
    d.Filter = "Quintalo Dateien|*.qno";
    d.DefaultExt = "qno";
    // Works on a copy because replace_extension changes its path in place: a project /shows/a.kl5
    // presets /shows/a.qno, while an unnamed project leaves InitialName unset.
    if (!ProjectFileName.empty())
        d.InitialName = fs::path(ProjectFileName).replace_extension(".qno");
    return d;
}

void ExportOldShowFile(TMainModel& Model, const fs::path& Name) {
    assertMainThread();
    // While the controller events exist they are written as they stand, and nothing is compiled.
    if (const control::TKlx3List* running = Model.ControllerEvents()) {
        running->WriteOldShowFile(Name);
        return;
    }
    TMainArranger& arranger = arrangerOf(Model);
    // Compiled only for this write, and freed when the function returns.
    const control::TKlx3List compiled(cueLists(arranger), arranger.AuxList(), &arranger.ShowMarkers());
    compiled.WriteOldShowFile(Name);
}

void ExportQuintaloTrack(TMainModel& Model, TMainView& View, const fs::path& Name) {
    assertMainThread();
    TMainArranger& arranger = arrangerOf(Model);
    busy(View, [&] {
        control::TAVQuintA composer;
        // The whole track is composed in memory first, so a composing failure raises before any
        // file is touched.
        const std::vector<uint8_t> bytes = control::ComposeQnoTrack(cueLists(arranger), arranger.AuxList(), composer);
        // Beside the name, synced, then renamed over it: a full disk leaves
        // the earlier file, never half a track under its name.
        platform::writeFileAtomically(
            Name, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    });
}

void ExportItemClick(TMainModel& Model, TMainView& View) {
    exportCommand(View, ExpDialog(), [&](const fs::path& Name) { ExportOldShowFile(Model, Name); });
}

void ExportQNOClick(TMainModel& Model, TMainView& View) {
    exportCommand(View, ExpQNODialog(Model.ProjectFileName),
                  [&](const fs::path& Name) { ExportQuintaloTrack(Model, View, Name); });
}

} // namespace mainwin
