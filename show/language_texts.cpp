/*
 * Loads the text library into one process-wide record, resolves its single export and reads
 * numbered texts through it. Every function that touches the record takes its mutex, so loading,
 * freeing and reading never overlap. LLStr copies the text into a local buffer under the lock and
 * converts it to UTF-8 after releasing it. The first successful load also registers an exit hook
 * that frees the library.
 */
#include "show/language_texts.h"

#include "platform/paths.h"
#include "platform/text_encoding.h"
#include "show/kl4str/kl4str.h"

#include <dlfcn.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <system_error>

namespace show {
namespace {

// Lock guards all four fields; when any function here returns, Handle and Export are either both
// set or both null.
struct LanguageLibrary {
    std::mutex Lock;
    void* Handle = nullptr;
    kl4str::TLLStrExport Export = nullptr;
    bool ExitHookRegistered = false;
};

// A function-local static, built on first use, so it exists before any other static needs a text.
LanguageLibrary& library() {
    static LanguageLibrary instance;
    return instance;
}

// The caller holds Lock; Export is cleared first, so no pointer into unloaded code survives the
// dlclose.
void freeLocked(LanguageLibrary& lib) {
    lib.Export = nullptr;
    if (lib.Handle != nullptr)
        dlclose(lib.Handle);
    lib.Handle = nullptr;
}

void freeAtExit() {
    FreeLanguageLibrary();
}

} // namespace

std::vector<std::filesystem::path>
languageLibraryCandidates(const std::filesystem::path& ProgramDir) {
    return {(ProgramDir / LanguageLibraryFileName).lexically_normal(),
            (ProgramDir / ".." / "lib" / LanguageLibraryFileName).lexically_normal()};
}

// Only existence decides: a candidate that exists but fails to load ends the search with false,
// and the later candidate is not tried.
bool LoadLanguageLibrary() {
    for (const std::filesystem::path& file : languageLibraryCandidates(platform::programDir())) {
        // The error_code overload does not throw; a path that cannot be checked counts as absent.
        std::error_code error;
        if (std::filesystem::exists(file, error))
            return LoadLanguageLibrary(file);
    }
    FreeLanguageLibrary();
    return false;
}

bool LoadLanguageLibrary(const std::filesystem::path& LibraryFile) {
    LanguageLibrary& lib = library();
    const std::lock_guard<std::mutex> guard(lib.Lock);
    // Freed before the path check, so a refused path also unloads the library loaded before.
    freeLocked(lib);
    // An absolute path keeps dlopen from searching anywhere else.
    if (!LibraryFile.is_absolute())
        return false;
    lib.Handle = dlopen(LibraryFile.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (lib.Handle == nullptr)
        return false;
    lib.Export = reinterpret_cast<kl4str::TLLStrExport>(dlsym(lib.Handle, kl4str::ExportName));
    if (lib.Export == nullptr) {
        freeLocked(lib);
        return false;
    }
    // Registered at most once; if atexit fails, the next successful load tries again.
    if (!lib.ExitHookRegistered)
        lib.ExitHookRegistered = std::atexit(freeAtExit) == 0;
    return true;
}

void FreeLanguageLibrary() {
    LanguageLibrary& lib = library();
    const std::lock_guard<std::mutex> guard(lib.Lock);
    freeLocked(lib);
}

bool LanguageLibraryPresent() {
    LanguageLibrary& lib = library();
    const std::lock_guard<std::mutex> guard(lib.Lock);
    return lib.Export != nullptr;
}

std::string LLStr(int32_t Number) {
    // Zeroed, so bytes the library leaves unwritten read as the end of the text.
    std::array<char, kl4str::LLStrBufferSize> buffer{};
    {
        LanguageLibrary& lib = library();
        const std::lock_guard<std::mutex> guard(lib.Lock);
        if (lib.Export == nullptr)
            return {};
        // Called under the lock so FreeLanguageLibrary cannot unload the code during the call.
        lib.Export(Number, buffer.data(), kl4str::LLStrCapacity);
    }
    // Terminated by us, whatever the library wrote.
    constexpr std::size_t maxLength = kl4str::LLStrCapacity - 1;
    // strnlen then stops at the first zero within 1024 bytes; a library that fills the buffer
    // without a terminator still yields 1024 characters.
    buffer[maxLength] = '\0';
    return platform::cp1252ToUtf8(
        std::string_view(buffer.data(), strnlen(buffer.data(), maxLength)));
}

std::string LLFormat(int32_t Number, std::initializer_list<FormatArg> Args) {
    return FormatText(LLStr(Number), Args);
}

} // namespace show
