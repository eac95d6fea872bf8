#pragma once
// File sizes, free space on drives and folders, and the trailing separator
// of folder paths.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace engine {

/// With Add, appends Separator unless Path already ends with it; without
/// Add, removes one trailing Separator. An empty path stays empty. The
/// separator defaults to this system's "/"; pass '\\' for a path in the
/// stored Windows form. A path that is only the separator (the root) keeps
/// it, so that the root never turns into the current folder.
std::string SetPathBackslash(std::string_view Path, bool Add, char Separator = '/');

/// Size in bytes of the first entry found under the name made absolute, -1
/// when there is none. The last part of the name may hold the wildcards "*"
/// and "?" (the name itself is tried first); when several entries match, the
/// first in name order counts. A folder counts with size 0.
int64_t GetFileSizeByName(const std::filesystem::path& FileName);

/// Free and total bytes of drive number Drive (1 = A:, 2 = B:, ...), the
/// folder platform::driveRoot maps the letter to. False, with Free and Total
/// 0, for a number outside 1..26, a drive whose folder does not exist, or a
/// volume the system cannot query.
bool GetDiskSpace(int32_t Drive, int64_t& Free, int64_t& Total);
/// The same for the volume that holds a folder or file (its nearest existing
/// parent); this is the form for paths of this system, which have no drive
/// letters.
bool GetDiskSpace(const std::filesystem::path& Path, int64_t& Free, int64_t& Total);

/// The file's modification time as a DOS stamp: local date and time packed
/// in 32 bits (seconds in 2-second steps, years 1980..2107, earlier and
/// later times held at those ends); -1 when there is no such file.
int32_t FileAge(const std::filesystem::path& FileName);

/// True when GetDiskSpace succeeds and at least Bytes are free.
bool EnoughDiskSpace(int32_t Drive, int64_t Bytes);
bool EnoughDiskSpace(const std::filesystem::path& Path, int64_t Bytes);

} // namespace engine
