// The registry store's file of the current user, as another process or a
// hand edit may leave it: loaded, walked key by key and saved again.
#include "fuzz/fuzz_support.h"
#include "platform/registry.h"

namespace {

void walk(platform::Registry& registry, const std::string& key, int depth) {
    for (const std::string& name : registry.valueNames(platform::HKEY_CURRENT_USER, key))
        registry.readValue(platform::HKEY_CURRENT_USER, key, name);
    if (depth > 8)
        return;
    for (const std::string& sub : registry.subKeyNames(platform::HKEY_CURRENT_USER, key))
        walk(registry, key.empty() ? sub : key + "\\" + sub, depth + 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    fuzzsupport::workDir();
    const auto file = platform::Registry::storeFile(platform::HKEY_CURRENT_USER);
    std::filesystem::create_directories(file.parent_path());
    fuzzsupport::writeFile(file, {data, size});
    platform::Registry& registry = platform::Registry::instance();
    registry.reset();
    walk(registry, "", 0);
    // A change saves the store: what was read is written back in our form.
    if (data[0] & 1) {
        platform::RegistryKey key(platform::HKEY_CURRENT_USER);
        if (key.openKey("Software\\Fuzz", true))
            key.writeInteger("Count", 1);
    }
    return 0;
}
