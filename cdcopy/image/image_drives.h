#pragma once
// The image drives of the program: those the settings name, listed after
// the machine's drives as nodes "img0", "img1", ... Each names a cue sheet
// or TOC file; a sheet that cannot be read gives an empty drive, as a drive
// without a disc, whose empty reason is the sheet's error.
//
// The environment variable KALEON_CD_IMAGES (sheets separated by ':') wins
// over the setting: the [Images] section of cdrom.ini in the config folder
// (Image1=..., Image2=..., in key order).

#include "cdcopy/image/image_drive.h"

#include "platform/cd_device.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace cdcopy::image {

class TImageDrives : public platform::CdDeviceNodes {
public:
    /// The drives the settings name, made on the first call.
    static TImageDrives& Configured();

    /// The sheets the settings name, in order.
    static std::vector<std::string> ConfiguredSheets();

    void Add(std::shared_ptr<TImageDrive> Drive);
    void Clear();
    std::vector<std::shared_ptr<TImageDrive>> Drives() const;
    /// "img<n>" for the next drive added.
    std::string NextNode() const;

    std::vector<std::string> list() override;
    std::unique_ptr<platform::CdDevice> open(const std::string& Name, int& Error) override;
    std::string emptyReason(const std::string& Name) override;

private:
    mutable std::mutex m_lock;
    std::vector<std::shared_ptr<TImageDrive>> m_drives;
};

} // namespace cdcopy::image
