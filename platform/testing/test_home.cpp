#include "platform/testing/test_home.h"

#include "platform/registry.h"

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace platform::testsupport {

std::filesystem::path useFreshHome() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kaleon-test-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    ::setenv("KALEON_HOME", pattern.c_str(), 1);
    Registry::instance().reset();
    return pattern;
}

std::filesystem::path sourceDir() {
    const char* dir = std::getenv("KALEON_SOURCE_DIR");
    if (dir && *dir)
        return dir;
#ifdef KALEON_SOURCE_DIR_DEFAULT
    return KALEON_SOURCE_DIR_DEFAULT;
#else
    return std::filesystem::current_path();
#endif
}

} // namespace platform::testsupport
