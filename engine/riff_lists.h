#pragma once
// The descriptive parts of a wave file that pass through unchanged: the INFO
// list (texts such as name, artist, comments) and DISP chunks (a text or a
// bitmap that represents the file). They are read when a file is opened,
// kept with it, copied when a wave is saved under a new name and written
// when a written file is finished.
//
// Texts are bytes as stored (Windows-1252 in practice); they are converted
// only where they are shown.

#include "engine/riff_file.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

/// Result codes of the list operations.
enum : int32_t {
    RiffListOk = 0,
    RiffListBadArgument = 2,
    RiffListFileError = 3,
    RiffListOutOfMemory = 4,
};

/// The text identifiers of an INFO list, in the order they are written.
inline constexpr int InfoIdCount = 23;
struct InfoId {
    FOURCC id;
    const char* description;
};
const std::array<InfoId, InfoIdCount>& InfoIds();
/// Index of an identifier in InfoIds(), or -1.
int InfoIdIndex(FOURCC id);

enum class TListEntryState { Unchanged, Set, Deleted };

struct TInfoEntry {
    int Index = 0;       // into InfoIds()
    uint32_t Offset = 0; // start of the text in the raw block, 0 = none
    uint32_t Length = 0; // bytes of its sub-chunk that lie inside the block
    std::optional<std::string> OwnText;
    TListEntryState State = TListEntryState::Unchanged;
};

struct TInfoList {
    std::vector<uint8_t> Raw; // the INFO chunk's contents as read (after the type)
    std::array<TInfoEntry, InfoIdCount> Entries;
};

/// A new list with an entry for each identifier and no texts.
std::unique_ptr<TInfoList> CreateInfoList();
/// Reads the INFO chunk that File stands in (its type already read) into List.
/// Chunks of fewer than 5 bytes are skipped. Codes above.
int32_t ReadInfoList(RiffFile* File, const RiffChunkInfo& ChunkInfo, TInfoList* List);
/// Writes a LIST INFO chunk with every non-empty text in identifier order;
/// nothing when there is no text.
int32_t WriteInfoList(RiffFile* File, const TInfoList* List);
/// Gives every destination entry the non-empty texts of the source as own texts.
int32_t CopyInfoList(TInfoList* Dest, const TInfoList* Source);
void FreeInfoList(std::unique_ptr<TInfoList>& List);

/// The text of an entry: its own text when set, else the stored one up to
/// its terminator (or the end of its sub-chunk), else empty.
std::string InfoText(const TInfoList& List, int Index);
/// The text for an identifier; empty for unknown identifiers.
std::string InfoText(const TInfoList& List, FOURCC Id);
/// Sets an entry's own text; an empty text deletes it. False for an unknown identifier.
bool SetInfoText(TInfoList& List, FOURCC Id, std::string_view Text);

/// Clipboard formats a DISP chunk may carry that are written back.
inline constexpr uint32_t DispFormatText = 1;
inline constexpr uint32_t DispFormatBitmap = 8;

struct TDispEntry {
    uint32_t Format = 0;
    TListEntryState State = TListEntryState::Unchanged;
    std::vector<uint8_t> Data;    // as read
    std::vector<uint8_t> OwnData; // replaces Data when set
};

struct TDispList {
    std::vector<TDispEntry> Entries; // in file order
};

std::unique_ptr<TDispList> CreateDispList();
/// Reads the DISP chunk File stands in and appends its entry. Chunks of fewer
/// than 5 bytes are skipped.
int32_t ReadDispChunk(RiffFile* File, const RiffChunkInfo& ChunkInfo, TDispList* List);
/// Writes a DISP chunk for every text or bitmap entry that has data; other
/// formats are kept but never written.
int32_t WriteDispList(RiffFile* File, const TDispList* List);
/// Appends copies of every source entry with a format and data.
int32_t CopyDispList(TDispList* Dest, const TDispList* Source);
/// Frees the entries; with FreeHead also the list.
void FreeDispList(std::unique_ptr<TDispList>& List, bool FreeHead);

/// The data of an entry: own data when set, else the data as read, else none.
const std::vector<uint8_t>* DispData(const TDispEntry& Entry);
/// Appends an entry with own data.
void AddDispEntry(TDispList& List, uint32_t Format, std::vector<uint8_t> Data);

/// Bytes WriteInfoList and WriteDispList will add to a file.
int64_t InfoListWrittenSize(const TInfoList* List);
int64_t DispListWrittenSize(const TDispList* List);

} // namespace engine
