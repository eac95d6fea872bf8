/*
 * Reads, edits, copies and writes the INFO list and DISP chunks of a RIFF file through RiffFile.
 * An INFO list keeps the chunk's raw bytes in Raw with per-identifier offsets into them; an edit
 * gives the entry its own text and the state Set or Deleted, and infoTextView decides which text
 * counts. Each DISP chunk read becomes one appended entry, and DispData chooses own or read data
 * the same way. The WrittenSize functions count exactly the bytes the Write functions emit, using
 * the same view and payload helpers, so the two must change together.
 */
#include "engine/riff_lists.h"

#include "engine/mm_stream.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace engine {

namespace {

// Rounds up to even, e.g. 5 gives 6 and 6 stays 6, matching the pad byte that keeps each chunk
// header on an even offset.
int64_t padded(int64_t n) { return n + (n & 1); }

/// The bytes up to the first zero (or all of them).
std::string_view untilZero(const uint8_t* p, size_t n) {
    // memchr looks at no more than n bytes, so a text without a zero ends at n instead of running
    // past its sub-chunk.
    const auto* end = static_cast<const uint8_t*>(std::memchr(p, 0, n));
    return {reinterpret_cast<const char*>(p), end ? static_cast<size_t>(end - p) : n};
}

/// Writes one sub-chunk: id, size and the bytes, padded to an even length.
bool writeChunk(RiffFile& file, FOURCC id, const void* a, int64_t aLength, const void* b, int64_t bLength) {
    // cksize is left 0 here; because createChunk marks ck created, ascend writes the real size
    // taken from the position, e.g. 3 text bytes plus the 1-byte zero give 4. An empty part is
    // skipped rather than written.
    RiffChunkInfo ck;
    ck.ckid = id;
    return file.createChunk(ck) && (aLength == 0 || file.write(a, aLength) == aLength) &&
           (bLength == 0 || file.write(b, bLength) == bLength) && file.ascend(ck);
}

/// What a DISP entry writes after its format number; empty when it is not written.
std::string_view dispPayload(const TDispEntry& entry) {
    const std::vector<uint8_t>* data = DispData(entry);
    if (!data || data->empty())
        return {};
    // A text ends at its first zero; a bitmap keeps all its bytes; any other format yields
    // nothing.
    if (entry.Format == DispFormatText)
        return untilZero(data->data(), data->size());
    if (entry.Format == DispFormatBitmap)
        return {reinterpret_cast<const char*>(data->data()), data->size()};
    return {};
}

// Decides writing apart from the payload: a text whose data begin with a zero has an empty payload
// but is still written, as its format and a lone zero.
bool dispWritten(const TDispEntry& entry) {
    const std::vector<uint8_t>* data = DispData(entry);
    return data && !data->empty() && (entry.Format == DispFormatText || entry.Format == DispFormatBitmap);
}

/// Reads the rest of a chunk (after `skip` bytes of it were read) when it lies in the file.
int32_t readChunkRest(RiffFile& file, const RiffChunkInfo& ck, uint32_t skip, std::vector<uint8_t>& out) {
    // skip counts the bytes already taken from the chunk, e.g. cksize 20 with skip 4 leaves 16.
    // Checking against the file's size refuses a header that claims more than remains before
    // anything is allocated.
    const int64_t length = int64_t{ck.cksize} - skip;
    if (file.tell() + length > file.size())
        return RiffListFileError;
    try {
        out.assign(static_cast<size_t>(length), 0);
    } catch (const std::bad_alloc&) {
        return RiffListOutOfMemory;
    }
    return file.readExact(out.data(), length) ? RiffListOk : RiffListFileError;
}

} // namespace

// Built once on first call; the array order is the write order, and an identifier's position is
// its index into TInfoList::Entries.
const std::array<InfoId, InfoIdCount>& InfoIds() {
    static const std::array<InfoId, InfoIdCount> ids = {{
        {MakeFOURCC('I', 'A', 'R', 'L'), "Archival Location"},
        {MakeFOURCC('I', 'A', 'R', 'T'), "Artist"},
        {MakeFOURCC('I', 'C', 'M', 'S'), "Commissioned"},
        {MakeFOURCC('I', 'C', 'M', 'T'), "Comments"},
        {MakeFOURCC('I', 'C', 'O', 'P'), "Copyright"},
        {MakeFOURCC('I', 'C', 'R', 'D'), "Creation date"},
        {MakeFOURCC('I', 'C', 'R', 'P'), "Cropped"},
        {MakeFOURCC('I', 'D', 'I', 'M'), "Dimensions"},
        {MakeFOURCC('I', 'D', 'P', 'I'), "Dots Per Inch"},
        {MakeFOURCC('I', 'E', 'N', 'G'), "Engineer"},
        {MakeFOURCC('I', 'G', 'N', 'R'), "Genre"},
        {MakeFOURCC('I', 'K', 'E', 'Y'), "Keywords"},
        {MakeFOURCC('I', 'L', 'G', 'T'), "Lightness"},
        {MakeFOURCC('I', 'M', 'E', 'D'), "Medium"},
        {MakeFOURCC('I', 'N', 'A', 'M'), "Name"},
        {MakeFOURCC('I', 'P', 'L', 'T'), "Palette Setting"},
        {MakeFOURCC('I', 'P', 'R', 'D'), "Product"},
        {MakeFOURCC('I', 'S', 'B', 'J'), "Subject"},
        {MakeFOURCC('I', 'S', 'F', 'T'), "Software"},
        {MakeFOURCC('I', 'S', 'H', 'P'), "Sharpness"},
        {MakeFOURCC('I', 'S', 'R', 'C'), "Source"},
        {MakeFOURCC('I', 'S', 'R', 'F'), "Source Form"},
        {MakeFOURCC('I', 'T', 'C', 'H'), "Technician"},
    }};
    return ids;
}

// Linear search over the table; -1 lets callers ignore identifiers outside it.
int InfoIdIndex(FOURCC id) {
    const auto& ids = InfoIds();
    for (int i = 0; i < InfoIdCount; ++i)
        if (ids[static_cast<size_t>(i)].id == id)
            return i;
    return -1;
}

std::unique_ptr<TInfoList> CreateInfoList() {
    auto list = std::make_unique<TInfoList>();
    // Only Index is set; Offset 0 means no stored text and the state starts Unchanged.
    for (int i = 0; i < InfoIdCount; ++i)
        list->Entries[static_cast<size_t>(i)].Index = i;
    return list;
}

int32_t ReadInfoList(RiffFile* File, const RiffChunkInfo& ChunkInfo, TInfoList* List) {
    if (!File || !List)
        return RiffListBadArgument;
    // A chunk holding no more than its form type has no room for a sub-chunk, so nothing is read
    // or changed.
    if (ChunkInfo.cksize < 5)
        return RiffListOk;
    if (const int32_t rc = readChunkRest(*File, ChunkInfo, 4, List->Raw); rc != RiffListOk)
        return rc;
    // Offsets into an earlier block are void: the last INFO chunk read counts.
    for (TInfoEntry& entry : List->Entries)
        entry.Offset = entry.Length = 0;
    const auto blockSize = static_cast<uint64_t>(List->Raw.size());
    uint64_t offset = 0;
    // Sub-chunk headers that do not lie wholly inside the block end the walk;
    // a text whose size reaches past the block is cut at its end.
    while (offset + 8 <= blockSize) {
        const uint8_t* header = List->Raw.data() + offset;
        const FOURCC id = getLE32(header);
        const uint64_t size = getLE32(header + 4);
        const int index = InfoIdIndex(id);
        if (index >= 0) {
            TInfoEntry& entry = List->Entries[static_cast<size_t>(index)];
            // The offset points past the 8-byte header, so a found text never has offset 0, which
            // keeps 0 free to mean none. Example of the cut: block 20, header at 8, size 50 gives
            // Length min(50, 20 - 16) = 4.
            entry.Offset = static_cast<uint32_t>(offset + 8);
            entry.Length = static_cast<uint32_t>(std::min(size, blockSize - (offset + 8)));
        }
        // Odd sizes skip their pad byte; the 64-bit arithmetic keeps a size near 4 GiB from
        // wrapping, so such a size simply ends the loop. A repeated identifier later in the block
        // replaces the earlier offset.
        offset += 8 + size + (size & 1);
    }
    return RiffListOk;
}

namespace {

/// The entry's text without a copy; valid while the list is unchanged.
std::string_view infoTextView(const TInfoList& list, int index) {
    // Covers the -1 that InfoText(FOURCC) passes for an unknown identifier.
    if (index < 0 || index >= InfoIdCount)
        return {};
    const TInfoEntry& entry = list.Entries[static_cast<size_t>(index)];
    switch (entry.State) {
    case TListEntryState::Set:
        return entry.OwnText ? std::string_view(*entry.OwnText) : std::string_view{};
    case TListEntryState::Deleted:
        return {};
    case TListEntryState::Unchanged:
        break;
    }
    // Offset 0 means no stored text; the bound check also covers an offset beyond the current Raw.
    if (entry.Offset == 0 || entry.Offset > list.Raw.size())
        return {};
    // Length is clipped again to Raw, so the view never leaves the block.
    const size_t length = std::min<size_t>(entry.Length, list.Raw.size() - entry.Offset);
    return untilZero(list.Raw.data() + entry.Offset, length);
}

} // namespace

std::string InfoText(const TInfoList& List, int Index) { return std::string(infoTextView(List, Index)); }

std::string InfoText(const TInfoList& List, FOURCC Id) { return InfoText(List, InfoIdIndex(Id)); }

bool SetInfoText(TInfoList& List, FOURCC Id, std::string_view Text) {
    const int index = InfoIdIndex(Id);
    if (index < 0)
        return false;
    TInfoEntry& entry = List.Entries[static_cast<size_t>(index)];
    // A stored text ends at its first zero byte; so does ours.
    Text = Text.substr(0, Text.find('\0'));
    if (Text.empty()) {
        // Deleted hides the stored text from reading and writing, since Raw itself is kept.
        entry.OwnText.reset();
        entry.State = TListEntryState::Deleted;
    } else {
        entry.OwnText = std::string(Text);
        entry.State = TListEntryState::Set;
    }
    return true;
}

int64_t InfoListWrittenSize(const TInfoList* List) {
    if (!List)
        return 0;
    int64_t size = 0;
    for (int i = 0; i < InfoIdCount; ++i) {
        const std::string_view text = infoTextView(*List, i);
        if (!text.empty())
            size += 8 + padded(static_cast<int64_t>(text.size()) + 1);
    }
    // 12 is the LIST header (8) plus the INFO type (4); no text means no list, matching
    // WriteInfoList.
    return size == 0 ? 0 : size + 12;
}

int32_t WriteInfoList(RiffFile* File, const TInfoList* List) {
    if (!File || !List)
        return RiffListBadArgument;
    RiffChunkInfo list;
    // The LIST chunk opens only at the first non-empty text, so a list without texts writes
    // nothing.
    bool open = false;
    for (int i = 0; i < InfoIdCount; ++i) {
        const std::string_view text = infoTextView(*List, i);
        if (text.empty())
            continue;
        if (!open) {
            list.fccType = FOURCC_INFO;
            if (!File->createChunk(list, RiffFind::List))
                return RiffListFileError;
            open = true;
        }
        // The text goes out with its terminating zero.
        const uint8_t zero = 0;
        if (!writeChunk(*File, InfoIds()[static_cast<size_t>(i)].id, text.data(), static_cast<int64_t>(text.size()),
                        &zero, 1))
            return RiffListFileError;
    }
    // ascend writes the list's size from the current position and its pad byte, if any.
    if (open && !File->ascend(list))
        return RiffListFileError;
    return RiffListOk;
}

int32_t CopyInfoList(TInfoList* Dest, const TInfoList* Source) {
    if (!Dest || !Source)
        return RiffListBadArgument;
    for (int i = 0; i < InfoIdCount; ++i) {
        const std::string_view text = infoTextView(*Source, i);
        // Equal texts are left alone so their entries stay Unchanged; a source without a text does
        // not clear the destination's.
        if (text.empty() || text == infoTextView(*Dest, i))
            continue;
        TInfoEntry& entry = Dest->Entries[static_cast<size_t>(i)];
        try {
            entry.OwnText = std::string(text);
        } catch (const std::bad_alloc&) {
            return RiffListOutOfMemory;
        }
        entry.State = TListEntryState::Set;
    }
    return RiffListOk;
}

void FreeInfoList(std::unique_ptr<TInfoList>& List) { List.reset(); }

std::unique_ptr<TDispList> CreateDispList() { return std::make_unique<TDispList>(); }

int32_t ReadDispChunk(RiffFile* File, const RiffChunkInfo& ChunkInfo, TDispList* List) {
    if (!File || !List)
        return RiffListBadArgument;
    // A chunk of format number only carries no data, so no entry is added.
    if (ChunkInfo.cksize < 5)
        return RiffListOk;
    uint8_t format[4];
    // The format number is the first 4 data bytes, little-endian.
    if (!File->readExact(format, 4))
        return RiffListFileError;
    TDispEntry entry;
    entry.Format = getLE32(format);
    // skip 4 accounts for the format just read, so Data gets the rest, e.g. cksize 9 leaves 5
    // bytes.
    if (const int32_t rc = readChunkRest(*File, ChunkInfo, 4, entry.Data); rc != RiffListOk)
        return rc;
    try {
        List->Entries.push_back(std::move(entry));
    } catch (const std::bad_alloc&) {
        return RiffListOutOfMemory;
    }
    return RiffListOk;
}

const std::vector<uint8_t>* DispData(const TDispEntry& Entry) {
    switch (Entry.State) {
    case TListEntryState::Set:
        // Own data that is empty counts as none, so such an entry is not written.
        return Entry.OwnData.empty() ? nullptr : &Entry.OwnData;
    case TListEntryState::Deleted:
        return nullptr;
    case TListEntryState::Unchanged:
        break;
    }
    return Entry.Data.empty() ? nullptr : &Entry.Data;
}

void AddDispEntry(TDispList& List, uint32_t Format, std::vector<uint8_t> Data) {
    TDispEntry entry;
    entry.Format = Format;
    entry.OwnData = std::move(Data);
    entry.State = TListEntryState::Set;
    // push_back may throw bad_alloc; CopyDispList catches it.
    List.Entries.push_back(std::move(entry));
}

int64_t DispListWrittenSize(const TDispList* List) {
    if (!List)
        return 0;
    int64_t size = 0;
    for (const TDispEntry& entry : List->Entries) {
        if (!dispWritten(entry))
            continue;
        const auto payload = static_cast<int64_t>(dispPayload(entry).size());
        // A text "Hi" adds 8 + padded(4 + 2 + 1) = 16; a 5-byte bitmap adds 8 + padded(9) = 18. No
        // LIST header is counted, since the DISP chunks are written wherever the file stands.
        size += 8 + padded(4 + payload + (entry.Format == DispFormatText ? 1 : 0));
    }
    return size;
}

int32_t WriteDispList(RiffFile* File, const TDispList* List) {
    if (!File || !List)
        return RiffListBadArgument;
    for (const TDispEntry& entry : List->Entries) {
        if (!dispWritten(entry))
            continue;
        uint8_t format[4];
        putLE32(format, entry.Format);
        // A bitmap goes back as the bytes that were read; a text with its zero.
        const std::string payload(dispPayload(entry));
        const int64_t length = static_cast<int64_t>(payload.size()) + (entry.Format == DispFormatText ? 1 : 0);
        if (!writeChunk(*File, FOURCC_DISP, format, 4, payload.c_str(), length))
            return RiffListFileError;
    }
    return RiffListOk;
}

int32_t CopyDispList(TDispList* Dest, const TDispList* Source) {
    if (!Dest || !Source)
        return RiffListBadArgument;
    try {
        for (const TDispEntry& entry : Source->Entries) {
            const std::vector<uint8_t>* data = DispData(entry);
            // Format 0 entries are skipped; formats that are never written are still copied.
            // Copies go after what Dest holds, so copying twice doubles them.
            if (entry.Format == 0 || !data)
                continue;
            AddDispEntry(*Dest, entry.Format, *data);
        }
    } catch (const std::bad_alloc&) {
        return RiffListOutOfMemory;
    }
    return RiffListOk;
}

void FreeDispList(std::unique_ptr<TDispList>& List, bool FreeHead) {
    if (!List)
        return;
    // Without FreeHead the empty list object stays for reuse.
    List->Entries.clear();
    if (FreeHead)
        List.reset();
}

} // namespace engine
