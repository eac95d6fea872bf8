/*
 * Reads and writes the CD drive settings as integers in the current user's registry under kDACKey.
 * Reading takes each value on its own and falls back to its default. Writing goes through a
 * registry batch.
 */
#include "cdcopy/cd_copy_settings.h"

#include "engine/reg_value.h"

#include <string>

namespace cdcopy {

namespace {

// A registry error on one value returns its default, so the other values are still read.
int32_t readInteger(std::string_view Name, int32_t Default) {
    try {
        return engine::regReadInteger(platform::HKEY_CURRENT_USER, kDACKey, Name, Default);
    } catch (const platform::ERegistryException&) {
        return Default;
    }
}

void writeInteger(std::string_view Name, int32_t Value) {
    engine::RegWriteValue(platform::HKEY_CURRENT_USER, kDACKey, Name, engine::RegVariant::fromInteger(Value));
}

} // namespace

TCDCopySettings ReadCDCopySettings(const TCDCopySettings& Defaults) {
    TCDCopySettings s;
    s.DeviceID = readInteger("DeviceID", Defaults.DeviceID);
    s.BlockCount = readInteger("BlockCount", Defaults.BlockCount);
    s.CopyMode = readInteger("CopyMode", Defaults.CopyMode);
    // One DeviceType value is read per default entry; with two drives, DeviceType0 and
    // DeviceType1.
    for (std::size_t i = 0; i < Defaults.DeviceTypes.size(); ++i)
        s.DeviceTypes.push_back(readInteger("DeviceType" + std::to_string(i), Defaults.DeviceTypes[i]));
    return s;
}

void WriteCDCopySettings(const TCDCopySettings& Settings, bool WriteDeviceID) {
    // The batch object lives for the whole function, so all of the writes below happen within its
    // lifetime.
    platform::Registry::Batch batch;
    writeInteger("BlockCount", Settings.BlockCount);
    writeInteger("CopyMode", Settings.CopyMode);
    if (WriteDeviceID)
        writeInteger("DeviceID", Settings.DeviceID);
    for (std::size_t i = 0; i < Settings.DeviceTypes.size(); ++i)
        writeInteger("DeviceType" + std::to_string(i), Settings.DeviceTypes[i]);
}

} // namespace cdcopy
