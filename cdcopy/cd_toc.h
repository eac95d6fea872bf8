#pragma once
// Tables of contents: the reply of READ TOC (format 0, block addresses) as
// a drive sends it, the entries the kernel's controls give, and the track
// list built from either. Replies come from the drive: every length and
// track number is checked before it is used.

#include "cdcopy/cd_types.h"

#include "platform/cd_device.h"

#include <cstdint>
#include <span>
#include <vector>

namespace cdcopy {

/// A table of contents as the drive gives it: the first and last track
/// numbers and the descriptors in disc order, the lead-out last.
struct TRawToc {
    uint8_t First = 0;
    uint8_t Last = 0;
    std::vector<platform::CdTocEntry> Entries;
};

/// Reads a READ TOC reply. The descriptors taken are those the reply's own
/// length and the bytes received both hold. False when the header is
/// missing or its track numbers are not 1..99 with first <= last.
bool ParseReadTocReply(std::span<const uint8_t> Reply, TRawToc& Toc);

/// Builds the track list: for the track numbers first..last, as far as the
/// descriptors reach, each track's start (MSF of LBA + 150), length (MSF of
/// the next descriptor's LBA - LBA; 0 when the addresses run backwards) and
/// flags (audio: control 0x04 clear; copy prohibited: 0x02 clear;
/// pre-emphasis: 0x01 set). Returns the track count.
int32_t BuildTrackList(const TRawToc& Raw, TCDTOC& Toc);

/// The disc identifier of a track list: the sum of every start repacked as
/// frames + seconds * 256 + minutes * 65536, and with fewer than 4 tracks
/// the last track's end in frames + 1 added; 0 without tracks.
int32_t CDDiscID(const TCDTOC& Toc);

} // namespace cdcopy
