#pragma once
// TMMFadeList: gain points along a wave, and ApplyFades, which scales PCM
// data by the gain ramps between them.
//
// A wave keeps two such lists: the volume fades the user edits (positions in
// samples of the wave) and the play fades built from them for reading
// (positions in bytes of the play list). While reading, the play fade list's
// cursor remembers where the last buffer ended and which gains were reached,
// so a ramp continues seamlessly across buffers.
//
// Gains are Q14: 16384 is unity, 0 silence. The kernels reproduce the
// stepping of the original integer loop exactly (a ramp from 0 to 16384 over
// 100 frames ends at 16301, not 16384): stored shows were mixed with it, and
// renders must stay sample-identical.

#include "engine/mm_record_list.h"
#include "engine/mm_stream.h"
#include "engine/pcm_format.h"

#include <array>
#include <cstdint>
#include <span>

namespace engine {

class TMMEnvelopeModel;

/// Unity gain in Q14.
inline constexpr int32_t FadeUnity = 16384;

struct TMMFadePoint {
    static constexpr std::size_t RecordSize = 20;

    int32_t Position =
        0; ///< volume list: sample of the wave; play list: byte of the play list; the sort key
    int32_t Level = 0;     ///< Q14 gain of the point
    int32_t LeftGain = 0;  ///< Q14 gain of the first channel, used by the kernels
    int32_t RightGain = 0; ///< Q14 gain of the second channel, used by the kernels
    bool Selected = false; ///< selected in an editor

    bool operator==(const TMMFadePoint&) const = default;
};

/// The stored record: four little-endian 32-bit integers and a 32-bit boolean.
std::array<uint8_t, TMMFadePoint::RecordSize> FadePointToBytes(const TMMFadePoint& Point);
/// Raises EReadError unless bytes holds exactly one record; any non-zero
/// boolean reads as true.
TMMFadePoint FadePointFromBytes(std::span<const uint8_t> bytes);
void WriteFadePoint(TStream& Stream, const TMMFadePoint& Point);
/// Raises EReadError when the stream ends inside the record.
TMMFadePoint ReadFadePoint(TStream& Stream);

/// Where reading stands in a play fade list. Position is the play-list byte
/// of the next buffer's first byte; the gains are those reached there.
struct TMMFadeCursor {
    int32_t Index = 0;
    int32_t Position = 0;
    int32_t LeftGain = 0;
    int32_t RightGain = 0;
};

/// The list fires no change events of its own: its owner announces changes.
/// Main thread, except that the reading thread moves the cursor of a play
/// fade list through ApplyFades while the wave is being played.
class TMMFadeList : public TMMRecordList<TMMFadePoint, &TMMFadePoint::Position> {
public:
    /// The point at Index, in place (range-checked).
    TMMFadePoint& Points(int32_t Index) { return Items(Index); }
    const TMMFadePoint& Points(int32_t Index) const { return Items(Index); }
    TMMFadePoint& GetPoint(int32_t Index) { return Items(Index); }
    /// The last point; the list-index error for an empty list.
    TMMFadePoint& Last() { return Items(Count() - 1); }
    bool IsSelected(int32_t Index) const { return Items(Index).Selected; }

    /// Inserts a copy strictly between the first and the last point, at a
    /// position no point has; with TakeLevel its Level becomes LevelAt of its
    /// position. An empty list takes any point; a list of one point refuses
    /// every point. False when refused (nothing changes).
    bool InsertPoint(const TMMFadePoint& Point, bool TakeLevel);

    /// The last point exactly at Position, -1 when none.
    int32_t IndexOfPosition(int32_t Position) const;

    /// The Level on the line between the points around Position; beyond the
    /// last point the last two points' line goes on. 0 before the first
    /// point, for fewer than two points, and when the two points do not
    /// ascend. Truncates toward zero.
    int32_t LevelAt(int32_t Position) const;

    /// Copies of Source's points with Selected cleared (a null source empties
    /// the list; any other class raises EConvertError).
    void AssignList(const TPersistent* Source) { Assign(Source); }

    /// One point per envelope point (Position its X, Level its Y, the other
    /// fields 0); a null envelope empties the list.
    void AssignEnvelope(const TMMEnvelopeModel* Envelope);
    /// Replaces every envelope point, the ends too, by one per fade point
    /// (X the Position, Y the Level), as one change: the first and the last
    /// point, then the inner ones in between, so the fades' end levels
    /// survive. Points that would not keep X ascending are left out; fewer
    /// than two fade points (or ends out of order) leave the envelope flat
    /// at BaseY.
    void AssignToEnvelope(TMMEnvelopeModel& Envelope) const;

    /// The reading cursor (play fade lists).
    TMMFadeCursor& Cursor() { return m_cursor; }
    const TMMFadeCursor& Cursor() const { return m_cursor; }

protected:
    void Changed() override {}
    void Changing() override {}
    void afterAssign() override;

private:
    TMMFadeCursor m_cursor;
};

/// Scales Bytes bytes of PCM data in place by the ramps of FadeList, whose
/// cursor says which play-list byte Buffer starts at; the cursor moves on.
/// 8- and 16-bit PCM of one or two channels only; other data are left alone.
/// Data after the last point keep their values. Returns true when a sample
/// was clipped. Allocates nothing and takes no lock: safe on the audio
/// thread.
bool ApplyFades(const TWaveFormatEx* Format, void* Buffer, int32_t Bytes, TMMFadeList& FadeList);

} // namespace engine
