/*
 * Answers questions about file sizes, disk space and modification times through std::filesystem,
 * the platform volume helpers and stat. GetFileSizeByName first tries the exact absolute name and
 * only then treats its last part as a wildcard pattern. Disk-space answers clamp the platform's
 * unsigned counts into int64.
 */
#include "engine/mm_files.h"

#include "platform/paths.h"
#include "platform/volume.h"

#include <algorithm>
#include <ctime>
#include <limits>
#include <optional>
#include <sys/stat.h>
#include <vector>

namespace engine {
namespace fs = std::filesystem;

// Only one trailing separator is removed, so "a//" becomes "a/"; a lone "/" stays because the size
// must exceed one.
std::string SetPathBackslash(std::string_view Path, bool Add, char Separator) {
    std::string result(Path);
    if (result.empty())
        return result;
    const bool endsWithSeparator = result.back() == Separator;
    if (Add && !endsWithSeparator)
        result += Separator;
    else if (!Add && endsWithSeparator && result.size() > 1)
        result.pop_back();
    return result;
}

namespace {

/// Matches a name against a pattern with "*" (any run) and "?" (any one
/// character), case-sensitive as the file system is.
bool wildcardMatch(std::string_view name, std::string_view pattern) {
    // After a mismatch following a star, the star swallows one more name character and matching
    // resumes past it: "a*c" against "abxc" retries at b, then x, until c meets c.
    size_t n = 0, p = 0;
    size_t starPattern = std::string_view::npos, starName = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
            ++n, ++p;
        } else if (p < pattern.size() && pattern[p] == '*') {
            starPattern = p++;
            starName = n;
        } else if (starPattern != std::string_view::npos) {
            p = starPattern + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    // Trailing stars match an empty rest, so "abc*" matches "abc".
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

// Gives -1 for a missing entry or a failed query, and 0 for anything that is not a regular file,
// such as a folder.
int64_t entrySize(const fs::path& path) {
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (ec || !fs::exists(status))
        return -1;
    if (!fs::is_regular_file(status))
        return 0;
    const uintmax_t size = fs::file_size(path, ec);
    return ec ? -1 : static_cast<int64_t>(size);
}

std::optional<fs::path> firstMatch(const fs::path& folder, std::string pattern) {
    // "*.*" means every name, with or without an extension.
    if (pattern == "*.*")
        pattern = "*";
    std::vector<std::string> names;
    std::error_code ec;
    // A folder that cannot be opened or read ends the loop and keeps the names collected so far.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (wildcardMatch(name, pattern))
            names.push_back(name);
    }
    if (names.empty())
        return std::nullopt;
    // std::string compares bytes, so the lexicographically first matching name is taken.
    return folder / *std::min_element(names.begin(), names.end());
}

bool toBytes(const std::optional<platform::DiskSpace>& space, int64_t& Free, int64_t& Total) {
    Free = 0;
    Total = 0;
    if (!space)
        return false;
    // Counts above the int64 maximum are held at it instead of turning negative.
    constexpr uint64_t largest = std::numeric_limits<int64_t>::max();
    Free = static_cast<int64_t>(std::min(space->freeBytes, largest));
    Total = static_cast<int64_t>(std::min(space->totalBytes, largest));
    return true;
}

} // namespace

int64_t GetFileSizeByName(const fs::path& FileName) {
    if (FileName.empty())
        return -1;
    std::error_code ec;
    const fs::path name = fs::absolute(FileName, ec);
    if (ec)
        return -1;
    // The literal name is tried first, even when it contains wildcard characters.
    if (const int64_t size = entrySize(name); size >= 0)
        return size;
    const std::string last = name.filename().string();
    if (last.find_first_of("*?") == std::string::npos)
        return -1;
    const std::optional<fs::path> match = firstMatch(name.parent_path(), last);
    return match ? entrySize(*match) : -1;
}

bool GetDiskSpace(int32_t Drive, int64_t& Free, int64_t& Total) {
    Free = 0;
    Total = 0;
    if (Drive < 1 || Drive > 26)
        return false;
    // Drive 3 maps to 'A' + 2, the letter C.
    const fs::path root = platform::driveRoot(static_cast<char>('A' + Drive - 1));
    std::error_code ec;
    if (!fs::is_directory(root, ec))
        return false;
    return toBytes(platform::diskSpace(root), Free, Total);
}

bool GetDiskSpace(const fs::path& Path, int64_t& Free, int64_t& Total) {
    return toBytes(platform::diskSpace(Path), Free, Total);
}

bool EnoughDiskSpace(int32_t Drive, int64_t Bytes) {
    int64_t free = 0, total = 0;
    // Because the test is free >= Bytes, a request of zero or fewer bytes passes whenever the
    // query succeeds.
    return GetDiskSpace(Drive, free, total) && free >= Bytes;
}

bool EnoughDiskSpace(const fs::path& Path, int64_t Bytes) {
    int64_t free = 0, total = 0;
    return GetDiskSpace(Path, free, total) && free >= Bytes;
}

int32_t FileAge(const fs::path& FileName) {
    struct stat st {};
    // Folders give -1 like missing files.
    if (::stat(FileName.c_str(), &st) != 0 || S_ISDIR(st.st_mode))
        return -1;
    std::tm local {};
    const std::time_t when = st.st_mtime;
    if (!::localtime_r(&when, &local))
        return -1;
    const int year = local.tm_year + 1900;
    // Year offset sits in bits 25 and up, month in bits 21 to 24, day in bits 16 to 20, so this is
    // 1980-01-01 00:00:00.
    if (year < 1980)
        return (0 << 25) | (1 << 21) | (1 << 16);
    if (year > 2107)
        return int32_t((127u << 25) | (12u << 21) | (31u << 16) | (23u << 11) | (59u << 5) | 29u);
    // For 2024-03-15 14:30:45 the date part is 44<<9 | 3<<5 | 15 = 22639 and the time part is
    // 14<<11 | 30<<5 | 22 = 29654.
    const uint32_t date = uint32_t(year - 1980) << 9 | uint32_t(local.tm_mon + 1) << 5 | uint32_t(local.tm_mday);
    // Seconds are halved, so 45 becomes 22 and odd seconds round down.
    const uint32_t time = uint32_t(local.tm_hour) << 11 | uint32_t(local.tm_min) << 5 | uint32_t(local.tm_sec / 2);
    return int32_t(date << 16 | time);
}

} // namespace engine
