#pragma once
// Converting a 16-bit PCM wave file between the two project rates (44100 and
// 48000 Hz, or any pair in the same 147:160 ratio) with a fixed low-pass
// prototype of 9000 integer taps.
//
// The prototype is a Kaiser-windowed sinc built once; every output sample
// takes the taps shifted by its phase on the common grid of the two rates (a
// true polyphase filter), so the output carries no timing jitter. The inner
// product is 32 x 32-bit integer multiplications summed in 64 bits.

#include "engine/mm_object.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace engine {

/// Progress of a conversion: Sender is always null, Percent 0..100.
using TResampleProgressEvent = std::function<void(TObject* Sender, int32_t Percent)>;

/// Converts SourceName (16-bit PCM) to NewRate, same channels, into DestName.
/// True when the whole file was converted. False (every failure caught) for
/// an empty name, a source that is not 16-bit PCM, a pair of rates whose
/// reduced ratio is not 147:160 either way (the prototype would cut far into
/// their band), or a read or write failure. The result is written to a new
/// temporary file in DestName's folder and renamed over DestName only on
/// success, so a failure leaves DestName as it was. OnProgress fires with the
/// percentage of source bytes read whenever it changes; then the posted main
/// thread tasks run when called on the main thread.
bool ResampleWaveFile(const std::string& SourceName, const std::string& DestName, int32_t NewRate,
                      const TResampleProgressEvent& OnProgress = {});

namespace resample {

/// Taps of the whole prototype and entries of its stored rising half.
inline constexpr int32_t PrototypeTaps = 9000;
inline constexpr int32_t PrototypeHalf = PrototypeTaps / 2;

/// The rising half of the prototype (PrototypeHalf entries, the peak last);
/// the whole filter is this half followed by its mirror image.
const std::vector<double>& PrototypeTable();

/// The integer taps of the whole prototype: each table entry times
/// 2147483647 / the largest entry, rounded, mirrored into the second half.
/// Scale receives that factor.
std::vector<int32_t> BuildIntegerTaps(double& Scale);

/// Source and target rates divided by their common factors from 2 up to the
/// rounded square root of the smaller one, each as often as it divides both.
void ReduceRates(int32_t& Source, int32_t& Target);

/// Taps that one output sample uses: 9000 / T taken up.
int32_t TapsPerOutput(int32_t Target);

} // namespace resample
} // namespace engine
