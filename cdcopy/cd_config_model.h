#pragma once
// The drive settings dialog's rules: the drive's line, the command sets to
// choose from (none when the kernel's controls reach the drive), the copy
// mode and the sectors per read, taken from the reader and given back to
// it on OK.

#include "cdcopy/mm_cd_reader.h"

#include <string>
#include <vector>

namespace cdcopy {

struct TCDConfigValues {
    TCDDeviceType DeviceType = dtAUTO;
    TMMCDCopyMode CopyMode = cmBurst;
    int32_t BlockCount = 26;
    bool operator==(const TCDConfigValues&) const = default;
};

class TCDConfigModel {
public:
    inline static constexpr int32_t kMinBlockCount = 1;
    inline static constexpr int32_t kMaxBlockCount = 50;

    explicit TCDConfigModel(TMMCDReader& Reader) : m_reader(Reader) {}

    /// "<letter:>  name" of the reader's drive.
    std::string DriveLine() const;
    /// "AutoDetect", "ATAPI", "CYBER", ..., "YAMAHA".
    static std::vector<std::string> DeviceTypeNames();
    /// The command set can be chosen only for drives reached by SCSI
    /// commands.
    bool DeviceTypeEnabled() const { return !m_reader.Generic(); }
    TCDConfigValues Values() const;
    /// OK: the reader takes the values (the sectors held to 1..50). Raises
    /// EMMCDDAError while the reader reads.
    void Apply(const TCDConfigValues& Values);

private:
    TMMCDReader& m_reader;
};

} // namespace cdcopy
