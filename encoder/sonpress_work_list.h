#pragma once
// The encoder tool's command line and work list rules.
//
// Command line (arguments after the program name, one path an argument):
//   LISTFILE DESTFOLDER     - merge the list file's paths, run, close
//   FILE DESTFOLDER X       - merge FILE (only a capital X counts), run, close
//   anything else           - open the window and wait for the user

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace encoder {

enum class StartMode { Interactive, ListFile, SingleFile };

struct StartCommand {
    StartMode Mode = StartMode::Interactive;
    std::string Source;      ///< the list file or the single file
    std::string Destination; ///< with a trailing "/"
};

StartCommand ParseCommandLine(const std::vector<std::string>& Args);

/// The folder with a "/" at its end (empty stays empty).
std::string WithTrailingSlash(std::string Folder);

/// The paths of a list file, one a line (CR LF or LF; blank lines skipped).
/// Raises std::runtime_error with a message for the user when it cannot be read.
std::vector<std::string> ReadListFile(const std::filesystem::path& File);

/// Case-insensitive order of paths: <0, 0 or >0. Letters compare without
/// regard to case (ASCII and the Windows-1252 accented letters).
int CompareText(std::string_view A, std::string_view B);

/// The work list after adding paths: sorted without regard to case, each
/// path once as the file system names it (case-sensitive: names that
/// differ in case are two files, both listed).
std::vector<std::string> MergeWorkList(const std::vector<std::string>& Items,
                                       const std::vector<std::string>& Added);

/// What the batch does with a work-list item.
enum class ItemAction { Encode, Copy };
/// Encode for an extension of exactly ".wav" (lower case) when MakeMP3 is
/// set, else Copy.
ItemAction ActionFor(std::string_view Path, bool MakeMP3);
/// Whether a copied file gets a frame index: extension exactly ".mp3" and
/// MakeMFI set.
bool IndexAfterCopy(std::string_view Destination, bool MakeMFI);
/// DestFolder (ending in "/") + the file name of Source, with NewExtension
/// (".mp3") in place of its extension when given.
std::string DestinationFor(std::string_view Source, std::string_view DestFolder,
                           std::string_view NewExtension = {});

} // namespace encoder
