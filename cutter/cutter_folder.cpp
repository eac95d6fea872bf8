#include "cutter/cutter_folder.h"

#include "engine/wave_io.h"
#include "platform/ini_file.h"
#include "platform/temp_file.h"

#include <system_error>

namespace cutter {

namespace fs = std::filesystem;

fs::path CutterFolder() {
    try {
        return platform::privateCacheDir("cutter");
    } catch (const std::runtime_error& e) {
        throw ECutterError(e.what());
    }
}

std::string CutterTempFileName(const std::string& Name) {
    // One spelling for the fixed name: on a file system that tells case
    // apart, "CLIP.TMP" and "clip.tmp" would be two clipboards.
    if (platform::equalsNoCase(Name, "CLIP"))
        return ClipFileName();
    std::string path = (CutterFolder() / Name).string();
    if (!engine::MakeTempFileName(path))
        throw ECutterError("Unable to create a temporary file in " + CutterFolder().string());
    return path;
}

std::string ClipFileName() { return (CutterFolder() / "clip.tmp").string(); }

std::string ClipRegionFileName() { return (CutterFolder() / "clipcut.tmp").string(); }

bool SameFile(const std::string& A, const std::string& B) {
    if (A.empty() || B.empty())
        return false;
    std::error_code error;
    const bool same = fs::equivalent(A, B, error);
    return !error && same;
}

} // namespace cutter
