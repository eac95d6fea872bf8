#pragma once
// Ini files with the profile semantics the stored .cfg, Screen.ini,
// sonpress.ini and region files rely on: sections and keys compare without
// regard to case, the first match wins, values come back as stored (trimmed
// of surrounding blanks, backslashes and quotes kept), and unknown lines and
// sections survive a rewrite. Texts are bytes (Windows-1252 in stored files).
//
// Writes go to memory and reach the disk atomically (temporary file and
// rename) on updateFile() or destruction, so a crash leaves the old or the new
// file, never a broken one.

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class IniFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class IniFile {
public:
    /// Reads the file when it exists; a missing file is an empty one. A
    /// UTF-8 byte order mark is dropped and a text in UTF-16 with its mark
    /// read as UTF-8 (see unicode()); CR LF and LF line ends both read. A file
    /// that is there but holds no text this reads (or cannot be opened) is
    /// an empty one too, with readError() saying why.
    explicit IniFile(std::filesystem::path fileName);
    /// Writes pending changes; errors are swallowed here (call updateFile() to see them).
    ~IniFile();
    IniFile(const IniFile&) = delete;
    IniFile& operator=(const IniFile&) = delete;

    const std::filesystem::path& fileName() const { return m_fileName; }
    /// Why the file that is there could not be read (no file name in it);
    /// empty when it was read or is missing.
    const std::string& readError() const { return m_readError; }
    /// The file's text came with a byte order mark: its values are UTF-8.
    bool unicode() const { return m_unicode; }

    std::string readString(std::string_view section, std::string_view key,
                           std::string_view defaultValue) const;
    /// Whole-text decimal, or hexadecimal with "$" or "0x"; anything else gives the default.
    int32_t readInteger(std::string_view section, std::string_view key, int32_t defaultValue) const;
    /// Nonzero is true.
    bool readBool(std::string_view section, std::string_view key, bool defaultValue) const;

    void writeString(std::string_view section, std::string_view key, std::string_view value);
    void writeInteger(std::string_view section, std::string_view key, int32_t value);
    /// Writes "1" or "0".
    void writeBool(std::string_view section, std::string_view key, bool value);

    bool sectionExists(std::string_view section) const;
    bool valueExists(std::string_view section, std::string_view key) const;
    /// Key names of a section in file order.
    std::vector<std::string> readSection(std::string_view section) const;
    /// Section names in file order.
    std::vector<std::string> readSections() const;
    /// "key=value" lines of a section in file order.
    std::vector<std::string> readSectionValues(std::string_view section) const;
    void eraseSection(std::string_view section);
    void deleteKey(std::string_view section, std::string_view key);

    /// Writes the file when anything changed; throws IniFileError on failure.
    void updateFile();

    /// Parses a whole text as Delphi's StrToIntDef does; false when it is not an integer.
    static bool parseInteger(std::string_view text, int32_t& value);

private:
    struct Entry {
        std::string key;   // empty for lines that are not key=value (kept verbatim)
        std::string value; // or the verbatim line
    };
    struct Section {
        std::string name;
        std::vector<Entry> entries;
    };

    const Section* findSection(std::string_view name) const;
    Section* findSection(std::string_view name);
    const Entry* findEntry(const Section& section, std::string_view key) const;

    std::filesystem::path m_fileName;
    std::vector<std::string> m_preamble; // lines before the first section
    std::vector<Section> m_sections;
    bool m_dirty = false;
    std::string m_readError;
    bool m_unicode = false;
};

/// Writes bytes to a file atomically (platform/file_replacement.h): the
/// file is the old one or the whole new one. Throws platform::ReplaceError
/// (a std::runtime_error) naming the file and the cause.
void writeFileAtomically(const std::filesystem::path& fileName, std::string_view contents);

/// Case-insensitive ASCII comparison, as the profile and registry names use.
bool equalsNoCase(std::string_view a, std::string_view b);

} // namespace platform
