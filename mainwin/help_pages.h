#pragma once
// The program's help: no help file viewer exists here, so the help lives as
// local HTML pages in the folder "help" of the program's data folder
// (<prefix>/share/kaleon/help when installed): "index.html" for the
// contents, "search.html" for the keyword search, "using-help.html" for how
// to use the help, and "<n>.html" for the topic of context number n (a
// dialog's help button). A topic that is not installed falls back to the
// contents; without the contents the user gets a short note instead.
// No Qt here: the window opens the page.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace mainwin {

/// What the user asked for.
enum class THelpCommand {
    Contents, ///< the Help menu's contents
    Search,   ///< the Help menu's search (a keyword search with no key yet)
    HowToUse, ///< the Help menu's help on the help
    Context,  ///< the topic of a context number
};

/// The options dialog's topic: the number of its caption's language text.
inline constexpr int32_t OptionsHelpContext = 177;

/// The help pages' folder: "help" in the program's data folder.
std::filesystem::path HelpFolder();

/// The page's file name in the help folder.
std::string HelpPageName(THelpCommand Command, int32_t Context = 0);

/// The installed page to open for the request: the page itself, else the
/// contents; none when neither is a file.
std::optional<std::filesystem::path> InstalledHelpPage(const std::filesystem::path& Folder,
                                                       THelpCommand Command, int32_t Context = 0);

/// The note shown when no page is installed.
std::string NoHelpText(const std::filesystem::path& Folder);

} // namespace mainwin
