#pragma once
// One interface over the two places the show program keeps options and
// window placements: registry keys (one subkey per section below a base key,
// under HKEY_CURRENT_USER) and sections of an ini file.

#include "platform/ini_file.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace show {

class OptionStore {
public:
    virtual ~OptionStore() = default;
    // A missing key or value gives the default.
    virtual int32_t readInteger(std::string_view section, std::string_view key, int32_t def) = 0;
    /// Nonzero is true.
    virtual bool readBool(std::string_view section, std::string_view key, bool def) = 0;
    virtual std::string readString(std::string_view section, std::string_view key, std::string_view def) = 0;
    virtual void writeInteger(std::string_view section, std::string_view key, int32_t value) = 0;
    /// Written as the integer (registry) or text (ini file) 1 or 0.
    virtual void writeBool(std::string_view section, std::string_view key, bool value) = 0;
    virtual void writeString(std::string_view section, std::string_view key, std::string_view value) = 0;
};

/// Sections are subkeys of baseKey (which ends with a backslash, or is
/// empty so that the section is the whole key). Values go through the typed
/// registry routines: a stored value of another kind raises
/// platform::ERegistryException.
class RegistryOptionStore final : public OptionStore {
public:
    explicit RegistryOptionStore(std::string baseKey = {}) : m_baseKey(std::move(baseKey)) {}
    int32_t readInteger(std::string_view section, std::string_view key, int32_t def) override;
    bool readBool(std::string_view section, std::string_view key, bool def) override;
    std::string readString(std::string_view section, std::string_view key, std::string_view def) override;
    void writeInteger(std::string_view section, std::string_view key, int32_t value) override;
    void writeBool(std::string_view section, std::string_view key, bool value) override;
    void writeString(std::string_view section, std::string_view key, std::string_view value) override;

private:
    std::string keyOf(std::string_view section) const { return m_baseKey + std::string(section); }
    std::string m_baseKey;
};

/// Sections of an ini file; writes stay in memory until the file's updateFile().
class IniOptionStore final : public OptionStore {
public:
    explicit IniOptionStore(platform::IniFile& ini) : m_ini(ini) {}
    int32_t readInteger(std::string_view section, std::string_view key, int32_t def) override {
        return m_ini.readInteger(section, key, def);
    }
    bool readBool(std::string_view section, std::string_view key, bool def) override {
        return m_ini.readBool(section, key, def);
    }
    std::string readString(std::string_view section, std::string_view key, std::string_view def) override {
        return m_ini.readString(section, key, def);
    }
    void writeInteger(std::string_view section, std::string_view key, int32_t value) override {
        m_ini.writeInteger(section, key, value);
    }
    void writeBool(std::string_view section, std::string_view key, bool value) override {
        m_ini.writeBool(section, key, value);
    }
    void writeString(std::string_view section, std::string_view key, std::string_view value) override {
        m_ini.writeString(section, key, value);
    }

private:
    platform::IniFile& m_ini;
};

} // namespace show
