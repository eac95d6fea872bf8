/*
 * Carries out the folder exports, the deletion of slide pictures and the conversion of preview
 * files. TFolderExport::Copy screens each path: it skips missing files, compares a case-folded
 * name already written with the earlier file, then either drops the new one silently or records a
 * collision, and copies the rest through platform::ReplaceWithCopy, collecting failures. Report
 * turns collisions and failures into one warning. TProjectExports::exportInto asks for the folder
 * and runs the chosen work under the hourglass, with progress in the status panel, then reports;
 * deletion and conversion walk every slide and end in picturesChanged.
 */
#include "mainwin/project_exports.h"

#include "arranger/arranger_parts.h"
#include "arranger/audio_panel_model.h"
#include "mainwin/main_arranger.h"
#include "mainwin/main_model.h"
#include "mainwin/view_busy.h"
#include "show/av_picture.h"
#include "show/dia.h"
#include "show/dias.h"
#include "show/language_texts.h"
#include "show/picture_ids.h"
#include "show/sample.h"
#include "show/settings.h"

#include "platform/file_replacement.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <fstream>
#include <set>
#include <system_error>

namespace mainwin {
namespace fs = std::filesystem;

namespace {

/// The key under which a name counts as taken: ASCII letters folded, since
/// an exported folder often goes to a disk that does not tell case apart.
std::string foldedName(const fs::path& Name) {
    // Only bytes 'A'..'Z' change, so non-ASCII letters keep their case; "Wave.WAV" and "wave.wav"
    // both give the key "wave.wav".
    std::string Key = Name.string();
    std::transform(Key.begin(), Key.end(), Key.begin(), [](unsigned char C) {
        return C >= 'A' && C <= 'Z' ? char(C - 'A' + 'a') : char(C);
    });
    return Key;
}

/// Every slide of the trays (slot order) and then of the light table.
template <class Visit>
void forEachSlide(Visit&& Visitor) {
    // Trays come first in tray and slot order, then the light table, so when two slides share a
    // file name the export keeps the one met first here.
    for (int32_t Tray = 0; Tray < show::TDias::TrayCount; ++Tray)
        for (int32_t Slot = 0; Slot < show::TDias::TraySlots; ++Slot)
            if (show::TDiaRef Dia = show::Dias.GetDia(Tray, Slot))
                Visitor(*Dia);
    for (int32_t Place = 0; Place < show::TDias::LightTablePlaces; ++Place)
        if (show::TDiaRef Dia = show::Dias.GetDia(show::LightTableTray, Place))
            Visitor(*Dia);
}


// One failure as "path: reason", the form listed by Report and by picturesChanged.
std::string failureLine(const fs::path& File, const std::string& Reason) {
    return File.string() + ": " + Reason;
}

// Each failure goes on its own line, indented two spaces under the heading; an empty list gives
// the heading alone, so both callers test for emptiness first.
std::string listOfFailures(const std::string& Heading, const std::vector<std::string>& Failures) {
    std::string Text = Heading;
    for (const std::string& Line : Failures)
        Text += "\n  " + Line;
    return Text;
}

} // namespace

// --- TFolderExport ---------------------------------------------------------------

TFolderExport::TFolderExport(fs::path Folder) : m_folder(std::move(Folder)) {}

TFolderExport::TResult TFolderExport::Copy(const fs::path& Source) {
    std::error_code Ec;
    // With an error code, is_regular_file gives false on any error, so absent paths, unreadable
    // paths and directories all count as Missing and leave no trace in m_written.
    if (Source.empty() || !fs::is_regular_file(Source, Ec))
        return TResult::Missing;
    const fs::path Name = Source.filename();
    const std::string Key = foldedName(Name);
    // A folded name is copied at most once per export; each later file under it is only compared
    // with the first.
    if (const auto Earlier = m_written.find(Key); Earlier != m_written.end()) {
        // If equivalent fails (Ec set), it yields false and the byte comparison decides; only a
        // file with different contents becomes a collision.
        if (fs::equivalent(Earlier->second, Source, Ec) || SameFileContents(Earlier->second, Source))
            return TResult::SameAgain;
        m_collisions.push_back({Earlier->second, Source});
        return TResult::NameTaken;
    }
    const fs::path Target = m_folder / Name;
    // Progress is reached only after the missing and duplicate checks, so it is never called for
    // those files, but it is called for a file that turns out to be in place.
    if (Progress)
        Progress(Source);
    // Copying a file onto itself would leave nothing to copy from.
    if (fs::equivalent(Source, Target, Ec)) {
        // Recorded like a copy, so later files of this name are compared against it.
        m_written.emplace(Key, Source);
        return TResult::InPlace;
    }
    try {
        platform::ReplaceWithCopy(Source, Target);
    } catch (const std::exception& E) {
        // The failure names the file by its bare name, and the key stays unrecorded, so a later
        // file of the same name may still be tried.
        m_failures.push_back(failureLine(Name, E.what()));
        return TResult::Failed;
    }
    // The name counts as taken only once the copy succeeded.
    m_written.emplace(Key, Source);
    return TResult::Copied;
}

std::string TFolderExport::Report() const {
    std::string Text;
    if (!m_collisions.empty()) {
        // Collisions come before failures, with a blank line between the two sections when both
        // are present.
        Text += "These files were not exported, since a different file of the same name went to " +
                m_folder.string() + " before them:";
        for (const TCollision& C : m_collisions)
            Text += "\n  " + C.LeftOut.string() + "  (exported: " + C.Exported.string() + ")";
    }
    if (!m_failures.empty()) {
        if (!Text.empty())
            Text += "\n\n";
        Text += listOfFailures("These files could not be exported:", m_failures);
    }
    return Text;
}

// Equal sizes are checked first; any error reading either size gives false before a byte is read.
bool SameFileContents(const fs::path& A, const fs::path& B) {
    std::error_code Ec;
    const auto SizeA = fs::file_size(A, Ec);
    if (Ec)
        return false;
    const auto SizeB = fs::file_size(B, Ec);
    if (Ec || SizeA != SizeB)
        return false;
    std::ifstream InA(A, std::ios::binary);
    std::ifstream InB(B, std::ios::binary);
    if (!InA || !InB)
        return false;
    // Both files are read in matching 64 KiB chunks.
    std::array<char, 65536> BufA{};
    std::array<char, 65536> BufB{};
    for (;;) {
        InA.read(BufA.data(), BufA.size());
        InB.read(BufB.data(), BufB.size());
        const std::streamsize Got = InA.gcount();
        if (Got != InB.gcount() || !std::equal(BufA.begin(), BufA.begin() + Got, BufB.begin()))
            return false;
        // A short chunk ends the loop. Two 100000-byte files read 65536 and then 34464 bytes, both
        // at eof, giving true; for 65536-byte files the second read gets 0 bytes and ends the same
        // way.
        if (Got < std::streamsize(BufA.size()))
            return InA.eof() && InB.eof();
    }
}

// The paths are not deduplicated here; a file shown by two slides reaches Copy twice and comes
// back SameAgain.
std::vector<fs::path> SlidePictureFiles() {
    std::vector<fs::path> Files;
    forEachSlide([&](const show::TDia& Dia) {
        if (fs::path File = Dia.GetPictureFileName(); !File.empty())
            Files.push_back(std::move(File));
    });
    return Files;
}

std::vector<fs::path> SampleWaveFiles(TMainArranger& Arranger) {
    std::vector<fs::path> Files;
    std::set<fs::path> Seen;
    for (int32_t N = 0; N < arranger::AudioLaneCount; ++N) {
        arranger::TAudioPanelModel& Lane = Arranger.AudioLane(N);
        for (int32_t I = 0; I < Lane.GetCount(); ++I) {
            const show::TSample* Sample = Lane.GetSample(I);
            if (!Sample || Sample->FileName().empty())
                continue;
            // Normalising makes "a/./b.wav" and "a/b.wav" one entry; the check is exact and
            // case-sensitive, unlike the folding in Copy.
            fs::path File = fs::path(Sample->FileName()).lexically_normal();
            if (Seen.insert(File).second)
                Files.push_back(std::move(File));
        }
    }
    return Files;
}

// --- TProjectExports -------------------------------------------------------------

TProjectExports::TProjectExports(TMainModel& Model, TMainView& View, TProjectExportsHost& Host)
    : m_model(Model), m_view(View), m_host(Host) {}

void TProjectExports::showStatus(const std::string& Text) {
    // Without an arranger, no text is set and ShowProgress is not called.
    if (TMainArranger* Arranger = m_model.Arranger()) {
        Arranger->SetStatusText(StatusHover, Text);
        m_host.ShowProgress();
    }
}

void TProjectExports::picturesChanged(const std::vector<uint32_t>& IDs, const std::string& Heading,
                                      const std::vector<std::string>& Failures) {
    // The status is emptied, the dia cache dropped and the lanes repainted before the host
    // refreshes its views; the warning comes last.
    showStatus(std::string());
    m_view.ClearDiaCache();
    if (TMainArranger* Arranger = m_model.Arranger())
        Arranger->RepaintSlideLanes();
    m_host.PicturesChanged(IDs);
    if (!Failures.empty())
        m_view.ShowMessage(listOfFailures(Heading, Failures), TMessageKind::Warning);
}

void TProjectExports::exportInto(int32_t Title, const std::function<void(TFolderExport&)>& Work) {
    // The folder dialog starts in the project's folder, which is empty for a project never saved.
    const std::optional<fs::path> Folder =
        m_host.PickFolder(show::LLStr(Title), m_model.ProjectFileName.parent_path());
    if (!Folder)
        return;
    TFolderExport Export(*Folder);
    // The lambda captures this; Export lives only inside this call, so it never outlives the
    // commands.
    Export.Progress = [this](const fs::path& Source) {
        showStatus(show::LLStr(ExportWritingText) + "  " + Source.string());
    };
    {
        TBusy Busy(m_view);
        Work(Export);
        showStatus(std::string());
    }
    if (const std::string Report = Export.Report(); !Report.empty())
        m_view.ShowMessage(Report, TMessageKind::Warning);
}

void TProjectExports::ExportBitmaps(TFolderExport& Export) {
    for (const fs::path& File : SlidePictureFiles())
        Export.Copy(File);
}

void TProjectExports::ExportWaves(TFolderExport& Export) {
    if (TMainArranger* Arranger = m_model.Arranger())
        for (const fs::path& File : SampleWaveFiles(*Arranger))
            Export.Copy(File);
}

void TProjectExports::ExportProjectFiles(TFolderExport& Export) {
    // A project without a file name exports neither it nor its settings file. Otherwise both go
    // first, so their names win over pictures and waves.
    if (m_model.ProjectFileName.empty())
        return;
    Export.Copy(m_model.ProjectFileName);
    Export.Copy(show::CfgFileName(m_model.ProjectFileName));
}

void TProjectExports::BitmapsExportItemClick() {
    exportInto(ExportBitmapsTitle, [this](TFolderExport& Export) { ExportBitmaps(Export); });
}

void TProjectExports::WaveExportItemClick() {
    exportInto(ExportWavesTitle, [this](TFolderExport& Export) { ExportWaves(Export); });
}

void TProjectExports::AllExportItemClick() {
    exportInto(ExportAllTitle, [this](TFolderExport& Export) {
        ExportProjectFiles(Export);
        ExportBitmaps(Export);
        ExportWaves(Export);
    });
}

void TProjectExports::BitmapDeleteItemClick() {
    if (m_view.Ask(show::LLStr(DeleteBitmapsWarning), true) != TAnswer::Yes)
        return;
    TBusy Busy(m_view);
    DeleteBitmaps();
}

int32_t TProjectExports::DeleteBitmaps() {
    std::vector<uint32_t> IDs;
    std::vector<std::string> Failures;
    // Slides without a picture file are passed over without status or count.
    forEachSlide([&](const show::TDia& Dia) {
        const fs::path File = Dia.GetPictureFileName();
        if (File.empty())
            return;
        showStatus(show::LLStr(DeleteText) + ":  " + File.string());
        std::error_code Ec;
        // When remove finds no file, it returns false without an error; such a slide is neither
        // counted nor reported.
        if (fs::remove(File, Ec))
            IDs.push_back(Dia.ID);
        else if (Ec)
            Failures.push_back(failureLine(File, Ec.message()));
    });
    picturesChanged(IDs, "These picture files could not be deleted:", Failures);
    return int32_t(IDs.size());
}

void TProjectExports::KlbToKlcFilesClick() {
    TBusy Busy(m_view);
    ConvertPreviews();
}

int32_t TProjectExports::ConvertPreviews() {
    // One full-size picture and one preview buffer are reused for every slide.
    show::TAVPicture Picture(show::SlidePictureWidth, show::SlidePictureHeight);
    show::T192X128Picture Preview;
    std::vector<uint32_t> IDs;
    std::vector<std::string> Failures;
    forEachSlide([&](const show::TDia& Dia) {
        const fs::path Source = Dia.GetBitmapFileName();
        if (Source.empty())
            return;
        showStatus(show::LLStr(ExportWritingText) + "  " + Source.string());
        std::string Error;
        // A short preview would come out black over the slide's picture.
        if (!Preview.LoadFromFile(Source, &Error)) {
            Failures.push_back(failureLine(Source, Error));
            return;
        }
        Preview.CopyToPicture(Picture);
        const fs::path Target = Dia.NewPictureFileName();
        std::error_code Ec;
        // Ec is not examined; if the folder is missing, the save below reports the failure.
        fs::create_directories(Target.parent_path(), Ec);
        // The saved project keeps the picture this one replaces until the
        // next save.
        if (!show::KeepReplacedPicture(Dia.ID, Target, &Error) || !Picture.SaveToFile(Target, &Error)) {
            Failures.push_back(failureLine(Target, Error));
            return;
        }
        // Notes the slide's picture as written since the last save.
        show::NotePictureID(show::NewPictureIDs, Dia.ID);
        IDs.push_back(Dia.ID);
    });
    // The project is marked modified only when at least one picture was written.
    if (!IDs.empty())
        m_model.SetProjectModified();
    picturesChanged(IDs, "These preview files were not converted:", Failures);
    return int32_t(IDs.size());
}

} // namespace mainwin
