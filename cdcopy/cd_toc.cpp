/*
 * Reads the descriptors of a READ TOC reply, turns them into the track list with MSF starts,
 * lengths and flags, and derives a disc identifier from that list. Each step works only on its own
 * input, so a reply is parsed with ParseReadTocReply, built with BuildTrackList, and only then
 * identified by CDDiscID.
 */
#include "cdcopy/cd_toc.h"

#include <algorithm>

namespace cdcopy {

namespace {

constexpr std::size_t kHeaderSize = 4;
constexpr std::size_t kDescriptorSize = 8;

} // namespace

bool ParseReadTocReply(std::span<const uint8_t> Reply, TRawToc& Toc) {
    Toc = {};
    if (Reply.size() < kHeaderSize)
        return false;
    // The data length counts the bytes after itself.
    const std::size_t declared = (std::size_t{Reply[0]} << 8 | Reply[1]) + 2;
    // A declared length longer than the bytes received is cut to what arrived, so no descriptor is
    // read past the reply.
    const std::size_t usable = std::min(declared, Reply.size());
    Toc.First = Reply[2];
    Toc.Last = Reply[3];
    if (Toc.First < 1 || Toc.Last > kCDMaxTracks || Toc.First > Toc.Last)
        return false;
    // Only whole 8-byte descriptors are taken; trailing bytes shorter than one are dropped.
    for (std::size_t at = kHeaderSize; at + kDescriptorSize <= usable; at += kDescriptorSize) {
        platform::CdTocEntry e;
        // Byte 1 holds ADR in the high nibble and the control flags in the low one; bytes 4..7 are
        // the big-endian LBA.
        e.adr = Reply[at + 1] >> 4;
        e.control = Reply[at + 1] & 0x0F;
        e.track = Reply[at + 2];
        e.lba = static_cast<int32_t>(uint32_t{Reply[at + 4]} << 24 | uint32_t{Reply[at + 5]} << 16 |
                                     uint32_t{Reply[at + 6]} << 8 | Reply[at + 7]);
        Toc.Entries.push_back(e);
    }
    return true;
}

int32_t BuildTrackList(const TRawToc& Raw, TCDTOC& Toc) {
    Toc = {};
    if (Raw.First < 1 || Raw.Last > kCDMaxTracks || Raw.First > Raw.Last)
        return 0;
    // Discs of a set may start at another track than 1: the header's
    // numbers say how many descriptors belong to tracks.
    const std::size_t tracks = std::size_t{Raw.Last} - Raw.First + 1;
    // A track's length needs the following descriptor, so the last track takes its end from the
    // lead-out descriptor and a track without a successor is left out.
    for (std::size_t i = 0; i < tracks && i + 1 < Raw.Entries.size(); ++i) {
        const platform::CdTocEntry& e = Raw.Entries[i];
        const platform::CdTocEntry& next = Raw.Entries[i + 1];
        TCDTrack& t = Toc.Tracks[i];
        t.Number = e.track;
        // Addresses come from the drive: the sum is formed wide and held to
        // what an MSF can say.
        const int64_t start = int64_t{e.lba} + kCDMsfOffset;
        // The difference is formed in 64 bits, and a negative result is clamped to 0 on the next
        // lines.
        const int64_t length = int64_t{next.lba} - e.lba;
        t.Start = FramesToMSF(static_cast<int32_t>(std::clamp<int64_t>(start, 0, INT32_MAX)));
        t.Length = FramesToMSF(static_cast<int32_t>(std::clamp<int64_t>(length, 0, INT32_MAX)));
        t.Audio = (e.control & 0x04) == 0;
        t.CopyProhibited = (e.control & 0x02) == 0;
        t.PreEmphasis = (e.control & 0x01) != 0;
        ++Toc.Count;
    }
    return Toc.Count;
}

int32_t CDDiscID(const TCDTOC& Toc) {
    if (Toc.Count <= 0)
        return 0;
    const int32_t count = std::min(Toc.Count, kCDMaxTracks);
    uint32_t id = 0;
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t s = Toc.Tracks[static_cast<std::size_t>(i)].Start;
        // Example: a start of 00:02:00 packs to minutes 0, seconds 2 and frames 0, which adds 2 *
        // 256 = 512.
        id += MSFFrames(s) + MSFSeconds(s) * 256 + MSFMinutes(s) * 65536;
    }
    if (count < 4) {
        const TCDTrack& last = Toc.Tracks[static_cast<std::size_t>(count - 1)];
        id += static_cast<uint32_t>(MSFToFrames(last.Start) + MSFToFrames(last.Length) + 1);
    }
    return static_cast<int32_t>(id);
}

} // namespace cdcopy
