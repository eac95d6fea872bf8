#pragma once
// The part files (platform/temp_file.h) that stand for one file beside it:
// what tests count to show that a write left nothing half-made behind.

#include "platform/temp_file.h"

#include <filesystem>
#include <vector>

namespace platform::testsupport {

inline std::vector<std::filesystem::path> PartFilesOf(const std::filesystem::path& File) {
    std::vector<std::filesystem::path> found;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(File.parent_path(), ec), end; !ec && it != end; it.increment(ec))
        if (PartFileTarget(it->path().filename().string()) == File.filename().string())
            found.push_back(it->path());
    return found;
}

} // namespace platform::testsupport
