#pragma once
// What tells one state of a file from another: which file has the name
// (device and inode: a save renames a new file in) and its size and
// modification time to the nanosecond (a write into it). A program that
// keeps a file's stamp from when it read or wrote the file sees whether
// someone changed it since.

#include <cstdint>
#include <filesystem>

namespace platform {

struct TFileStamp {
    bool Exists = false; ///< false: no file of the name (the other fields 0)
    uint64_t Device = 0;
    uint64_t Inode = 0;
    int64_t Size = 0;
    int64_t ModifiedSeconds = 0;
    int64_t ModifiedNanoseconds = 0;

    bool operator==(const TFileStamp&) const = default;
};

/// The stamp of the file Name names now (through a symbolic link); a name
/// that cannot be examined counts as no file.
TFileStamp fileStamp(const std::filesystem::path& Name);

} // namespace platform
