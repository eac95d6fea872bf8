/*
 * Builds each user curve in its reset state and fills the program's curve table with those curves
 * during static initialisation.
 */
#include "show/user_curve.h"

namespace show {

TUserCurve ResetUserCurve(int32_t Number) {
    TUserCurve curve;
    // Integer division truncates, so point 5 is 5 * 250 / 11 = 113 and point 11 is exactly 250.
    for (int32_t i = 0; i < UserCurvePoints; ++i)
        curve.Values[std::size_t(i)] = uint16_t(i * UserCurveTop / (UserCurvePoints - 1));
    curve.Flags.front() = 1;
    curve.Flags.back() = 1;
    curve.Name = "ENV" + std::to_string(Number);
    return curve;
}

TCurveTable ResetCurveTable() {
    TCurveTable table;
    for (int32_t n = 1; n <= UserCurveCount; ++n)
        table[std::size_t(n - 1)] = ResetUserCurve(n);
    return table;
}

TCurveTable CurveTable = ResetCurveTable();

} // namespace show
