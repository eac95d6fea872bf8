#pragma once
// The vocabulary of CD audio: sectors of 2352 bytes, 75 to a second; block
// addresses (LBA) from the start of the program area; MSF positions packed
// as the player calls pass them (minutes in the low byte, seconds in the
// second, frames in the third); drive command sets; and the table of
// contents as the reader keeps it.

#include <array>
#include <cstdint>
#include <string_view>

namespace cdcopy {

inline constexpr int32_t kCDSectorSize = 2352;    ///< bytes of audio in a sector
inline constexpr int32_t kCDRawSectorSize = 2368; ///< sectors of the drives that add 16 bytes
inline constexpr int32_t kCDFramesPerSecond = 75;
inline constexpr int32_t kCDMsfOffset = 150; ///< the MSF of LBA 0 (two seconds of lead-in)
inline constexpr int32_t kCDMaxTracks = 99;

/// Packs minutes, seconds and frames.
constexpr uint32_t MakeMSF(uint32_t M, uint32_t S, uint32_t F) {
    return (M & 0xFF) | ((S & 0xFF) << 8) | ((F & 0xFF) << 16);
}
constexpr uint32_t MSFMinutes(uint32_t Msf) {
    return Msf & 0xFF;
}
constexpr uint32_t MSFSeconds(uint32_t Msf) {
    return (Msf >> 8) & 0xFF;
}
constexpr uint32_t MSFFrames(uint32_t Msf) {
    return (Msf >> 16) & 0xFF;
}
/// Frames of an MSF value: minutes * 4500 + seconds * 75 + frames.
constexpr int32_t MSFToFrames(uint32_t Msf) {
    return static_cast<int32_t>(MSFMinutes(Msf) * 4500 + MSFSeconds(Msf) * 75 + MSFFrames(Msf));
}
/// The MSF of a frame count; counts below 0 give 0, minutes stop at 255.
constexpr uint32_t FramesToMSF(int32_t Frames) {
    if (Frames < 0)
        Frames = 0;
    uint32_t minutes = static_cast<uint32_t>(Frames / 4500);
    if (minutes > 255)
        return MakeMSF(255, 59, 74);
    return MakeMSF(minutes, static_cast<uint32_t>(Frames / 75 % 60),
                   static_cast<uint32_t>(Frames % 75));
}

/// The drive's command set (how sectors are read and what mode pages it
/// takes). The order is stored in the settings.
enum TCDDeviceType : int32_t {
    dtAUTO,
    dtATAPI,
    dtCYBER,
    dtDEC,
    dtGRUNDIG,
    dtHITACHI,
    dtHP,
    dtIBM,
    dtIMS,
    dtKODAK,
    dtMATSHITA,
    dtMITSUMI,
    dtMP,
    dtMS,
    dtNEC,
    dtPHILIPS,
    dtPIONEER,
    dtPLASMON,
    dtPLEXTOR,
    dtRICOH,
    dtSONY,
    dtTOSHIBA,
    dtTEAC,
    dtYAMAHA,
};
inline constexpr int32_t kCDDeviceTypeCount = 24;

/// "AutoDetect", "ATAPI", then the vendor name of each type ("CYBER", ...).
std::string_view CDDeviceTypeName(TCDDeviceType Type);
/// A stored ordinal as a type; anything outside the list is dtAUTO.
TCDDeviceType CDDeviceTypeFromOrdinal(int32_t Ordinal);

/// One track of the table of contents.
struct TCDTrack {
    int32_t Number = 0;
    uint32_t Start = 0;  ///< MSF of the track's first sector (LBA + 150)
    uint32_t Length = 0; ///< MSF of the track's sector count
    bool Audio = false;
    bool CopyProhibited = false;
    bool PreEmphasis = false;

    bool operator==(const TCDTrack&) const = default;
};

/// The table of contents: Count tracks in disc order.
struct TCDTOC {
    int32_t Count = 0;
    std::array<TCDTrack, kCDMaxTracks> Tracks{};
};

} // namespace cdcopy
