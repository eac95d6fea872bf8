// The main window's projects: new, open, save, leaving one for another, and
// the settings and window places kept beside a project.

#include "mainwin/main_model.h"

#include "show/dias.h"
#include "show/language_texts.h"
#include "show/picture_ids.h"
#include "show/settings.h"
#include "show/slide_pictures.h"

#include "platform/file_stamp.h"
#include "platform/ini_file.h"
#include "platform/question.h"
#include "platform/registry.h"
#include "platform/text_encoding.h"

namespace mainwin {
namespace fs = std::filesystem;

std::string ChangedProjectFileText(const std::filesystem::path& File) {
    return "The file \"" + File.string() +
           "\" has been changed since this show was opened or saved, perhaps by another copy of "
           "the program. Replace it with this show? No saves the show under another name.";
}

std::string UnreadSettingsText(const fs::path& File, const std::string& Reason) {
    return "The settings file \"" + File.string() + "\" could not be read: " + Reason +
           ". The project's options, title and folders come from the program's defaults; "
           "saving the project asks before it replaces that file.";
}

std::string ReplaceUnreadSettingsText(const fs::path& File, const std::string& Reason) {
    return "The settings file \"" + File.string() + "\" could not be read when the project was opened (" +
           Reason + "). Replace it with the options in force now? No keeps it as it is and saves the "
           "project without its settings.";
}

namespace {

/// The project's file dialog: filter text 82, title text 84.
TFileDialog projectSaveDialog(const fs::path& Current) {
    return TFileDialog{show::LLStr(82) + " (*.kl5)|*.kl5", show::LLStr(84), "kl5", Current};
}

} // namespace

void TMainModel::FileNew() {
    if (AskSaveProject())
        LoadProject(fs::path());
}

void TMainModel::FileOpen() {
    const std::optional<fs::path> Name = AskLeaveForFile([this] {
        fs::path Previous = ProjectFileName;
        if (platform::AsciiLowerCase(Previous.extension().string()) != ".kl5")
            Previous.clear();
        return TFileDialog{show::LLStr(82) + " (*.kl5)|*.kl5", show::LLStr(85), "kl5", Previous};
    });
    if (Name)
        LoadProject(*Name);
}

void TMainModel::FileSaveAs() {
    const std::optional<fs::path> Name = m_view.AskSaveName(projectSaveDialog(ProjectFileName));
    if (!Name)
        return;
    ProjectFileName = *Name;
    writeProject(*Name, false);
    ApplyOptions();
}

void TMainModel::LoadProject(const fs::path& Name) {
    assertMainThread();
    ProjectFileName = Name;
    m_view.SetBusy(true);
    m_loading = true;
    m_arranger->SetVisible(false);
    ShowMarkerComment(-1);
    m_view.ClearDiaCache();
    m_arranger->ClearShow();
    // The options before the layout: the virtual screen's size follows the
    // picture area and scale, and a layout from a larger screen is fitted
    // to keep the window at that size where the screen has room for it.
    m_unreadSettings.clear();
    m_unreadReason.clear();
    m_keepUnreadSettings = false;
    std::string SettingsNotice;
    try {
        // A settings file without a complete set falls back to the registry.
        if (!Name.empty()) {
            const show::TCfgRead Read = show::ReadOptionsFromCfg(Name);
            if (!Read.Unread.empty()) {
                m_unreadSettings = show::CfgFileName(Name);
                m_unreadReason = Read.Unread;
                SettingsNotice = UnreadSettingsText(m_unreadSettings, Read.Unread);
            }
        } else {
            show::ReadOptionsFromRegistry();
        }
        const std::string Folders = show::FolderFallbackText(show::FolderFallbacks());
        if (!Folders.empty())
            SettingsNotice += (SettingsNotice.empty() ? "" : "\n\n") + Folders;
    } catch (const platform::ERegistryException& E) {
        showError(E.what());
    }
    if (!Name.empty())
        m_view.LoadLayoutFromCfg(Name);
    else
        m_view.LoadLayoutFromRegistry();
    ApplyOptions();
    LoadWindowSettings(Name);
    show::Dias.Clear();
    m_files->ResetUserCurves();
    m_files->NewProject();
    m_damagedFile.clear();
    TShowFiles::TReadStatus Status = TShowFiles::TReadStatus::Missing;
    if (!ProjectFileName.empty())
        Status = m_files->ReadProject(ProjectFileName);
    if (Status == TShowFiles::TReadStatus::Damaged)
        m_damagedFile = ProjectFileName;
    if (Status == TShowFiles::TReadStatus::Refused) {
        // Not a project: a save must never go over it.
        ProjectFileName.clear();
        showCaptions();
    }
    stampProjectFile(ProjectFileName);
    m_loading = false;
    m_arranger->SetVisible(true);
    m_view.ShowMainWindow();
    m_arranger->BuildAllLists();
    m_arranger->SendStateAtLocator();
    ProjectModified = false;
    m_savedSlideIDs = show::SlideIDsInStore();
    m_view.ProjectLoaded();
    m_view.SetBusy(false);
    if (!SettingsNotice.empty())
        m_view.ShowMessage(SettingsNotice, TMessageKind::Warning);
    checkSlidePictures(ProjectFileName);
}

void TMainModel::checkSlidePictures(const fs::path& ProjectName) {
    if (ProjectName.empty()) {
        show::PicturedSlideIDs.clear();
        return;
    }
    show::ReadPicturedSlides(platform::IniFile(show::CfgFileName(ProjectName)), show::Dias);
    showPictureFaults("Slides whose pictures are missing or cannot be read show black on the "
                      "virtual screen and in AVI files:");
}

void TMainModel::showPictureFaults(const std::string& Lead) {
    const std::vector<show::TSlidePictureFault> Faults =
        show::PictureFaults(show::SlidesInStore(show::Dias));
    if (!Faults.empty())
        m_view.ShowMessage(show::PictureFaultText(Faults, Lead), TMessageKind::Warning);
}

bool TMainModel::AskSaveProject() {
    const TLeaveAnswer Answer = AskLeaveProject();
    LeaveProject(Answer);
    return Answer != TLeaveAnswer::Stay;
}

TLeaveAnswer TMainModel::AskLeaveProject() {
    if (!ProjectModified)
        return TLeaveAnswer::Leave;
    bool Unsaved = false;
    const bool Leaving = platform::AnswerSaveQuestion(
        m_view.Ask(show::LLStr(111), true), [this] { return SaveProject(ProjectFileName); },
        [&Unsaved] { Unsaved = true; });
    // The device is let go after the question, unless it plays (playback
    // or SYNC output, which the question must not end).
    try {
        if (!MMWaveOut1.IsStarted())
            MMWaveOut1.CloseDevice();
    } catch (const std::exception& E) {
        showError(E.what());
    }
    if (!Leaving)
        return TLeaveAnswer::Stay;
    return Unsaved ? TLeaveAnswer::LeaveUnsaved : TLeaveAnswer::Leave;
}

void TMainModel::LeaveProject(TLeaveAnswer Answer) {
    if (Answer != TLeaveAnswer::LeaveUnsaved)
        return;
    show::DeletePictureFiles(show::NewPictureIDs, m_savedSlideIDs);
    show::NewPictureIDs.clear();
    // Pictures imported over those of saved slides: the saved project
    // shows the old ones again.
    show::RestoreReplacedPictures();
}

std::optional<fs::path> TMainModel::AskLeaveForFile(const std::function<TFileDialog()>& Dialog) {
    const TLeaveAnswer Leave = AskLeaveProject();
    if (Leave == TLeaveAnswer::Stay)
        return std::nullopt;
    std::optional<fs::path> Name = m_view.AskOpenName(Dialog());
    if (Name)
        LeaveProject(Leave);
    return Name;
}

bool TMainModel::SaveProject(const fs::path& Name) {
    assertMainThread();
    // A project read from a damaged file holds less than the file: the
    // save dialog asks where it goes rather than write over the file.
    if (!Name.empty() && Name != m_damagedFile) {
        const TAnswer Replace = askReplaceChangedFile(Name);
        if (Replace == TAnswer::Yes)
            return writeProject(Name, false);
        if (Replace != TAnswer::No)
            return false;
    }
    const std::optional<fs::path> Chosen = m_view.AskSaveName(projectSaveDialog(ProjectFileName));
    if (!Chosen)
        return false;
    ProjectFileName = *Chosen;
    const bool Saved = writeProject(*Chosen, false);
    ApplyOptions();
    return Saved;
}

TAnswer TMainModel::askReplaceUnreadSettings(const fs::path& SettingsFile) {
    if (m_unreadSettings.empty() || SettingsFile != m_unreadSettings)
        return TAnswer::Yes;
    std::error_code Error;
    if (m_keepUnreadSettings)
        return fs::exists(SettingsFile, Error) ? TAnswer::No : TAnswer::Yes;
    if (!fs::exists(SettingsFile, Error))
        return TAnswer::Yes; // gone meanwhile: nothing of it is lost
    return m_view.Ask(ReplaceUnreadSettingsText(SettingsFile, m_unreadReason), true);
}

bool TMainModel::writeProject(const fs::path& Name, bool AutoSave, fs::path* WrittenName) {
    // A settings file the opening could not read is the user's: a save
    // puts the options in force in its place only when the user says so.
    bool WriteSettings = true;
    if (!AutoSave) {
        // A version-4 name saves as the ".kl5" beside it: the same ".cfg".
        const TAnswer Replace = askReplaceUnreadSettings(show::CfgFileName(Name));
        if (Replace == TAnswer::Cancel)
            return false;
        WriteSettings = Replace == TAnswer::Yes;
        if (!WriteSettings)
            m_keepUnreadSettings = true;
    }
    fs::path Written;
    try {
        Written = m_files->WriteProject(Name);
    } catch (const std::exception& E) {
        showError(E.what());
        return false;
    }
    if (!AutoSave && Name == ProjectFileName && Written != ProjectFileName) {
        // A version-4 project now lives in its ".kl5": the captions say so.
        ProjectFileName = Written;
        showCaptions();
    }
    if (WrittenName)
        *WrittenName = Written;
    // Kept as it is when the user said so; the show is saved all the same.
    if (WriteSettings) {
        try {
            show::WriteOptionsToCfg(Written);
            m_view.SaveLayoutToCfg(Written);
            SaveWindowSettings(Written);
            // Which slides have pictures, so that the next opening can tell
            // pictures that went missing from slides that never had one.
            platform::IniFile Settings(show::CfgFileName(Written));
            show::WritePicturedSlides(Settings, show::Dias);
            Settings.updateFile();
        } catch (const std::exception& E) {
            showError(E.what());
            return false;
        }
        if (show::CfgFileName(Written) == m_unreadSettings) {
            m_unreadSettings.clear();
            m_unreadReason.clear();
        }
    }
    if (!AutoSave) {
        m_damagedFile.clear(); // the project's file now holds the show
        // The copy the automatic save writes is not the project: pictures
        // still used by the project file stay, and so do the lists.
        show::DeletePictureFiles(show::DeletedPictureIDs);
        show::DeletedPictureIDs.clear();
        show::NewPictureIDs.clear();
        show::DropReplacedPictures();
        m_savedSlideIDs = show::SlideIDsInStore();
        stampProjectFile(Written);
    }
    return true;
}

void TMainModel::stampProjectFile(const fs::path& Name) {
    m_stampedFile = Name;
    m_stamp = platform::fileStamp(Name);
}

TAnswer TMainModel::askReplaceChangedFile(const fs::path& Name) {
    // Another copy of the program (another user's, another machine's on a
    // shared folder) may have saved the project meanwhile: its work would
    // be gone without a word. A file that went away loses nothing.
    if (Name != m_stampedFile)
        return TAnswer::Yes;
    const platform::TFileStamp Now = platform::fileStamp(Name);
    if (!Now.Exists || Now == m_stamp)
        return TAnswer::Yes;
    return m_view.Ask(ChangedProjectFileText(Name), true);
}

void TMainModel::LoadWindowSettings(const fs::path& ProjectName) {
    // A project without a settings file, a new one too, opens at the
    // defaults (the arranger at the time line's start, its first minute
    // and first lane; the controller window's first projectors), not
    // where the project before it stood.
    platform::IniFile Settings(ProjectName.empty() ? fs::path() : show::CfgFileName(ProjectName));
    m_arranger->LoadSettings(Settings);
    m_view.LoadToolWindowSettings(Settings);
    m_hardware->LoadDisplayLayout(Settings);
}

void TMainModel::SaveWindowSettings(const fs::path& ProjectName) {
    if (ProjectName.empty())
        return;
    platform::IniFile Settings(show::CfgFileName(ProjectName));
    m_arranger->SaveSettings(Settings);
    m_view.SaveToolWindowSettings(Settings);
    m_hardware->SaveDisplayLayout(Settings);
    Settings.updateFile();
}

} // namespace mainwin
