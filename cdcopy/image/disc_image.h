#pragma once
// A disc image opened for reading: its layout and the files it names,
// relative names taken from the sheet's folder. Sectors come out as a drive
// delivers them raw, 2352 bytes each; data sectors kept with 2048 or 2336
// bytes in the file get their sync pattern and header in front.

#include "cdcopy/image/disc_layout.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace cdcopy::image {

class TDiscImage {
public:
    ~TDiscImage();
    TDiscImage(const TDiscImage&) = delete;
    TDiscImage& operator=(const TDiscImage&) = delete;

    /// Opens a cue sheet, or a TOC file (".toc"), and the files it names.
    /// nullptr with a reason when the sheet or a file cannot be read.
    static std::unique_ptr<TDiscImage> Open(const std::filesystem::path& Sheet, std::string& Error);

    const TDiscLayout& Layout() const { return m_layout; }
    const std::filesystem::path& Sheet() const { return m_sheet; }
    int32_t LeadOut() const { return m_layout.LeadOut; }
    /// The track that holds Lba (the last one starting at or before it);
    /// nullptr before the first track or past the disc.
    const TDiscTrackInfo* TrackAt(int32_t Lba) const;
    /// Whether the sector at Lba is audio.
    bool IsAudio(int32_t Lba) const;

    /// Reads Count raw sectors at Lba into Out (Count * 2352 bytes). False
    /// for sectors outside 0..LeadOut - 1 or a file that cannot be read.
    /// Any thread.
    bool ReadSectors(int32_t Lba, int32_t Count, uint8_t* Out) const;

private:
    TDiscImage() = default;
    const TDiscExtent* extentAt(int32_t Lba) const;
    bool readSector(const TDiscExtent& Extent, int32_t Lba, uint8_t* Out) const;

    std::filesystem::path m_sheet;
    TDiscLayout m_layout;
    std::vector<int> m_fds;
};

} // namespace cdcopy::image
