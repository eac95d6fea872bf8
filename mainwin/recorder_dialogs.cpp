/*
 * Asks for the recorder's target file: the save dialog opens in the Audio folder, and an existing
 * name is returned only after Yes to a question that names the show's use of it; No reopens the
 * dialog, while cancel or an empty name returns nothing.
 */
#include "mainwin/recorder_dialogs.h"

#include "platform/paths.h"

#include <system_error>

namespace mainwin {

namespace fs = std::filesystem;

fs::path RecordFolder() {
    const fs::path folder = platform::userDataDir() / "Audio";
    std::error_code ec;
    // The error_code overload never throws, so a folder that cannot be made is still returned.
    fs::create_directories(folder, ec);
    return folder;
}

std::string ReplaceRecordFileQuestion(const std::string& File, const std::string& ShowUse) {
    std::string text = fs::path(File).filename().string() + " already exists.";
    if (!ShowUse.empty())
        text += " The show plays it on " + ShowUse + ": recording replaces it there too.";
    return text + "\nDo you want to replace it?";
}

std::optional<std::string> AskRecordFileName(TRecorderDialogs& Dialogs,
                                             const TShowUseOfWave& ShowUse) {
    const fs::path folder = RecordFolder();
    for (;;) {
        std::optional<std::string> name = Dialogs.AskSaveFileName(folder);
        if (!name || name->empty())
            return std::nullopt;
        std::error_code ec;
        // symlink_status counts a dangling link as existing, and a status error counts as no file.
        if (!fs::exists(fs::symlink_status(*name, ec)) ||
            Dialogs.AskYesNo(
                ReplaceRecordFileQuestion(*name, ShowUse ? ShowUse(*name) : std::string())))
            return name;
    }
}

} // namespace mainwin
