#pragma once
// The encoder tool's stored options ("sonpress.ini" in the user's config
// folder) and its window texts ("sonpress.lan" in the program's data folder).
// Texts in both files are Windows-1252; DisplayText gives a window text in
// UTF-8, the form everything shown on the screen takes.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace platform {
class IniFile;
}

namespace encoder {

struct SonpressSettings {
    bool MakeMP3 = true;
    bool MakeMFI = true;
    int32_t SampleRate = 44100;
    int32_t BitRate = 112000;
    int32_t numChannels = 2;
    std::string LastSrcPath;
    std::string LastDstPath;
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Width = 0;
    int32_t Height = 0;

    /// Whether the stored window placement is applied at start.
    bool HasPlacement() const { return int64_t(Left) + Top + Width + Height > 0; }

    bool operator==(const SonpressSettings&) const = default;
};

/// configDir()/sonpress.ini.
std::filesystem::path SettingsFile();
/// dataDir()/sonpress.lan.
std::filesystem::path LanguageFile();

/// The stored settings; missing keys and a missing file give the defaults.
SonpressSettings ReadSettings(const std::filesystem::path& File);
/// Writes all keys. False when the file could not be written (the caller
/// ignores it at program end).
bool WriteSettings(const std::filesystem::path& File, const SonpressSettings& Settings);

/// The bit-rate choices of the options dialog, and the one a stored value
/// selects (anything other than 56000, 64000 or 128000 selects 112000).
inline constexpr int32_t BitRateChoices[] = {56000, 64000, 112000, 128000};
int32_t BitRateChoiceIndex(int32_t BitRate);
/// 0 for a stored 22050, else 1 (44100).
int32_t SampleRateChoiceIndex(int32_t SampleRate);

/// The MP3 format the tool encodes into: the rate, channels and bit rate
/// the options dialog shows for the settings (a stored value it does not
/// offer counts as the choice it selects). Every file is read in that
/// rate and those channels, converted where it has others, so the MP3 is
/// of that format whatever the wave's, and its frame index reads it.
struct EncodedFormat {
    int32_t SampleRate = 44100; ///< 22050 or 44100
    int32_t Channels = 2;       ///< 1 or 2
    int32_t BitRate = 112000;   ///< one of BitRateChoices
    bool operator==(const EncodedFormat&) const = default;
};
EncodedFormat EncodedFormatOf(const SonpressSettings& Settings);

/// The texts of section "IntMsgs", read once; a missing key (or file) gives
/// "Error".
class SonpressTexts {
public:
    SonpressTexts() = default;
    explicit SonpressTexts(const std::filesystem::path& File);
    /// The text as stored (Windows-1252).
    std::string Text(std::string_view Key) const;
    /// The text for the screen (UTF-8).
    std::string DisplayText(std::string_view Key) const;

private:
    std::shared_ptr<const platform::IniFile> m_file; // read once; null gives "Error" for all
};

} // namespace encoder
