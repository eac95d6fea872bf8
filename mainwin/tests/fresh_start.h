#pragma once
// A test's start as the program's first on a new machine: a home of its
// own (registry, settings files), the settings of a new installation and
// the language texts.

#include "show/language_texts.h"
#include "show/settings.h"

#include "platform/testing/test_home.h"

#include <filesystem>

namespace mainwin::testing {

/// Returns the new home.
inline std::filesystem::path freshStart() {
    std::filesystem::path Home = platform::testsupport::useFreshHome();
    show::Settings = show::TSettings{};
    show::LoadLanguageLibrary(std::filesystem::path(KL4STR_LIBRARY_FILE));
    return Home;
}

} // namespace mainwin::testing
