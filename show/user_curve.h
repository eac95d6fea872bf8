#pragma once
// The 15 user brightness curves a slide cue's fade may follow instead of a
// straight line. Each curve is 12 points over the fade's length, 0 standing
// for the fade's low level and 250 for its high level; a fade-out reads its
// curve backwards. The curve editor and the project reader write the table;
// the cue lists only read it, and the players read the copy published with
// the show snapshot (show/show_snapshot.h).

#include <array>
#include <cstdint>
#include <string>

namespace show {

inline constexpr int32_t UserCurveCount = 15;
inline constexpr int32_t UserCurvePoints = 12;
/// The value of a curve point that stands for the fade's high level.
inline constexpr int32_t UserCurveTop = 250;

struct TUserCurve {
    std::array<uint8_t, UserCurvePoints> Flags{};   // per point, for the curve editor
    std::array<uint16_t, UserCurvePoints> Values{}; // 0..250 as stored; clamped where read
    std::string Name;                               // Windows-1252

    bool operator==(const TUserCurve&) const = default;
};

/// Curves 1..15 at indexes 0..14.
using TCurveTable = std::array<TUserCurve, UserCurveCount>;

/// A curve in the state of a new project: a straight line (point i is
/// i * 250 div 11), flags 1 at the two end points, named "ENV<number>".
TUserCurve ResetUserCurve(int32_t Number);
/// Every curve of the table in its reset state.
TCurveTable ResetCurveTable();

/// The program's curves, reset until a project sets them. Main thread; the
/// players read the published copy.
extern TCurveTable CurveTable;

} // namespace show
