#pragma once
// The names in a folder, sorted: what tests compare to show that a save
// left no stray file behind.

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace platform::testsupport {

inline std::vector<std::string> folderListing(const std::filesystem::path& Folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(Folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace platform::testsupport
