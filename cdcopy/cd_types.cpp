/*
 * Names the drive command-set types and turns stored ordinals back into types.
 */
#include "cdcopy/cd_types.h"

namespace cdcopy {

namespace {

constexpr std::array<std::string_view, kCDDeviceTypeCount> kTypeNames = {
    "AutoDetect", "ATAPI",   "CYBER",   "DEC",     "GRUNDIG", "HITACHI", "HP",    "IBM",
    "IMS",        "KODAK",   "MATSHITA", "MITSUMI", "MP",      "MS",      "NEC",   "PHILIPS",
    "PIONEER",    "PLASMON", "PLEXTOR", "RICOH",   "SONY",    "TOSHIBA", "TEAC",  "YAMAHA",
};

} // namespace

std::string_view CDDeviceTypeName(TCDDeviceType Type) {
    // The value goes through CDDeviceTypeFromOrdinal, so a Type outside the enumeration gets the
    // AutoDetect name instead of indexing past the table.
    return kTypeNames[static_cast<std::size_t>(CDDeviceTypeFromOrdinal(Type))];
}

TCDDeviceType CDDeviceTypeFromOrdinal(int32_t Ordinal) {
    if (Ordinal < 0 || Ordinal >= kCDDeviceTypeCount)
        return dtAUTO;
    return static_cast<TCDDeviceType>(Ordinal);
}

} // namespace cdcopy
