#pragma once
// Floating-point helpers. They follow IEEE arithmetic: a logarithm of 0 is
// -infinity, of a negative number NaN, and FloatMod by 0 gives NaN; none of
// them raises except FloorInt, whose result must fit an integer. Pure; any
// thread.

#include <cstdint>

namespace engine {

double MinFloat(double a, double b);
double MaxFloat(double a, double b);
/// lo when value < lo, else the smaller of value and hi.
double LimitFloat(double value, double lo, double hi);
/// value clamped into the range between a and b, whichever of them is larger.
double LimitFloatRange(double value, double a, double b);
/// x - y*Int(x/y) with the quotient truncated toward zero (the sign follows x).
double FloatMod(double x, double y);
/// The largest integer not above x. Raises EArithmeticFault when x is NaN or
/// the result does not fit 32 bits.
int32_t FloorInt(double x);
/// The nearest integer to x (halves to even), held to lo..hi; NaN gives lo.
/// For pixel and value conversions that must not fail on huge inputs.
int32_t NearestIntClamped(double x, int32_t lo = INT32_MIN, int32_t hi = INT32_MAX);
/// x truncated toward zero, held to the 32-bit range; NaN gives 0.
int32_t TruncIntClamped(double x);
double LnFloat(double x);
double Log2Float(double x);
double Log10Float(double x);
/// base raised to exponent, computed as 2^(exponent*log2(base)): the base
/// must be positive (0 gives 0 for a positive exponent, a negative base NaN).
double PowerFloat(double base, double exponent);

} // namespace engine
