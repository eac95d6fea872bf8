/*
 * Turns the INQUIRY data of each CD-ROM node into a TCDBackend that drives it with SCSI commands.
 * MakeScsiBackend opens every listed node once, keeps the nodes that answer INQUIRY as device type
 * 5, and saves their node name and INQUIRY bytes in a Drive. The backend's methods are then given
 * an open device and a drive index. They build command blocks with the scsi builders, send them
 * through ExecuteScsi and map each failure to one CDERR code per operation. ApplyDeviceType picks
 * the read rules that ReadBlocks and MaxBlocksPerRead use later.
 */
#include "cdcopy/cd_backend.h"
#include "cdcopy/cd_errors.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <vector>

namespace cdcopy {

namespace {

using platform::ScsiDirection;

// Nodes are opened one drive each: the unit is always LUN 0.
constexpr uint8_t kLun = 0;
constexpr uint8_t kCdRomType = 5;
// A read command moves at most this much: USB bridges take no more.
constexpr int32_t kMaxReadBytes = 65536;

// Upper-cases, then strips leading and trailing spaces (only ' ', not tabs), e.g. "  hp " gives
// "HP"; all blanks give an empty string. The vendor rules compare upper-case, trimmed text.
std::string upperTrimmed(std::string Text) {
    for (char& c : Text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const auto first = Text.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return Text.substr(first, Text.find_last_not_of(' ') - first + 1);
}

class ScsiBackend final : public TCDBackend {
public:
    // One accepted drive: its node and the INQUIRY bytes read when the list was made.
    struct Drive {
        std::string node;
        std::array<uint8_t, scsi::kInquiryLength> inquiry{};
    };

    explicit ScsiBackend(std::vector<Drive> Drives) : m_drives(std::move(Drives)) {}

    bool Generic() const override { return false; }
    int32_t Count() const override { return static_cast<int32_t>(m_drives.size()); }
    std::string Node(int32_t Index) const override { return drive(Index).node; }

    // Vendor and product are joined by one space, then trimmed, so an empty vendor does not leave
    // a leading blank.
    std::string Name(int32_t Index) const override {
        const auto& inquiry = drive(Index).inquiry;
        std::string name = scsi::InquiryVendor(inquiry) + " " + scsi::InquiryProduct(inquiry);
        const auto first = name.find_first_not_of(' ');
        if (first == std::string::npos)
            return {};
        return name.substr(first, name.find_last_not_of(' ') - first + 1);
    }

    int32_t ApplyDeviceType(platform::CdDevice& Device, int32_t Index, TCDDeviceType Type,
                            scsi::TReadParams& Params, int TimeoutMs) override {
        // Reset first, so dtATAPI and a passing probe leave the defaults: READ CD, 2352-byte
        // blocks, no byte swap.
        Params = {};
        if (Type == dtATAPI)
            return CDERR_NONE;
        const auto& inquiry = drive(Index).inquiry;
        const std::string product = upperTrimmed(scsi::InquiryProduct(inquiry));
        std::string vendor;
        if (Type == dtAUTO) {
            // A drive that reads CD-DA sectors with READ CD needs no rules.
            std::vector<uint8_t> probe(kCDSectorSize);
            // The probe reads one sector at LBA 0. Only a full 2352-byte transfer counts, since
            // ExecuteScsi rejects short ones.
            if (ExecuteScsi(Device, scsi::ReadBlocks(scsi::rcReadCd, kLun, 0, 1), ScsiDirection::In,
                            probe, TimeoutMs) == CDERR_NONE)
                return CDERR_NONE;
            vendor = upperTrimmed(scsi::InquiryVendor(inquiry));
        } else {
            // An explicit type is looked up by its name in the same vendor rules as an INQUIRY
            // vendor.
            vendor = std::string(CDDeviceTypeName(Type));
        }
        // Params are already set when MODE SELECT fails, but the call then returns CDERR_OPEN.
        Params = scsi::VendorReadParams(vendor, product);
        std::array<uint8_t, scsi::kModeSelectListLength> list =
            scsi::ModeSelectList(scsi::VendorReadsRawBlocks(vendor));
        // Without the mode page the drive would send blocks of another size
        // than the rules expect.
        if (ExecuteScsi(Device, scsi::ModeSelect(kLun), ScsiDirection::Out, list, TimeoutMs) != CDERR_NONE)
            return CDERR_OPEN;
        return CDERR_NONE;
    }

    int32_t ReadToc(platform::CdDevice& Device, TRawToc& Toc, int TimeoutMs) override {
        std::vector<uint8_t> reply(scsi::kReadTocLength);
        // This calls Device.scsi directly instead of ExecuteScsi: a TOC reply is normally shorter
        // than 804 bytes, and ExecuteScsi would reject it.
        platform::ScsiReply r = Device.scsi(scsi::ReadToc(kLun).span(), ScsiDirection::In, reply, TimeoutMs);
        if (r.timedOut)
            return CDERR_TIMEOUT;
        if (!r.good())
            return CDERR_COMMAND;
        // Only the bytes the drive sent are parsed.
        reply.resize(std::min<std::size_t>(r.transferred, reply.size()));
        return ParseReadTocReply(reply, Toc) ? CDERR_NONE : CDERR_COMMAND;
    }

    int32_t MaxBlocksPerRead(const scsi::TReadParams& Params) const override {
        // Example: 65536 / 2352 = 27 blocks and 65536 / 2368 = 27. The clamp keeps the result
        // between 1 and the one-byte limit of 255.
        return std::clamp(kMaxReadBytes / Params.BlockSize, 1, scsi::kMaxBlocksPerCommand);
    }

    int32_t ReadBlocks(platform::CdDevice& Device, const scsi::TReadParams& Params, int32_t Lba,
                       int32_t Count, uint8_t* Raw, int TimeoutMs) override {
        // Raw must hold Count * BlockSize bytes. A transfer of any other length fails in
        // ExecuteScsi.
        const std::span<uint8_t> data(Raw, static_cast<std::size_t>(Count) * Params.BlockSize);
        const int32_t r = ExecuteScsi(Device, scsi::ReadBlocks(Params.Command, kLun, Lba, Count),
                                      ScsiDirection::In, data, TimeoutMs);
        // Timeouts and command errors both become CDERR_READ.
        return r == CDERR_NONE ? CDERR_NONE : CDERR_READ;
    }

    int32_t LockDoor(platform::CdDevice& Device, bool Lock, int TimeoutMs) override {
        return ExecuteScsi(Device, scsi::PreventAllow(kLun, Lock), ScsiDirection::None, {}, TimeoutMs) ==
                       CDERR_NONE
                   ? CDERR_NONE
                   : CDERR_LOCK;
    }

    int32_t LoadEject(platform::CdDevice& Device, bool Load, int TimeoutMs) override {
        return ExecuteScsi(Device, scsi::StartStop(kLun, Load), ScsiDirection::None, {}, TimeoutMs) ==
                       CDERR_NONE
                   ? CDERR_NONE
                   : CDERR_LOADEJECT;
    }

private:
    // at() throws std::out_of_range for an index outside the list.
    const Drive& drive(int32_t Index) const { return m_drives.at(static_cast<std::size_t>(Index)); }

    std::vector<Drive> m_drives;
};

} // namespace

// A timeout is reported before the status check, so a command that timed out gives CDERR_TIMEOUT,
// not CDERR_COMMAND.
int32_t ExecuteScsi(platform::CdDevice& Device, const scsi::TCdb& Cdb, ScsiDirection Direction,
                    std::span<uint8_t> Data, int TimeoutMs) {
    const platform::ScsiReply r = Device.scsi(Cdb.span(), Direction, Data, TimeoutMs);
    if (r.timedOut)
        return CDERR_TIMEOUT;
    if (!r.good())
        return CDERR_COMMAND;
    // Sectors and mode pages move whole: a short transfer would leave stale
    // bytes in the buffer.
    if (r.transferred != Data.size())
        return CDERR_COMMAND;
    return CDERR_NONE;
}

std::unique_ptr<TCDBackend> MakeScsiBackend(platform::CdDeviceNodes& Nodes, int TimeoutMs) {
    std::vector<ScsiBackend::Drive> drives;
    for (const std::string& node : Nodes.list()) {
        int error = 0;
        // A node that cannot be opened is skipped, and its error is dropped.
        std::unique_ptr<platform::CdDevice> device = Nodes.open(node, error);
        if (!device)
            continue;
        ScsiBackend::Drive d;
        d.node = node;
        const platform::ScsiReply r =
            device->scsi(scsi::Inquiry(kLun).span(), ScsiDirection::In, d.inquiry, TimeoutMs);
        // A failed INQUIRY, an empty reply or another device type leaves the node out. The device
        // is released at the end of each pass, so only the node name is kept.
        if (r.good() && r.transferred > 0 && scsi::InquiryDeviceType(d.inquiry) == kCdRomType)
            drives.push_back(std::move(d));
    }
    return std::make_unique<ScsiBackend>(std::move(drives));
}

} // namespace cdcopy
