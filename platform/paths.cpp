/*
 * Resolves user, program and drive folders on a Unix-like system. It reads environment variables
 * first, then falls back to the home folder or the running executable's location. User folders are
 * created when they are asked for, and drive letters from stored paths are mapped through an ini
 * file in the config folder.
 */
#include "platform/paths.h"

#include "platform/ini_file.h"

#include <cctype>
#include <cstdlib>
#include <system_error>
#include <unistd.h>

namespace platform {
namespace fs = std::filesystem;

namespace {

fs::path envPath(const char* name) {
    const char* value = std::getenv(name);
    // An unset variable and an empty one both count as absent.
    return value && *value ? fs::path(value) : fs::path();
}

fs::path homeDir() {
    fs::path home = envPath("HOME");
    // Without HOME, the system's temporary folder stands in.
    return home.empty() ? fs::temp_directory_path() : home;
}

fs::path ensured(fs::path dir) {
    std::error_code ec;
    // Errors are ignored, and the path is returned even when it could not be created.
    fs::create_directories(dir, ec);
    return dir;
}

// The override variable takes homeSub directly below it. The XDG variable and the home fallback
// each add the program's own folder name.
fs::path userFolder(const char* homeSub, const char* xdgVar, const char* fallback) {
    if (fs::path root = envPath("KALEON_HOME"); !root.empty())
        return ensured(root / homeSub);
    if (fs::path xdg = envPath(xdgVar); !xdg.empty())
        return ensured(xdg / "kaleon");
    return ensured(homeDir() / fallback / "kaleon");
}

} // namespace

fs::path configDir() { return userFolder("config", "XDG_CONFIG_HOME", ".config"); }
fs::path cacheDir() { return userFolder("cache", "XDG_CACHE_HOME", ".cache"); }
fs::path userDataDir() { return userFolder("share", "XDG_DATA_HOME", ".local/share"); }

fs::path programDir() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    // A failed read of /proc/self/exe falls back to the working directory.
    return ec ? fs::current_path() : exe.parent_path();
}

fs::path dataDir() {
    if (fs::path dir = envPath("KALEON_DATA_DIR"); !dir.empty())
        return dir;
    std::error_code ec;
    fs::path installed = programDir() / ".." / "share" / "kaleon";
    if (fs::is_directory(installed, ec))
        return fs::weakly_canonical(installed, ec);
#ifdef KALEON_SOURCE_DATA_DIR
    return fs::path(KALEON_SOURCE_DATA_DIR);
#else
    return programDir();
#endif
}

fs::path driveRoot(char letter) {
    // Upper-cased so that "d:" and "D:" look up the same key.
    const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
    const fs::path mapFile = configDir() / "drives.ini";
    std::error_code ec;
    if (fs::exists(mapFile, ec)) {
        IniFile map(mapFile);
        std::string mapped = map.readString("Drives", std::string(1, upper), "");
        if (!mapped.empty())
            return fs::path(mapped);
    }
    if (upper == 'C')
        return homeDir();
    // For example, an unmapped 'D' gives /mnt/d.
    return fs::path("/mnt") / std::string(1, static_cast<char>(std::tolower(upper)));
}

fs::path translateStoredPath(std::string_view stored) {
    std::string text(stored);
    for (char& c : text)
        if (c == '\\')
            c = '/';
    // For example, "D:\Pics\a.bmp" becomes "D:/Pics/a.bmp", and then driveRoot('D') /
    // "Pics/a.bmp". A bare "C:" gives just the root.
    if (text.size() >= 2 && std::isalpha(static_cast<unsigned char>(text[0])) && text[1] == ':') {
        fs::path root = driveRoot(text[0]);
        std::string rest = text.substr(2);
        while (!rest.empty() && rest.front() == '/')
            rest.erase(rest.begin());
        return rest.empty() ? root : root / rest;
    }
    return fs::path(text);
}

} // namespace platform
