/*
 * Implements IniFile as an in-memory copy of the file. The constructor splits the decoded text
 * into preamble lines before the first header and sections whose entries are key=value pairs or
 * verbatim lines. Lookups compare names case-insensitively and take the first match, and each edit
 * sets a dirty flag. updateFile, called directly or by the destructor, rebuilds the whole text
 * with CR LF line ends and replaces the file atomically, but only when dirty. Verbatim lines are
 * written back unchanged, so comments and unknown lines survive.
 */
#include "platform/ini_file.h"

#include "platform/file_replacement.h"
#include "platform/text_encoding.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

namespace platform {
namespace fs = std::filesystem;

namespace {

// Only space, tab, CR and LF count as blanks; this is applied to keys, values, section names and
// integer texts.
std::string_view trim(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

} // namespace

// Only ASCII A to Z are folded, by adding 32; bytes from 128 up must match exactly.
bool equalsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z')
            x = static_cast<unsigned char>(x + 32);
        if (y >= 'A' && y <= 'Z')
            y = static_cast<unsigned char>(y + 32);
        if (x != y)
            return false;
    }
    return true;
}

void writeFileAtomically(const fs::path& fileName, std::string_view contents) {
    ReplaceFileContents(fileName, contents);
}

IniFile::IniFile(fs::path fileName) : m_fileName(std::move(fileName)) {
    std::error_code error;
    const fs::file_status status = fs::status(m_fileName, error);
    // With an error code, a path whose status cannot be read counts as not existing, just like a
    // missing file or an empty name: the object stays empty with no read error.
    if (!fs::exists(status))
        return; // a missing file (or none named) is an empty one
    if (!fs::is_regular_file(status)) {
        m_readError = "it is no file";
        return;
    }
    std::ifstream in(m_fileName, std::ios::binary);
    if (!in) {
        m_readError = std::strerror(errno);
        return;
    }
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) {
        m_readError = "it cannot be read";
        return;
    }
    // Editors on other systems save with a byte order mark (and CR LF):
    // the file reads as without.
    TDecodedText decoded;
    // DecodeTextFile fills m_readError itself on failure, and the object then stays empty.
    if (!DecodeTextFile(bytes, decoded, m_readError))
        return;
    m_unicode = decoded.Unicode;
    std::istringstream lines(decoded.Text);
    std::string line;
    Section* current = nullptr;
    while (std::getline(lines, line)) {
        // std::getline strips only the LF, so the CR of a CR LF line end is dropped here.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::string_view text = trim(line);
        // A header without a closing bracket takes the rest of the line as its name, so "[Main"
        // gives "Main". A duplicate section is kept as its own Section, and lookups find the first
        // one.
        if (!text.empty() && text.front() == '[') {
            const size_t close = text.find(']');
            std::string_view name = close == std::string_view::npos ? text.substr(1)
                                                                    : text.substr(1, close - 1);
            m_sections.push_back(Section{std::string(trim(name)), {}});
            current = &m_sections.back();
            continue;
        }
        const size_t equals = text.find('=');
        // A line starting with ';' is a comment even when it holds '='. Key and value are trimmed,
        // so "  Size = 12 " gives key "Size" and value "12".
        const bool isValue = equals != std::string_view::npos && !text.empty() && text.front() != ';';
        Entry entry;
        if (isValue) {
            entry.key = std::string(trim(text.substr(0, equals)));
            entry.value = std::string(trim(text.substr(equals + 1)));
            // A line such as "=x" has no key, so it is kept verbatim: it is written back as it was
            // and never found by a lookup.
            if (entry.key.empty())
                entry = Entry{{}, line};
        } else {
            entry.value = line;
        }
        if (current)
            current->entries.push_back(std::move(entry));
        else
            m_preamble.push_back(line);
    }
}

IniFile::~IniFile() {
    try {
        updateFile();
    } catch (...) {
        // A destructor cannot report; callers that must know call updateFile().
    }
}

const IniFile::Section* IniFile::findSection(std::string_view name) const {
    for (const Section& section : m_sections)
        if (equalsNoCase(section.name, name))
            return &section;
    return nullptr;
}

IniFile::Section* IniFile::findSection(std::string_view name) {
    return const_cast<Section*>(static_cast<const IniFile*>(this)->findSection(name));
}

const IniFile::Entry* IniFile::findEntry(const Section& section, std::string_view key) const {
    for (const Entry& entry : section.entries)
        if (!entry.key.empty() && equalsNoCase(entry.key, key))
            return &entry;
    return nullptr;
}

std::string IniFile::readString(std::string_view section, std::string_view key,
                                std::string_view defaultValue) const {
    if (const Section* s = findSection(section))
        if (const Entry* e = findEntry(*s, trim(key)))
            return e->value;
    return std::string(defaultValue);
}

bool IniFile::parseInteger(std::string_view text, int32_t& value) {
    text = trim(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    int base = 10;
    if (!text.empty() && text.front() == '$') {
        base = 16;
        text.remove_prefix(1);
    } else if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    if (text.empty())
        return false;
    int64_t result = 0;
    for (char c : text) {
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return false;
        // The check after each digit bounds the running value, so the 64-bit result cannot
        // overflow. Decimal may reach 2147483648 so that "-2147483648" gives INT32_MIN; an
        // unsigned "2147483648" is refused below.
        result = result * base + digit;
        // Hexadecimal texts may spell the full 32-bit pattern (like $FFFFFFFF).
        if (result > (base == 16 ? int64_t(0xFFFFFFFF) : int64_t(0x80000000)))
            return false;
    }
    // Hexadecimal above INT32_MAX is taken as a 32-bit pattern: $FFFFFFFF is 4294967295, and minus
    // 2^32 gives -1. A sign applies afterwards, so "-$FFFFFFFF" gives 1.
    if (base == 16 && result > INT32_MAX)
        result -= int64_t(1) << 32;
    if (negative)
        result = -result;
    if (result > INT32_MAX || result < INT32_MIN)
        return false;
    value = static_cast<int32_t>(result);
    return true;
}

int32_t IniFile::readInteger(std::string_view section, std::string_view key,
                             int32_t defaultValue) const {
    int32_t value = defaultValue;
    // value keeps the default unless the whole text parses, so a missing key and "abc" both give
    // defaultValue.
    if (!parseInteger(readString(section, key, ""), value))
        return defaultValue;
    return value;
}

bool IniFile::readBool(std::string_view section, std::string_view key, bool defaultValue) const {
    // A text that is not an integer, such as "true", gives the default; "0" is false and "-1" is
    // true.
    return readInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void IniFile::writeString(std::string_view section, std::string_view key, std::string_view value) {
    key = trim(key);
    Section* s = findSection(section);
    if (!s) {
        // A missing section is appended at the end under its trimmed name.
        m_sections.push_back(Section{std::string(trim(section)), {}});
        s = &m_sections.back();
    }
    for (Entry& entry : s->entries) {
        if (!entry.key.empty() && equalsNoCase(entry.key, key)) {
            // Writing the value already stored leaves the object clean, so no rewrite happens.
            if (entry.value != value) {
                entry.value = std::string(value);
                m_dirty = true;
            }
            return;
        }
    }
    // New keys go after the last key of the section, before trailing blank lines.
    auto at = s->entries.end();
    // Walks back over trailing blank verbatim lines only; a comment line stops it. With entries
    // a=1, blank, blank, the new key goes after a=1, and the blank lines stay before the next
    // section.
    while (at != s->entries.begin() && std::prev(at)->key.empty() &&
           trim(std::prev(at)->value).empty())
        --at;
    s->entries.insert(at, Entry{std::string(key), std::string(value)});
    m_dirty = true;
}

void IniFile::writeInteger(std::string_view section, std::string_view key, int32_t value) {
    writeString(section, key, std::to_string(value));
}

void IniFile::writeBool(std::string_view section, std::string_view key, bool value) {
    writeString(section, key, value ? "1" : "0");
}

bool IniFile::sectionExists(std::string_view section) const { return findSection(section); }

bool IniFile::valueExists(std::string_view section, std::string_view key) const {
    const Section* s = findSection(section);
    return s && findEntry(*s, trim(key));
}

std::vector<std::string> IniFile::readSection(std::string_view section) const {
    std::vector<std::string> keys;
    if (const Section* s = findSection(section))
        for (const Entry& entry : s->entries)
            if (!entry.key.empty())
                keys.push_back(entry.key);
    return keys;
}

std::vector<std::string> IniFile::readSections() const {
    std::vector<std::string> names;
    for (const Section& section : m_sections)
        names.push_back(section.name);
    return names;
}

std::vector<std::string> IniFile::readSectionValues(std::string_view section) const {
    std::vector<std::string> lines;
    if (const Section* s = findSection(section))
        for (const Entry& entry : s->entries)
            if (!entry.key.empty())
                lines.push_back(entry.key + "=" + entry.value);
    return lines;
}

void IniFile::eraseSection(std::string_view section) {
    for (auto it = m_sections.begin(); it != m_sections.end();) {
        if (equalsNoCase(it->name, section)) {
            // Every matching section is removed, duplicates included, whereas deleteKey removes
            // only the first matching key.
            it = m_sections.erase(it);
            m_dirty = true;
        } else {
            ++it;
        }
    }
}

void IniFile::deleteKey(std::string_view section, std::string_view key) {
    if (Section* s = findSection(section)) {
        for (auto it = s->entries.begin(); it != s->entries.end(); ++it) {
            if (!it->key.empty() && equalsNoCase(it->key, trim(key))) {
                s->entries.erase(it);
                m_dirty = true;
                return;
            }
        }
    }
}

void IniFile::updateFile() {
    // An object that was only read never writes, even when its file could not be read.
    if (!m_dirty)
        return;
    // CRLF line ends keep the files readable by the Windows tools of the trade.
    std::ostringstream out;
    for (const std::string& line : m_preamble)
        out << line << "\r\n";
    for (const Section& section : m_sections) {
        out << '[' << section.name << "]\r\n";
        for (const Entry& entry : section.entries) {
            if (entry.key.empty())
                out << entry.value << "\r\n";
            else
                out << entry.key << '=' << entry.value << "\r\n";
        }
    }
    // A first line that begins with the bytes of a byte order mark (kept
    // from a file that had one before it) would be read back as a mark: an
    // empty line before it keeps the text as it is written.
    std::string text = out.str();
    for (const std::string_view mark : {"\xEF\xBB\xBF", "\xFF\xFE", "\xFE\xFF"})
        if (text.starts_with(mark)) {
            text.insert(0, "\r\n");
            break;
        }
    try {
        // On failure m_dirty stays set, so a later updateFile or the destructor tries again. The
        // error's text is rethrown as IniFileError.
        writeFileAtomically(m_fileName, text);
    } catch (const std::exception& error) {
        throw IniFileError(error.what());
    }
    m_dirty = false;
}

} // namespace platform
