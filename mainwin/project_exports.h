#pragma once
// The main window's picture and wave commands: the exports of the slides'
// picture files, of the samples' wave files and of the whole project (its
// file and settings file, the pictures and the waves) into a folder the
// user picks; the deletion of every slide's picture file; and the
// conversion of the slides' raw preview files into picture files.
//
// An export copies each file that exists into the folder under its own
// name, over a file of that name already there, through a file beside it
// that is renamed into place once whole. Within one export a name is
// written once: a second file of the same name (letter case aside, since
// the folder may go to a disk that ignores it) is left out, silently when
// its contents are the same, and reported when they differ, so two
// different waves never land on each other. Files that cannot be copied
// are reported too; the export goes on with the others.
//
// The conversion notes every picture it writes as written since the last
// save and keeps a picture file it replaces aside, as an import does, and
// marks the project modified: leaving the project without saving puts the
// saved pictures back. A preview file that cannot be read whole converts
// nothing (it would overwrite the picture with a black one).
//
// Each command shows the hourglass and writes its progress into the
// arranger's status panel 0, emptied at the end. Main thread only.

#include "mainwin/main_view.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace mainwin {

class TMainArranger;
class TMainModel;

/// Language texts of the commands.
inline constexpr int32_t ExportBitmapsTitle = 274;
inline constexpr int32_t ExportWritingText = 275;
inline constexpr int32_t DeleteBitmapsWarning = 276;
inline constexpr int32_t ExportWavesTitle = 302;
inline constexpr int32_t ExportAllTitle = 305;
inline constexpr int32_t DeleteText = 168;

/// Copies files into one folder for one export, each name once.
class TFolderExport {
public:
    enum class TResult {
        Copied,      ///< the file is in the folder now
        Missing,     ///< no such file: nothing to copy
        InPlace,     ///< the file itself lies in the folder already
        SameAgain,   ///< a file of this name went before, with the same contents
        NameTaken,   ///< a different file of this name went before: left out
        Failed,      ///< the copy failed (the reason is among the failures)
    };
    /// A file left out because another of its name went before.
    struct TCollision {
        std::filesystem::path Exported;
        std::filesystem::path LeftOut;
    };

    explicit TFolderExport(std::filesystem::path Folder);

    /// Copies Source into the folder (see above); Progress, when set, is
    /// called with Source before a copy begins.
    TResult Copy(const std::filesystem::path& Source);
    std::function<void(const std::filesystem::path& Source)> Progress;

    const std::filesystem::path& Folder() const { return m_folder; }
    const std::vector<TCollision>& Collisions() const { return m_collisions; }
    /// "name: reason" for each file that could not be copied.
    const std::vector<std::string>& Failures() const { return m_failures; }
    /// What the user is told at the end; empty when all went well.
    std::string Report() const;

private:
    std::filesystem::path m_folder;
    /// Folded file name -> the file exported under it.
    std::map<std::string, std::filesystem::path> m_written;
    std::vector<TCollision> m_collisions;
    std::vector<std::string> m_failures;
};

/// Whether two files hold the same bytes (false when either cannot be read).
bool SameFileContents(const std::filesystem::path& A, const std::filesystem::path& B);

/// The existing picture file of every slide of the 16 trays (slots 0..250)
/// and the light table (places 0..3999), in that order.
std::vector<std::filesystem::path> SlidePictureFiles();
/// The wave file of every sample of the 8 audio lanes, each path once, in
/// lane and sample order.
std::vector<std::filesystem::path> SampleWaveFiles(TMainArranger& Arranger);

/// What the commands need of the window around them.
class TProjectExportsHost {
public:
    virtual ~TProjectExportsHost() = default;
    /// The folder dialog titled Title, showing Start; none when cancelled.
    virtual std::optional<std::filesystem::path> PickFolder(const std::string& Title,
                                                            const std::filesystem::path& Start) = 0;
    /// The status panel's new text is to be seen now (the command runs on
    /// without returning to the event loop).
    virtual void ShowProgress() {}
    /// The picture files of these slides changed or went: their thumbnails,
    /// the tray window, the light table and the slide lanes show them anew.
    virtual void PicturesChanged(const std::vector<uint32_t>& IDs) {}
};

class TProjectExports {
public:
    TProjectExports(TMainModel& Model, TMainView& View, TProjectExportsHost& Host);

    /// The slides' picture files into a folder (title 274).
    void BitmapsExportItemClick();
    /// The samples' wave files into a folder (title 302).
    void WaveExportItemClick();
    /// The project file and its settings file, then the pictures and the
    /// waves, into a folder (title 305).
    void AllExportItemClick();
    /// After the warning (text 276) is answered Yes: every slide's picture
    /// file is deleted; the thumbnails go.
    void BitmapDeleteItemClick();
    /// Every slide with a raw preview file gets a picture file made from it.
    void KlbToKlcFilesClick();

    /// The exports into Folder without asking (the commands' work).
    void ExportBitmaps(TFolderExport& Export);
    void ExportWaves(TFolderExport& Export);
    void ExportProjectFiles(TFolderExport& Export);
    /// Deletes the slides' picture files; how many went.
    int32_t DeleteBitmaps();
    /// Converts the slides' preview files; how many pictures were written.
    int32_t ConvertPreviews();

private:
    /// Asks the folder, then runs Work with the export into it and reports.
    void exportInto(int32_t Title, const std::function<void(TFolderExport&)>& Work);
    void showStatus(const std::string& Text);
    /// After pictures were deleted or written: the status panel emptied,
    /// the thumbnails dropped, the views shown anew, failures reported.
    void picturesChanged(const std::vector<uint32_t>& IDs, const std::string& Heading,
                         const std::vector<std::string>& Failures);

    TMainModel& m_model;
    TMainView& m_view;
    TProjectExportsHost& m_host;
};

} // namespace mainwin
