#include "platform/testing/test_home.h"

#include "platform/registry.h"

#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

namespace platform::testsupport {
namespace {

// Every test process makes one or more homes; a full test run makes
// thousands, so they go again when the process ends (KALEON_KEEP_TEST_HOME
// keeps them for a look after a failure).
std::mutex homesLock;
std::vector<std::filesystem::path>* homes = nullptr;

void removeHomes() {
    std::lock_guard lock(homesLock);
    if (!homes)
        return;
    const char* keep = std::getenv("KALEON_KEEP_TEST_HOME");
    if (!keep || !*keep)
        for (const auto& home : *homes) {
            std::error_code ignored;
            std::filesystem::remove_all(home, ignored);
        }
}

void rememberHome(const std::filesystem::path& Home) {
    std::lock_guard lock(homesLock);
    if (!homes) {
        homes = new std::vector<std::filesystem::path>;
        std::atexit(removeHomes);
    }
    homes->push_back(Home);
}

} // namespace

std::filesystem::path useFreshHome() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kaleon-test-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    rememberHome(pattern);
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
