#pragma once
// A private folder for one benchmark program's files, with the program's
// own folders (KALEON_HOME) inside it, removed when the program ends.

#include <cstdlib>
#include <filesystem>
#include <string>

namespace benchsupport {

/// The folder, made at the first call under the system's temporary folder
/// as "kaleon-<Name>-XXXXXX".
inline const std::filesystem::path& BenchFolder(const char* Name) {
    static struct Folder {
        std::filesystem::path path;
        explicit Folder(const char* name) {
            std::string pattern =
                (std::filesystem::temp_directory_path() / ("kaleon-" + std::string(name) + "-XXXXXX"))
                    .string();
            path = ::mkdtemp(pattern.data());
            ::setenv("KALEON_HOME", (path / "home").c_str(), 1);
        }
        ~Folder() { std::filesystem::remove_all(path); }
    } folder(Name);
    return folder.path;
}

} // namespace benchsupport
