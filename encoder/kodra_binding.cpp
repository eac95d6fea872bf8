/*
 * Loads the codec library once per process and binds its encoder entry points by name. One mutex
 * guards the module handle, the bound table and the path override. CodecLibraryFile resolves the
 * path, LoadCodecLibrary opens it and fills g_entries, and FreeCodecLibrary clears both. Kodra
 * returns the table without the lock, so it is read that way only while the library stays loaded.
 */
#include "encoder/kodra_binding.h"

#include "platform/paths.h"

#include <dlfcn.h>

#include <mutex>

namespace encoder {
namespace {

std::mutex g_lock;
void* g_module = nullptr;
KodraEntryPoints g_entries;
std::filesystem::path g_fileOverride;

// A missing symbol leaves target null; LoadCodecLibrary rejects the library only when one of the
// four required entries is null.
template <typename Fn> void bind(void* module, Fn& target, const char* name) {
    target = reinterpret_cast<Fn>(dlsym(module, name));
}

} // namespace

std::filesystem::path CodecLibraryFile() {
    std::lock_guard lock(g_lock);
    if (!g_fileOverride.empty())
        return g_fileOverride;
    const std::filesystem::path dir = std::filesystem::absolute(platform::programDir());
    std::error_code ec;
    // lexically_normal folds the "..": a program folder /opt/app/bin gives
    // /opt/app/lib/libkodra.so.
    const std::filesystem::path installed = (dir / ".." / "lib" / "libkodra.so").lexically_normal();
    if (std::filesystem::exists(installed, ec))
        return installed;
    return dir / "libkodra.so";
}

void SetCodecLibraryFile(const std::filesystem::path& File) {
    std::lock_guard lock(g_lock);
    g_fileOverride = File.empty() ? File : std::filesystem::absolute(File);
}

bool LoadCodecLibrary() {
    // Resolved before the lock is taken, because CodecLibraryFile locks the same non-recursive
    // mutex itself.
    const std::filesystem::path file = CodecLibraryFile();
    std::lock_guard lock(g_lock);
    if (g_module)
        return true;
    // A name with a slash is opened as that file only: no search path.
    void* module = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module)
        return false;
    // Bound into a local table first, so a library lacking a required entry never reaches
    // g_entries.
    KodraEntryPoints entries;
    bind(module, entries.mp3_EncOpen, "mp3_EncOpen");
    bind(module, entries.mp3_EncEncode, "mp3_EncEncode");
    bind(module, entries.mp3_EncGetSupportedFormatList, "mp3_EncGetSupportedFormatList");
    bind(module, entries.mp3_EncSetOutputFormat, "mp3_EncSetOutputFormat");
    bind(module, entries.mp3_EncGetCurrentConfiguration, "mp3_EncGetCurrentConfiguration");
    bind(module, entries.mp3_EncSetConfiguration, "mp3_EncSetConfiguration");
    bind(module, entries.mp3_EncClose, "mp3_EncClose");
    if (!entries.mp3_EncOpen || !entries.mp3_EncEncode || !entries.mp3_EncSetOutputFormat ||
        !entries.mp3_EncClose) {
        // The rejected module is released at once, and g_module stays null.
        dlclose(module);
        return false;
    }
    g_module = module;
    g_entries = entries;
    return true;
}

void FreeCodecLibrary() {
    std::lock_guard lock(g_lock);
    if (!g_module)
        return;
    dlclose(g_module);
    g_module = nullptr;
    g_entries = KodraEntryPoints{};
}

bool CodecLibraryLoaded() {
    std::lock_guard lock(g_lock);
    return g_module != nullptr;
}

const KodraEntryPoints& Kodra() {
    return g_entries;
}

} // namespace encoder
