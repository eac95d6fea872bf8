#pragma once
// Whole files as strings: what tests write as input and compare as output,
// and every file below a folder with its contents, to show that an export
// changed nothing or left no stray file behind.

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace platform::testsupport {

inline std::string readFile(const std::filesystem::path& File) {
    std::ifstream in(File, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void writeFile(const std::filesystem::path& File, const std::string& Text) {
    std::ofstream(File, std::ios::binary) << Text;
}

/// Every regular file below Folder (by its path relative to Folder) with its contents.
inline std::map<std::string, std::string> filesBelow(const std::filesystem::path& Folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(Folder))
        if (entry.is_regular_file())
            files[std::filesystem::relative(entry.path(), Folder).string()] = readFile(entry.path());
    return files;
}

} // namespace platform::testsupport
