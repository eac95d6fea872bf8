/*
 * Loads libkodra.so with dlopen and resolves each mp3_ export into the matching function pointer
 * of a KodraLibrary, once per process through a function-local static. Failures become gtest
 * failures instead of crashes. A library that cannot be loaded leaves every pointer null. A
 * missing export leaves only that pointer null. KodraTest::SetUp then asserts on those pointers
 * before any test body runs.
 */
#include "codec/tests/kodra_library.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

namespace kodra::testing {
namespace {

// dlsym yields null for a name the library does not define, so the target stays null and the
// failure message names the export.
template <typename Function> void bind(void* module, const char* name, Function* target) {
    *target = reinterpret_cast<Function>(dlsym(module, name));
    if (!*target) {
        ADD_FAILURE() << "libkodra.so lacks the export " << name;
    }
}

KodraLibrary load() {
    KodraLibrary library;
    // RTLD_NOW resolves all of the library's undefined symbols at load time, so a missing
    // dependency fails here rather than at the first call. RTLD_LOCAL keeps its symbols out of the
    // global lookup scope.
    library.module = dlopen("libkodra.so", RTLD_NOW | RTLD_LOCAL);
    if (!library.module) {
        ADD_FAILURE() << "cannot load libkodra.so: " << dlerror();
        return library;
    }
    void* m = library.module;
    bind(m, "mp3_EncOpen", &library.EncOpen);
    bind(m, "mp3_EncEncode", &library.EncEncode);
    bind(m, "mp3_EncGetSupportedFormatList", &library.EncGetSupportedFormatList);
    bind(m, "mp3_EncSetOutputFormat", &library.EncSetOutputFormat);
    bind(m, "mp3_EncGetCurrentConfiguration", &library.EncGetCurrentConfiguration);
    bind(m, "mp3_EncSetConfiguration", &library.EncSetConfiguration);
    bind(m, "mp3_EncClose", &library.EncClose);
    bind(m, "mp3_DecOpen", &library.DecOpen);
    bind(m, "mp3_DecOpenEx", &library.DecOpenEx);
    bind(m, "mp3_DecClose", &library.DecClose);
    bind(m, "mp3_DecReset", &library.DecReset);
    bind(m, "mp3_DecDecode", &library.DecDecode);
    bind(m, "mp3_DecFill", &library.DecFill);
    bind(m, "mp3_DecGetInputFree", &library.DecGetInputFree);
    bind(m, "mp3_DecGetInputLeft", &library.DecGetInputLeft);
    bind(m, "mp3_DecSetInputEof", &library.DecSetInputEof);
    bind(m, "mp3_DecIsEof", &library.DecIsEof);
    bind(m, "mp3_DecGetErrorText", &library.DecGetErrorText);
    return library;
}

} // namespace

const KodraLibrary& kodra() {
    // The static is initialised on the first call only, so a failed load is not retried by later
    // tests.
    static const KodraLibrary library = load();
    return library;
}

const char* libraryFile() {
    // dlopen above is given the bare file name and so relies on the loader's search path, while nm
    // and readelf need this built path.
    return KODRA_LIBRARY_FILE;
}

} // namespace kodra::testing
