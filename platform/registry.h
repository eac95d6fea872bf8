#pragma once
// Our stand-in for the registry: hierarchical keys under predefined root
// keys, values of three kinds (32-bit integer, binary, string) kept with
// their kind. Each root key lives in one file under configDir()/registry,
// rewritten atomically on every change (or once at the end of a Batch), so a
// kill during a write leaves the old or the new store, never a broken one.
//
// Key and value names compare without regard to case, as on the platform the
// stored key names come from; "Software\Velmark\Kaleon\5.0\" works as written
// (leading, trailing and doubled backslashes are ignored).

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

using RootKey = uint32_t;
inline constexpr RootKey HKEY_CLASSES_ROOT = 0x80000000u;
inline constexpr RootKey HKEY_CURRENT_USER = 0x80000001u;
inline constexpr RootKey HKEY_LOCAL_MACHINE = 0x80000002u;
inline constexpr RootKey HKEY_USERS = 0x80000003u;
inline constexpr RootKey HKEY_PERFORMANCE_DATA = 0x80000004u;
inline constexpr RootKey HKEY_CURRENT_CONFIG = 0x80000005u;
inline constexpr RootKey HKEY_DYN_DATA = 0x80000006u;

/// Maps any value outside the predefined handles to HKEY_CURRENT_USER.
RootKey normalizeRootKey(RootKey root);

enum class RegValueKind { Integer, Binary, String };

struct RegValue {
    RegValueKind kind = RegValueKind::Integer;
    int32_t integer = 0;
    std::vector<uint8_t> binary;
    std::string text;

    static RegValue fromInteger(int32_t v) { return {RegValueKind::Integer, v, {}, {}}; }
    static RegValue fromBinary(std::vector<uint8_t> v) {
        return {RegValueKind::Binary, 0, std::move(v), {}};
    }
    static RegValue fromString(std::string v) { return {RegValueKind::String, 0, {}, std::move(v)}; }
    bool operator==(const RegValue&) const = default;
};

/// The platform's registry error: raised for a value read in the wrong kind
/// ("Invalid data type for 'Name'") and for a store that cannot be written.
class ERegistryException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// The process-wide store. Thread-safe; every call locks briefly.
class Registry {
public:
    static Registry& instance();

    /// Drops what is cached so the next call reads the files again (tests
    /// point KALEON_HOME elsewhere and call this).
    void reset();

    bool keyExists(RootKey root, std::string_view key);
    /// Creates the key and its parents; true when it exists afterwards.
    bool createKey(RootKey root, std::string_view key);
    bool deleteKey(RootKey root, std::string_view key);
    std::optional<RegValue> readValue(RootKey root, std::string_view key, std::string_view name);
    /// Creates the key when missing. Throws ERegistryException when the store cannot be written.
    void writeValue(RootKey root, std::string_view key, std::string_view name, const RegValue& value);
    bool deleteValue(RootKey root, std::string_view key, std::string_view name);
    std::vector<std::string> valueNames(RootKey root, std::string_view key);
    std::vector<std::string> subKeyNames(RootKey root, std::string_view key);

    /// Holds back the file writes of many changes until the outermost Batch ends.
    class Batch {
    public:
        Batch();
        ~Batch() noexcept(false);
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;
    };

    /// The file that holds a root key.
    static std::filesystem::path storeFile(RootKey root);

    struct Store;

private:
    Registry() = default;
    Store& store(RootKey root);
    void changed(Store& store);
    void flushAll();

    std::recursive_mutex m_mutex;
    std::vector<std::unique_ptr<Store>> m_stores;
    int m_batchDepth = 0;
};

/// A key opened for reading and writing typed values, in the manner of the
/// class library's registry object the show program was written against.
class RegistryKey {
public:
    explicit RegistryKey(RootKey root = HKEY_CURRENT_USER) : m_root(normalizeRootKey(root)) {}

    /// Opens a key; with canCreate a missing key is created. False when it cannot be opened.
    bool openKey(std::string_view key, bool canCreate);
    void closeKey() { m_key.clear(); m_open = false; }
    bool valueExists(std::string_view name) const;

    int32_t readInteger(std::string_view name) const;
    bool readBool(std::string_view name) const { return readInteger(name) != 0; }
    std::string readString(std::string_view name) const;
    std::vector<uint8_t> readBinaryData(std::string_view name) const;
    double readFloat(std::string_view name) const;

    void writeInteger(std::string_view name, int32_t value);
    void writeBool(std::string_view name, bool value) { writeInteger(name, value ? 1 : 0); }
    void writeString(std::string_view name, std::string_view value);
    void writeBinaryData(std::string_view name, const std::vector<uint8_t>& value);
    void writeFloat(std::string_view name, double value);

private:
    RegValue require(std::string_view name, RegValueKind kind) const;

    RootKey m_root;
    std::string m_key;
    bool m_open = false;
};

} // namespace platform
