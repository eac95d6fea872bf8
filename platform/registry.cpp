/*
 * Keeps each root key's keys and values in memory, one Store per root, loaded from its file on
 * first use and reloaded when the file's inode, size or modification time moves while nothing is
 * pending. Keys are held flat in a map by lower-case full path, each with its values by lower-case
 * name, the written spelling kept beside them for listing and saving. Every Registry call takes
 * the recursive mutex, fetches the store, edits it and calls changed, which rewrites the whole
 * file unless a Batch is open. RegistryKey remembers only a root and a key path and goes through
 * Registry::instance for each read or write.
 */
#include "platform/registry.h"

#include "platform/ini_file.h"
#include "platform/paths.h"

#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <sys/stat.h>

namespace platform {
namespace fs = std::filesystem;

namespace {

// Folds ASCII A to Z only and keeps the length, which subKeyNames relies on when it cuts a written
// name at a lower-case prefix's length.
std::string lower(std::string_view text) {
    std::string result(text);
    for (char& c : result)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + 32);
    return result;
}

/// Splits "a\\b\\\\c\\" into its non-empty parts.
std::vector<std::string> keyParts(std::string_view key) {
    std::vector<std::string> parts;
    std::string part;
    for (char c : key) {
        // Forward slashes separate too, and empty parts are dropped, so "\Soft//Ware\" gives
        // "Soft" and "Ware".
        if (c == '\\' || c == '/') {
            if (!part.empty())
                parts.push_back(std::move(part));
            part.clear();
        } else {
            part += c;
        }
    }
    if (!part.empty())
        parts.push_back(std::move(part));
    return parts;
}

// Count 0 gives "", the root key's path, which lets create walk every ancestor from the root down.
std::string joinParts(const std::vector<std::string>& parts, size_t count) {
    std::string key;
    for (size_t i = 0; i < count; ++i) {
        if (i)
            key += '\\';
        key += parts[i];
    }
    return key;
}

// Gives the store file's name and its header line; any unlisted value falls to HKEY_CURRENT_USER,
// as normalizeRootKey does.
const char* rootName(RootKey root) {
    switch (root) {
    case HKEY_CLASSES_ROOT: return "HKEY_CLASSES_ROOT";
    case HKEY_LOCAL_MACHINE: return "HKEY_LOCAL_MACHINE";
    case HKEY_USERS: return "HKEY_USERS";
    case HKEY_PERFORMANCE_DATA: return "HKEY_PERFORMANCE_DATA";
    case HKEY_CURRENT_CONFIG: return "HKEY_CURRENT_CONFIG";
    case HKEY_DYN_DATA: return "HKEY_DYN_DATA";
    default: return "HKEY_CURRENT_USER";
    }
}

// A quote or backslash gets a backslash and a control character becomes \x with two upper-case hex
// digits, so a newline (0x0A) is written \x0A and no text can break a line of the file.
std::string escape(std::string_view text) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out = "\"";
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += ch;
        } else if (c < 0x20 || c == 0x7F) {
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += ch;
        }
    }
    return out + "\"";
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

/// Reads a quoted text at pos; false when malformed.
bool unescape(std::string_view line, size_t& pos, std::string& out) {
    if (pos >= line.size() || line[pos] != '"')
        return false;
    ++pos;
    out.clear();
    while (pos < line.size()) {
        char c = line[pos++];
        if (c == '"')
            return true;
        if (c != '\\') {
            out += c;
            continue;
        }
        if (pos >= line.size())
            return false;
        c = line[pos++];
        // \x needs two hex digits; any other escaped character stands for itself, the reverse of
        // escape.
        if (c == 'x') {
            if (pos + 2 > line.size() || hexDigit(line[pos]) < 0 || hexDigit(line[pos + 1]) < 0)
                return false;
            out += static_cast<char>(hexDigit(line[pos]) * 16 + hexDigit(line[pos + 1]));
            pos += 2;
        } else {
            out += c;
        }
    }
    // Running off the line before the closing quote counts as malformed.
    return false;
}

} // namespace

// The predefined handles are consecutive, so one range test covers all of them.
RootKey normalizeRootKey(RootKey root) {
    return root >= HKEY_CLASSES_ROOT && root <= HKEY_DYN_DATA ? root : HKEY_CURRENT_USER;
}

// One root key's contents and file; dirty marks changes not yet written, seen holds the file's
// stat as last read or written.
struct Registry::Store {
    struct NamedValue {
        std::string name;
        RegValue value;
    };
    struct Key {
        std::string name; // as first written
        std::map<std::string, NamedValue> values; // by lower-case name
    };

    RootKey root = HKEY_CURRENT_USER;
    fs::path file;
    bool loaded = false;
    bool dirty = false;
    struct stat seen {};
    std::map<std::string, Key> keys; // by lower-case full path

    void load();
    void reloadIfChanged();
    void save();
    Key* find(std::string_view key) {
        // The path is normalized and lowered first, so "\Software\X\" and "software/x" both find
        // the key stored as "software\x".
        auto it = keys.find(lower(joinParts(keyParts(key), keyParts(key).size())));
        return it == keys.end() ? nullptr : &it->second;
    }
    Key& create(std::string_view key) {
        const std::vector<std::string> parts = keyParts(key);
        Key* result = nullptr;
        // Runs to the part count inclusive so the root and every ancestor exist: "A\B" ensures "",
        // "a" and "a\b" and returns the last; only new entries set dirty and take this spelling.
        for (size_t n = 0; n <= parts.size(); ++n) {
            const std::string path = joinParts(parts, n);
            auto [it, inserted] = keys.try_emplace(lower(path));
            if (inserted) {
                it->second.name = path;
                dirty = true;
            }
            result = &it->second;
        }
        return *result;
    }
};

void Registry::Store::load() {
    keys.clear();
    // The root key always exists, so an empty path is found even in an empty or missing file.
    keys[""].name = "";
    loaded = true;
    // No file yet: seen is zeroed so reloadIfChanged notices when one appears.
    if (::stat(file.c_str(), &seen) != 0) {
        seen = {};
        return;
    }
    std::ifstream in(file, std::ios::binary);
    std::string line;
    Key* current = nullptr;
    // Lines that do not parse are skipped: the store is ours and written
    // atomically, so this only meets files edited by hand.
    while (std::getline(in, line)) {
        // A line is a tag, a space and a quoted name; a key line chooses the key that the value
        // lines after it belong to.
        size_t pos = line.find(' ');
        if (pos == std::string::npos)
            continue;
        const std::string tag = line.substr(0, pos);
        ++pos;
        std::string name;
        if (!unescape(line, pos, name))
            continue;
        if (tag == "key") {
            current = &create(name);
            continue;
        }
        // Value lines before any key line, or with no space after the name, are skipped.
        if (!current || pos >= line.size() || line[pos] != ' ')
            continue;
        ++pos;
        RegValue value;
        if (tag == "dword") {
            try {
                // stol throws on a non-number, which skips the line; the result is cut to 32 bits.
                value = RegValue::fromInteger(static_cast<int32_t>(std::stol(line.substr(pos))));
            } catch (...) {
                continue;
            }
        } else if (tag == "binary") {
            std::vector<uint8_t> bytes;
            bool ok = true;
            // Two hex digits per byte; a dangling digit or a non-hex character drops the whole
            // value.
            for (size_t i = pos; i + 1 < line.size() + 1 && i < line.size(); i += 2) {
                if (i + 1 >= line.size() || hexDigit(line[i]) < 0 || hexDigit(line[i + 1]) < 0) {
                    ok = false;
                    break;
                }
                bytes.push_back(static_cast<uint8_t>(hexDigit(line[i]) * 16 + hexDigit(line[i + 1])));
            }
            if (!ok)
                continue;
            value = RegValue::fromBinary(std::move(bytes));
        } else if (tag == "string") {
            std::string text;
            if (!unescape(line, pos, text))
                continue;
            value = RegValue::fromString(std::move(text));
        } else {
            continue;
        }
        // A later line for the same name, compared without case, replaces the earlier one.
        current->values[lower(name)] = NamedValue{name, std::move(value)};
    }
    // create marked the store dirty while loading, but what came from the file is no change to
    // write.
    dirty = false;
}

void Registry::Store::reloadIfChanged() {
    if (!loaded) {
        load();
        return;
    }
    // While changes are pending the file is not reread, so they are not lost.
    if (dirty)
        return;
    struct stat now {};
    const bool exists = ::stat(file.c_str(), &now) == 0;
    if (!exists)
        now = {};
    // A file removed since stats as all zero and differs from a seen file, so the store reloads
    // empty.
    if (now.st_ino != seen.st_ino || now.st_size != seen.st_size ||
        now.st_mtim.tv_sec != seen.st_mtim.tv_sec || now.st_mtim.tv_nsec != seen.st_mtim.tv_nsec)
        load();
}

void Registry::Store::save() {
    std::ostringstream out;
    // The whole store is rendered in memory first: a header naming the root, then keys in
    // lower-case path order, so each parent precedes its children.
    out << "KaleonRegistry 1 " << rootName(root) << "\n";
    for (const auto& [path, key] : keys) {
        // The root key is written only when it holds values; other keys are written even when
        // empty, so empty keys survive a reload.
        if (path.empty() && key.values.empty())
            continue;
        out << "key " << escape(key.name) << "\n";
        for (const auto& [lowerName, named] : key.values) {
            const RegValue& v = named.value;
            switch (v.kind) {
            case RegValueKind::Integer:
                out << "dword " << escape(named.name) << ' ' << v.integer << "\n";
                break;
            case RegValueKind::Binary: {
                static const char hex[] = "0123456789abcdef";
                out << "binary " << escape(named.name) << ' ';
                for (uint8_t b : v.binary)
                    out << hex[b >> 4] << hex[b & 15];
                out << "\n";
                break;
            }
            case RegValueKind::String:
                out << "string " << escape(named.name) << ' ' << escape(v.text) << "\n";
                break;
            }
        }
    }
    std::error_code ec;
    // A folder that cannot be made is left for the write to report.
    fs::create_directories(file.parent_path(), ec);
    try {
        writeFileAtomically(file, out.str());
    } catch (const std::exception& error) {
        // dirty stays set, so the next change or flush tries the write again.
        throw ERegistryException(error.what());
    }
    ::stat(file.c_str(), &seen);
    // seen now matches the file just written, so this process's own write does not trigger a
    // reload.
    dirty = false;
}

Registry& Registry::instance() {
    static Registry registry;
    return registry;
}

fs::path Registry::storeFile(RootKey root) {
    return configDir() / "registry" / (std::string(rootName(normalizeRootKey(root))) + ".reg");
}

void Registry::reset() {
    std::lock_guard lock(m_mutex);
    m_stores.clear();
}

// Stores are found by normalized root; a known one is reloaded if its file changed, a new one is
// loaded at once and kept until reset.
Registry::Store& Registry::store(RootKey root) {
    root = normalizeRootKey(root);
    for (auto& s : m_stores) {
        if (s->root == root) {
            s->reloadIfChanged();
            return *s;
        }
    }
    auto s = std::make_unique<Store>();
    s->root = root;
    s->file = storeFile(root);
    s->load();
    m_stores.push_back(std::move(s));
    return *m_stores.back();
}

// Inside a Batch the store only stays dirty, and flushAll writes it when the outermost Batch ends.
void Registry::changed(Store& s) {
    s.dirty = true;
    if (m_batchDepth == 0)
        s.save();
}

void Registry::flushAll() {
    for (auto& s : m_stores)
        if (s->dirty)
            s->save();
}

Registry::Batch::Batch() {
    Registry& r = instance();
    r.m_mutex.lock();
    ++r.m_batchDepth;
    r.m_mutex.unlock();
}

Registry::Batch::~Batch() noexcept(false) {
    Registry& r = instance();
    std::lock_guard lock(r.m_mutex);
    // Only the outermost Batch flushes, and not while an exception unwinds; noexcept(false) lets a
    // save's ERegistryException leave the destructor.
    if (--r.m_batchDepth == 0 && std::uncaught_exceptions() == 0)
        r.flushAll();
}

bool Registry::keyExists(RootKey root, std::string_view key) {
    std::lock_guard lock(m_mutex);
    return store(root).find(key) != nullptr;
}

bool Registry::createKey(RootKey root, std::string_view key) {
    std::lock_guard lock(m_mutex);
    Store& s = store(root);
    // An existing key is no change, so nothing is written.
    if (s.find(key))
        return true;
    s.create(key);
    changed(s);
    return true;
}

bool Registry::deleteKey(RootKey root, std::string_view key) {
    std::lock_guard lock(m_mutex);
    Store& s = store(root);
    const std::string path = lower(joinParts(keyParts(key), keyParts(key).size()));
    // The root key cannot be deleted; a missing key reports false with nothing written.
    if (path.empty() || !s.keys.count(path))
        return false;
    // The backslash keeps "ab" when "a" is deleted, while "a\b" and everything deeper goes with
    // it.
    const std::string prefix = path + "\\";
    for (auto it = s.keys.begin(); it != s.keys.end();) {
        if (it->first == path || it->first.starts_with(prefix))
            it = s.keys.erase(it);
        else
            ++it;
    }
    changed(s);
    return true;
}

std::optional<RegValue> Registry::readValue(RootKey root, std::string_view key,
                                            std::string_view name) {
    std::lock_guard lock(m_mutex);
    Store::Key* k = store(root).find(key);
    if (!k)
        return std::nullopt;
    auto it = k->values.find(lower(name));
    if (it == k->values.end())
        return std::nullopt;
    return it->second.value;
}

void Registry::writeValue(RootKey root, std::string_view key, std::string_view name,
                          const RegValue& value) {
    std::lock_guard lock(m_mutex);
    Store& s = store(root);
    Store::Key& k = s.create(key);
    auto it = k.values.find(lower(name));
    // Writing an equal value costs no file write only while nothing is pending; otherwise changed
    // runs, and outside a Batch the file is written again.
    if (it != k.values.end() && it->second.value == value && !s.dirty)
        return;
    if (it != k.values.end())
        it->second.value = value;
    else
        k.values[lower(name)] = Store::NamedValue{std::string(name), value};
    changed(s);
}

bool Registry::deleteValue(RootKey root, std::string_view key, std::string_view name) {
    std::lock_guard lock(m_mutex);
    Store& s = store(root);
    Store::Key* k = s.find(key);
    if (!k || k->values.erase(lower(name)) == 0)
        return false;
    changed(s);
    return true;
}

std::vector<std::string> Registry::valueNames(RootKey root, std::string_view key) {
    std::lock_guard lock(m_mutex);
    std::vector<std::string> names;
    if (Store::Key* k = store(root).find(key))
        for (const auto& [lowerName, named] : k->values)
            names.push_back(named.name);
    return names;
}

std::vector<std::string> Registry::subKeyNames(RootKey root, std::string_view key) {
    std::lock_guard lock(m_mutex);
    Store& s = store(root);
    const std::string path = lower(joinParts(keyParts(key), keyParts(key).size()));
    // For the root the prefix is empty so every key is considered; elsewhere the backslash keeps a
    // sibling like "ab" out of "a".
    const std::string prefix = path.empty() ? "" : path + "\\";
    std::vector<std::string> names;
    for (const auto& [p, k] : s.keys) {
        if (p.empty() || !p.starts_with(prefix) || p == path)
            continue;
        // Cut from the written name, the same length as the lower-case one; only a rest without a
        // backslash is a direct child, so under "A" the keys "a\b" and "a\b\c" give only "b".
        const std::string rest = k.name.substr(prefix.size());
        if (rest.find('\\') == std::string::npos)
            names.push_back(rest);
    }
    return names;
}

bool RegistryKey::openKey(std::string_view key, bool canCreate) {
    Registry& r = Registry::instance();
    // The existence test and the creation are two separately locked calls; m_key keeps the path as
    // given and each later call normalizes it again.
    if (!r.keyExists(m_root, key)) {
        if (!canCreate)
            return false;
        r.createKey(m_root, key);
    }
    m_key = std::string(key);
    m_open = true;
    return true;
}

bool RegistryKey::valueExists(std::string_view name) const {
    return m_open && Registry::instance().readValue(m_root, m_key, name).has_value();
}

RegValue RegistryKey::require(std::string_view name, RegValueKind kind) const {
    std::optional<RegValue> value;
    if (m_open)
        value = Registry::instance().readValue(m_root, m_key, name);
    // A missing value reads as a value of the wrong type, as the class
    // library did; callers check valueExists first when a default applies.
    if (!value || value->kind != kind)
        throw ERegistryException("Invalid data type for '" + std::string(name) + "'");
    return *value;
}

int32_t RegistryKey::readInteger(std::string_view name) const {
    return require(name, RegValueKind::Integer).integer;
}

std::string RegistryKey::readString(std::string_view name) const {
    return require(name, RegValueKind::String).text;
}

std::vector<uint8_t> RegistryKey::readBinaryData(std::string_view name) const {
    return require(name, RegValueKind::Binary).binary;
}

// The double's bytes in this machine's order, stored as binary by writeFloat; any length other
// than sizeof(double) counts as the wrong type.
double RegistryKey::readFloat(std::string_view name) const {
    std::vector<uint8_t> bytes = readBinaryData(name);
    if (bytes.size() != sizeof(double))
        throw ERegistryException("Invalid data type for '" + std::string(name) + "'");
    double value;
    std::memcpy(&value, bytes.data(), sizeof value);
    return value;
}

void RegistryKey::writeInteger(std::string_view name, int32_t value) {
    Registry::instance().writeValue(m_root, m_key, name, RegValue::fromInteger(value));
}

void RegistryKey::writeString(std::string_view name, std::string_view value) {
    Registry::instance().writeValue(m_root, m_key, name, RegValue::fromString(std::string(value)));
}

void RegistryKey::writeBinaryData(std::string_view name, const std::vector<uint8_t>& value) {
    Registry::instance().writeValue(m_root, m_key, name, RegValue::fromBinary(value));
}

void RegistryKey::writeFloat(std::string_view name, double value) {
    std::vector<uint8_t> bytes(sizeof value);
    std::memcpy(bytes.data(), &value, sizeof value);
    writeBinaryData(name, bytes);
}

} // namespace platform
