/*
 * Stores the encoder tool's options in an ini file and looks up its window texts in a language
 * file. ReadSettings falls back on the struct's defaults for missing MP3 keys and on empty or zero
 * for the window keys. WriteSettings writes every key and reports any failure as false. The
 * choice-index functions map stored values to the dialog's entries, and EncodedFormatOf derives
 * the encoding format through them, so a value the dialog does not offer encodes as the entry it
 * selects.
 */
#include "encoder/sonpress_settings.h"

#include "platform/text_encoding.h"

#include "platform/ini_file.h"
#include "platform/paths.h"

namespace encoder {
namespace {

constexpr std::string_view SectionMp3 = "MP3";
constexpr std::string_view SectionSettings = "Settings";
constexpr std::string_view SectionTexts = "IntMsgs";
// Given for any text key the language file lacks, and for every key when no file is held.
constexpr std::string_view MissingText = "Error";

} // namespace

std::filesystem::path SettingsFile() {
    return platform::configDir() / "sonpress.ini";
}

std::filesystem::path LanguageFile() {
    return platform::dataDir() / "sonpress.lan";
}

SonpressSettings ReadSettings(const std::filesystem::path& File) {
    const platform::IniFile ini(File);
    SonpressSettings s;
    // Each MP3 key defaults to the value s already holds, so a missing key keeps the struct's
    // default.
    s.MakeMP3 = ini.readBool(SectionMp3, "MakeMP3", s.MakeMP3);
    s.MakeMFI = ini.readBool(SectionMp3, "MakeMFI", s.MakeMFI);
    s.SampleRate = ini.readInteger(SectionMp3, "SampleRate", s.SampleRate);
    s.BitRate = ini.readInteger(SectionMp3, "BitRate", s.BitRate);
    s.numChannels = ini.readInteger(SectionMp3, "numChannels", s.numChannels);
    s.LastSrcPath = ini.readString(SectionSettings, "LastSrcPath", "");
    s.LastDstPath = ini.readString(SectionSettings, "LastDstPath", "");
    s.Left = ini.readInteger(SectionSettings, "Left", 0);
    s.Top = ini.readInteger(SectionSettings, "Top", 0);
    s.Width = ini.readInteger(SectionSettings, "Width", 0);
    s.Height = ini.readInteger(SectionSettings, "Height", 0);
    return s;
}

bool WriteSettings(const std::filesystem::path& File, const SonpressSettings& Settings) {
    // An exception anywhere in this block, opening the file included, returns false instead of
    // propagating.
    try {
        platform::IniFile ini(File);
        ini.writeBool(SectionMp3, "MakeMP3", Settings.MakeMP3);
        ini.writeBool(SectionMp3, "MakeMFI", Settings.MakeMFI);
        ini.writeInteger(SectionMp3, "SampleRate", Settings.SampleRate);
        ini.writeInteger(SectionMp3, "BitRate", Settings.BitRate);
        ini.writeInteger(SectionMp3, "numChannels", Settings.numChannels);
        ini.writeString(SectionSettings, "LastSrcPath", Settings.LastSrcPath);
        ini.writeString(SectionSettings, "LastDstPath", Settings.LastDstPath);
        ini.writeInteger(SectionSettings, "Left", Settings.Left);
        ini.writeInteger(SectionSettings, "Top", Settings.Top);
        ini.writeInteger(SectionSettings, "Width", Settings.Width);
        ini.writeInteger(SectionSettings, "Height", Settings.Height);
        ini.updateFile();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

int32_t BitRateChoiceIndex(int32_t BitRate) {
    switch (BitRate) {
    case 56000:
        return 0;
    case 64000:
        return 1;
    case 128000:
        return 3;
    // Any other rate, for example 96000, gives 2, the entry for 112000 in BitRateChoices.
    default:
        return 2;
    }
}

int32_t SampleRateChoiceIndex(int32_t SampleRate) {
    return SampleRate == 22050 ? 0 : 1;
}

EncodedFormat EncodedFormatOf(const SonpressSettings& Settings) {
    // SampleRate 32000, numChannels 0 and BitRate 96000 give 44100 Hz, 2 channels and 112000.
    return {SampleRateChoiceIndex(Settings.SampleRate) == 0 ? 22050 : 44100,
            Settings.numChannels == 1 ? 1 : 2,
            BitRateChoices[BitRateChoiceIndex(Settings.BitRate)]};
}

SonpressTexts::SonpressTexts(const std::filesystem::path& File)
    : m_file(std::make_shared<const platform::IniFile>(File)) {}

std::string SonpressTexts::Text(std::string_view Key) const {
    // A default-constructed SonpressTexts holds no file.
    if (!m_file)
        return std::string(MissingText);
    return m_file->readString(SectionTexts, Key, MissingText);
}

std::string SonpressTexts::DisplayText(std::string_view Key) const {
    return platform::cp1252ToUtf8(Text(Key));
}

} // namespace encoder
