#pragma once
// Where the programs keep their files on this system.
//
// User settings, the registry store, caches and temporary files live in the
// user's XDG folders; the environment variable KALEON_HOME redirects all of
// them below one folder (tests set it to a fresh directory). Program data
// (language texts, the encoder tool's .ini and .lan) lives in the install's
// data folder.

#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

/// $KALEON_HOME/config, else $XDG_CONFIG_HOME/kaleon, else ~/.config/kaleon. Created on demand.
std::filesystem::path configDir();
/// $KALEON_HOME/cache, else $XDG_CACHE_HOME/kaleon, else ~/.cache/kaleon. Created on demand.
std::filesystem::path cacheDir();
/// $KALEON_HOME/share, else $XDG_DATA_HOME/kaleon, else ~/.local/share/kaleon. Created on demand.
/// Stands for the writable part of the old program folder (Pictures, Bitmaps, Sound).
std::filesystem::path userDataDir();
/// The program's read-only data folder: $KALEON_DATA_DIR, else <exe>/../share/kaleon when
/// present, else the source tree's data folder.
std::filesystem::path dataDir();
/// Folder of the running program file.
std::filesystem::path programDir();

/// Turns a path read from a stored file into one of this system: "X:" drive
/// letters become their mapped folders and "\" becomes "/". Paths without a
/// drive letter only get their separators translated.
std::filesystem::path translateStoredPath(std::string_view stored);
/// The folder a drive letter stands for: the [Drives] section of drives.ini in
/// configDir() (key = letter), else the home folder for C and /mnt/<letter> for others.
std::filesystem::path driveRoot(char letter);

} // namespace platform
