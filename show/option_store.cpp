/*
 * Maps each call to a registry key under HKEY_CURRENT_USER built by keyOf as the base key followed
 * by the section name, then hands that key, the value name and the default or new value to the
 * engine's typed registry routines. Reads go to the registry on every call; nothing is cached
 * here. Writes wrap the value in a RegVariant of the matching kind.
 */
#include "show/option_store.h"

#include "engine/reg_value.h"

namespace show {

using engine::RegVariant;
using platform::HKEY_CURRENT_USER;

int32_t RegistryOptionStore::readInteger(std::string_view section, std::string_view key, int32_t def) {
    return engine::regReadInteger(HKEY_CURRENT_USER, keyOf(section), key, def);
}

bool RegistryOptionStore::readBool(std::string_view section, std::string_view key, bool def) {
    return engine::regReadBool(HKEY_CURRENT_USER, keyOf(section), key, def);
}

std::string RegistryOptionStore::readString(std::string_view section, std::string_view key,
                                            std::string_view def) {
    return engine::regReadString(HKEY_CURRENT_USER, keyOf(section), key, def);
}

void RegistryOptionStore::writeInteger(std::string_view section, std::string_view key, int32_t value) {
    engine::RegWriteValue(HKEY_CURRENT_USER, keyOf(section), key, RegVariant::fromInteger(value));
}

void RegistryOptionStore::writeBool(std::string_view section, std::string_view key, bool value) {
    engine::RegWriteValue(HKEY_CURRENT_USER, keyOf(section), key, RegVariant::fromBool(value));
}

void RegistryOptionStore::writeString(std::string_view section, std::string_view key,
                                      std::string_view value) {
    // fromString takes an owned string, so the view is copied into one.
    engine::RegWriteValue(HKEY_CURRENT_USER, keyOf(section), key, RegVariant::fromString(std::string(value)));
}

} // namespace show
