#pragma once
// The tags and fixed sizes of the project and block files' records and
// lines, shared by the writer and the reader (control/show_file.h has the
// layout of the file).

#include "control/show_file_format.h"
#include "show/stored_texts.h"

#include <cstdint>
#include <string_view>

namespace control {

inline constexpr std::string_view VersionLine = "VersionID=51000";
inline constexpr std::string_view AuxLinesKey = "AUXLINES=";
/// The lines between "AUXLINES=" and the records: MIMA and 11 fillers.
inline constexpr int32_t AuxLineCount = 12;
inline constexpr std::string_view FillerLine = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";

inline constexpr uint32_t TagMIMA = MakeTag('M', 'I', 'M', 'A');
inline constexpr uint32_t TagENVP = MakeTag('E', 'N', 'V', 'P');
inline constexpr uint32_t TagENVT = MakeTag('E', 'N', 'V', 'T');
inline constexpr uint32_t TagATRA = MakeTag('A', 'T', 'R', 'A');
inline constexpr uint32_t TagDTRA = MakeTag('D', 'T', 'R', 'A');
inline constexpr uint32_t TagMARK = MakeTag('M', 'A', 'R', 'K');
inline constexpr uint32_t TagFTIT = MakeTag('F', 'T', 'I', 'T');
inline constexpr uint32_t TagRULT = MakeTag('R', 'U', 'L', 'T');
inline constexpr uint32_t TagAUXE = MakeTag('A', 'U', 'X', 'E');
inline constexpr uint32_t TagCue = 0xDADADADA;
inline constexpr uint32_t TagCUTT = MakeTag('C', 'U', 'T', 'T');
inline constexpr uint32_t TagSample = 0xADADADAD;
inline constexpr uint32_t TagVOLQ = MakeTag('V', 'O', 'L', 'Q');
inline constexpr uint32_t TagWAVE = MakeTag('W', 'A', 'V', 'E');
inline constexpr uint32_t TagName = MakeTag('3', '3', '3', '3');
inline constexpr uint32_t TagComment = MakeTag('4', '4', '4', '4');
inline constexpr uint32_t TagEAUX = MakeTag('E', 'A', 'U', 'X');
inline constexpr uint32_t TagEDIA = MakeTag('E', 'D', 'I', 'A');
inline constexpr uint32_t TagEAUD = MakeTag('E', 'A', 'U', 'D');
// Read, no longer written.
inline constexpr uint32_t TagDTIT = MakeTag('D', 'T', 'I', 'T');
inline constexpr uint32_t TagETIT = MakeTag('E', 'T', 'I', 'T');
inline constexpr uint32_t TagXTIT = MakeTag('X', 'T', 'I', 'T');
inline constexpr uint32_t TagQULT = MakeTag('Q', 'U', 'L', 'T');
inline constexpr uint32_t TagXULT = MakeTag('X', 'U', 'L', 'T');
inline constexpr uint32_t TagVOLP = MakeTag('V', 'O', 'L', 'P');

inline constexpr std::string_view NamePrefix = "3333=";
inline constexpr std::string_view CommentPrefix = "4444=";
inline constexpr std::string_view WavePrefix = "WAVE=";

// Record lengths without their texts.
inline constexpr int32_t MimaLength = 25;
inline constexpr int32_t EnvpLength = 38;
inline constexpr int32_t LaneRecordLength = 18; // ATRA, DTRA; the title from 19
inline constexpr int32_t MarkLength = 38;
inline constexpr int32_t SlideRecordLength = 17; // FTIT, RULT; title and source from 18
inline constexpr int32_t AuxeLength = 29;        // the title from 30
inline constexpr int32_t CueLength = 38;
inline constexpr int32_t SampleLength = 38;
/// CUTT, VOLQ, VOLP: the count at 5, pairs of 32-bit values from 9, one
/// closing byte.
inline constexpr int32_t PairListHead = 8;

/// The slide cue record's tray byte for the light table.
inline constexpr uint8_t LightTableTrayByte = 255;

// Limits of texts copied from a fixed position (paths are never cut).
inline constexpr std::size_t TextLimit = 120;
inline constexpr std::size_t TitleLimit = 80; // lanes, markers, aux cues
inline constexpr std::size_t CommentLimit = 255;
// The editors take no more than these read back (show/stored_texts.h).
static_assert(show::SlideTitleField.Limit == TextLimit &&
              show::SampleTitleField.Limit == TextLimit && show::CurveNameField.Limit == TextLimit);
static_assert(show::LaneTitleField.Limit == TitleLimit && show::AuxTitleField.Limit == TitleLimit &&
              show::MarkerNameField.Limit == TitleLimit);
static_assert(show::MarkerCommentField.Limit == CommentLimit);

} // namespace control
