#pragma once
// The CD drive settings in the registry store, under
// "Software\Velmark\Kaleon\5.0\DAC": "DeviceID", "BlockCount", "CopyMode"
// and "DeviceType<n>" for every drive n. Values are kept as stored; what
// uses them clamps. A value of the wrong kind reads as its default.

#include <cstdint>
#include <string_view>
#include <vector>

namespace cdcopy {

inline constexpr std::string_view kDACKey = "Software\\Velmark\\Kaleon\\5.0\\DAC";

struct TCDCopySettings {
    int32_t DeviceID = -1;
    int32_t BlockCount = 26;
    int32_t CopyMode = 1; ///< burst
    std::vector<int32_t> DeviceTypes;
};

/// Reads the settings; Defaults gives what is missing (DeviceTypes: one
/// default per drive). Main thread.
TCDCopySettings ReadCDCopySettings(const TCDCopySettings& Defaults);
/// Writes them; DeviceID only when WriteDeviceID is set. Main thread.
/// Throws platform::ERegistryException when the store cannot be written.
void WriteCDCopySettings(const TCDCopySettings& Settings, bool WriteDeviceID);

} // namespace cdcopy
