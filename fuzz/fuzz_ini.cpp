// Ini files edited by hand or written by other programs: every read and a
// rewrite of the parsed file.
#include "fuzz/fuzz_support.h"
#include "platform/ini_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto file = fuzzsupport::workDir() / "fuzz.ini";
    fuzzsupport::writeFile(file, {data, size});
    platform::IniFile ini(file);
    for (const std::string& section : ini.readSections()) {
        ini.sectionExists(section);
        ini.readSectionValues(section);
        for (const std::string& key : ini.readSection(section)) {
            ini.valueExists(section, key);
            ini.readString(section, key, "");
            ini.readInteger(section, key, -1);
            ini.readBool(section, key, false);
        }
    }
    int32_t value = 0;
    platform::IniFile::parseInteger(std::string_view(reinterpret_cast<const char*>(data), size), value);
    ini.writeString("General", "Fuzz", "1");
    ini.deleteKey("General", "Other");
    ini.updateFile();
    return 0;
}
