#pragma once
// Integer multiply-divide routines. Every product is formed in 64 bits (or
// wider), so no intermediate product overflows.
//
// A divisor of 0, or a quotient that does not fit the result type, is a
// checked precondition: the routine raises EArithmeticFault instead of
// returning a wrong number. Callers are expected never to provoke it; the
// check turns a would-be hardware fault into a catchable, testable error.
// All routines are pure and may be called from any thread, including the
// audio thread (they allocate only when they raise).

#include <cstdint>
#include <stdexcept>

namespace engine {

/// Raised by the integer routines for a divisor of 0 or a result that does
/// not fit its integer type.
class EArithmeticFault : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace detail {
[[noreturn]] void raiseDivideByZero(const char* routine);
[[noreturn]] void raiseResultOverflow(const char* routine);

inline int32_t checkedInt32(int64_t value, const char* routine) {
    if (value < INT32_MIN || value > INT32_MAX)
        raiseResultOverflow(routine);
    return static_cast<int32_t>(value);
}
} // namespace detail

/// a*b div c, truncated toward zero. The product is exact (64 bits), so the
/// result is exact whenever the quotient fits 32 bits.
inline int32_t MulDiv32(int32_t a, int32_t b, int32_t c) {
    if (c == 0)
        detail::raiseDivideByZero("MulDiv32");
    return detail::checkedInt32(int64_t{a} * b / c, "MulDiv32");
}

/// q + (2*r) div c with q = a*b div c and r = a*b mod c (r has the sign of
/// the dividend): halves round away from zero. The doubled remainder is
/// formed in 64 bits: in 32 bits it wraps once |c| exceeds 2^30 (about 10^9)
/// and the result would be off by one.
inline int32_t MulDivRound(int32_t a, int32_t b, int32_t c) {
    if (c == 0)
        detail::raiseDivideByZero("MulDivRound");
    const int64_t product = int64_t{a} * b;
    const int64_t q = product / c;
    const int64_t r = product % c;
    return detail::checkedInt32(q + (2 * r) / c, "MulDivRound");
}

/// ((X - X0)*Y1 + (X1 - X)*Y0) div (X1 - X0), truncated toward zero. The
/// differences, products and sum are formed wide enough that none wraps.
int32_t LinearInterpolate(int32_t X, int32_t X0, int32_t X1, int32_t Y0, int32_t Y1);

/// a*b div c + d, the quotient truncated toward zero, formed in 128 bits
/// and held to the 32-bit range instead of raising: for scaling and
/// interpolating stored coordinates whose differences need 33 bits. A
/// divisor of 0 raises EArithmeticFault.
int32_t MulDivAddSaturated(int64_t a, int64_t b, int64_t c, int64_t d);

/// The same expression in extended floating point, rounded to the nearest
/// integer (halves to even).
int32_t LinearInterpolateRound(int32_t X, int32_t X0, int32_t X1, int32_t Y0, int32_t Y1);

/// True when a*b = c*d as exact 64-bit products.
inline bool ProductsEqual(int32_t a, int32_t b, int32_t c, int32_t d) {
    return int64_t{a} * b == int64_t{c} * d;
}

/// a*b/c for 64-bit integers, computed in extended floating point and
/// rounded to the nearest integer (halves to even). Exact while a*b needs no
/// more than 64 significant bits.
int64_t MulDiv64(int64_t a, int64_t b, int64_t c);

/// Left and right levels of a volume at a balance of -Range..+Range: the
/// side the balance leans towards keeps Volume, the other side gets
/// Volume*(Range - |Balance|)/Range rounded to nearest, halves away from
/// zero. A Range of 0 or less leaves both levels at Volume.
void BalanceToLevels(int32_t Range, int32_t Volume, int32_t Balance, int32_t& Left, int32_t& Right);

} // namespace engine
