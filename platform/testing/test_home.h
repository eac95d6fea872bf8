#pragma once
#include <filesystem>

namespace platform::testsupport {

/// Points KALEON_HOME at a new empty folder and resets the registry cache.
/// Returns the folder.
std::filesystem::path useFreshHome();

/// The source tree (for test data), from KALEON_SOURCE_DIR.
std::filesystem::path sourceDir();

} // namespace platform::testsupport
