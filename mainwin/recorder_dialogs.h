#pragma once
// The questions, messages and the save dialog of the recorder, as one
// service: the windows install the real dialogs (mainwin/ui/), tests answer
// them. Texts are UTF-8.
//
// Threads: main thread only.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace mainwin {

class TRecorderDialogs {
public:
    virtual ~TRecorderDialogs() = default;
    /// The main window's record save dialog (title "Wave Datei-Namen
    /// angeben", wave files, default extension "wav"), started in Folder.
    /// The chosen file, or nothing when the user cancels. It does not ask
    /// before an existing file is replaced: AskRecordFileName does.
    virtual std::optional<std::string> AskSaveFileName(const std::filesystem::path& Folder) = 0;
    /// A question with Yes and No; true for Yes.
    virtual bool AskYesNo(const std::string& Text) = 0;
    /// A warning with an OK button.
    virtual void ShowWarning(const std::string& Text) = 0;
};

/// The folder "Audio" in the user's data folder, made when missing (the
/// save dialog starts there; a folder that cannot be made is still named).
std::filesystem::path RecordFolder();

/// How the show places a wave ("audio lane C (2 samples)"); empty when it
/// does not (arranger::WaveUseText).
using TShowUseOfWave = std::function<std::string(const std::string& FileName)>;

/// The save dialog, and for a file that exists the question whether to
/// replace it, naming the show's samples that play it (ShowUse, when
/// given) (No opens the dialog again). The chosen name, or nothing.
std::optional<std::string> AskRecordFileName(TRecorderDialogs& Dialogs,
                                             const TShowUseOfWave& ShowUse = {});
/// The question before a recording replaces File: it names the show's use
/// of it when it has one.
std::string ReplaceRecordFileQuestion(const std::string& File, const std::string& ShowUse);

} // namespace mainwin
