/*
 * Maps each help request to an HTML file name in the data folder's help folder. It then checks
 * which page is installed, falling back to the contents page.
 */
#include "mainwin/help_pages.h"

#include "platform/paths.h"

#include <system_error>

namespace mainwin {
namespace fs = std::filesystem;

fs::path HelpFolder() {
    return platform::dataDir() / "help";
}

std::string HelpPageName(THelpCommand Command, int32_t Context) {
    switch (Command) {
    case THelpCommand::Search:
        return "search.html";
    case THelpCommand::HowToUse:
        return "using-help.html";
    case THelpCommand::Context:
        // Context 177 gives "177.html".
        return std::to_string(Context) + ".html";
    case THelpCommand::Contents:
        // Contents falls through to "index.html", and so would any value outside the enum.
        break;
    }
    return "index.html";
}

std::optional<fs::path> InstalledHelpPage(const fs::path& Folder, THelpCommand Command,
                                          int32_t Context) {
    for (const fs::path& Page :
         {Folder / HelpPageName(Command, Context), Folder / HelpPageName(THelpCommand::Contents)}) {
        // The error_code overload makes a missing or unreadable folder count as no file instead of
        // throwing.
        std::error_code Error;
        if (fs::is_regular_file(Page, Error))
            return Page;
    }
    return std::nullopt;
}

std::string NoHelpText(const fs::path& Folder) {
    return "No help pages are installed (they would be in " + Folder.string() + ").";
}

} // namespace mainwin
