// READ TOC replies as a drive sends them: the parser, the track list built
// from it and the disc identifier, with the list's promises checked.
#include "cdcopy/cd_toc.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    cdcopy::TRawToc raw;
    if (!cdcopy::ParseReadTocReply({data, size}, raw))
        return 0;
    if (raw.Entries.size() > (size - 4) / 8)
        std::abort();
    cdcopy::TCDTOC toc;
    const int32_t count = cdcopy::BuildTrackList(raw, toc);
    if (count < 0 || count > cdcopy::kCDMaxTracks || count > raw.Last - raw.First + 1)
        std::abort();
    cdcopy::CDDiscID(toc);
    return 0;
}
