#include "mainwin/recorder_dialogs.h"

#include "platform/paths.h"

#include <system_error>

namespace mainwin {

namespace fs = std::filesystem;

fs::path RecordFolder() {
    const fs::path folder = platform::userDataDir() / "Audio";
    std::error_code ec;
    fs::create_directories(folder, ec);
    return folder;
}

std::optional<std::string> AskRecordFileName(TRecorderDialogs& Dialogs) {
    const fs::path folder = RecordFolder();
    for (;;) {
        std::optional<std::string> name = Dialogs.AskSaveFileName(folder);
        if (!name || name->empty())
            return std::nullopt;
        std::error_code ec;
        if (!fs::exists(fs::symlink_status(*name, ec)) ||
            Dialogs.AskYesNo(fs::path(*name).filename().string() + " already exists.\nDo you want to replace it?"))
            return name;
    }
}

} // namespace mainwin
