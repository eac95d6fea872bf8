/*
 * Moves the settings dialog's values between the dialog and the reader: Values reads the reader's
 * command set, copy mode and sectors per read, and Apply writes them back.
 */
#include "cdcopy/cd_config_model.h"

#include "cdcopy/cd_copy_texts.h"

#include <algorithm>

namespace cdcopy {

std::string TCDConfigModel::DriveLine() const {
    return CDDriveLine(m_reader.DriveLetter(), m_reader.DeviceName());
}

std::vector<std::string> TCDConfigModel::DeviceTypeNames() {
    std::vector<std::string> names;
    // Names come in enum order, so a name's index in the list is its type's value.
    for (int32_t t = 0; t < kCDDeviceTypeCount; ++t)
        names.emplace_back(CDDeviceTypeName(static_cast<TCDDeviceType>(t)));
    return names;
}

TCDConfigValues TCDConfigModel::Values() const {
    return {m_reader.DeviceType(), m_reader.CopyMode(), m_reader.BlockCount()};
}

void TCDConfigModel::Apply(const TCDConfigValues& Values) {
    if (m_reader.DeviceID() >= 0 && DeviceTypeEnabled())
        m_reader.SetDeviceType(Values.DeviceType);
    m_reader.SetCopyMode(Values.CopyMode);
    // Out-of-range counts are held to the limits: for example, 0 becomes 1 and 80 becomes 50.
    m_reader.SetBlockCount(std::clamp(Values.BlockCount, kMinBlockCount, kMaxBlockCount));
}

} // namespace cdcopy
