#pragma once
// The cutter's own folder: one private (0700) folder per user that holds the
// clipboard ("clip.tmp" with its region file "clipcut.tmp"), the results of
// edits waiting on the undo stack and their overview files. Everything lies
// on one file system, so a finished file takes its final name by one rename.
// Main thread.

#include <filesystem>
#include <stdexcept>
#include <string>

namespace cutter {

/// A failure the cutter shows to the user with its text.
class ECutterError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// The folder, created on demand below the user's cache folder. Throws
/// ECutterError when it cannot be made private.
std::filesystem::path CutterFolder();

/// "CLIP" (any letter case) names the clipboard's fixed file "clip.tmp" of
/// the folder; any other name gives a new, empty file "w<hex>.TMP" there,
/// created exclusively so that nothing is ever overwritten (Paste as New
/// too: its result may be shown or on the undo stack when it runs again).
/// Throws ECutterError when no name can be made.
std::string CutterTempFileName(const std::string& Name);

/// The clipboard's wave and region file.
std::string ClipFileName();
std::string ClipRegionFileName();

/// Whether two names lead to the same file (links and other spellings
/// included); false when either does not exist.
bool SameFile(const std::string& A, const std::string& B);

} // namespace cutter
