#pragma once
// What the engine's device components share (wave output and input, the
// high-resolution timer): the callback modes and the refusal of
// interrupt-time callbacks, the format band test, the texts of device
// errors and how long their waits for a device or a thread may take.

#include "engine/pcm_format.h"

#include "platform/wave_device.h"

#include <cstdint>
#include <string>

namespace engine {

/// How a device component hands its notices on: to the main thread, at
/// once in the device's or timer's own thread, or to a thread of its own.
enum TMMCBMode : int32_t { cmWindow = 0, cmCallback = 1, cmThread = 2 };

/// Whether Mode may be chosen. Callbacks at interrupt time were only ever
/// allowed on one old platform: elsewhere cmCallback shows the refusal and
/// is not taken. Main thread.
bool AcceptCallBackMode(TMMCBMode Mode);

/// The capability bit of a PCM format's band, read as the band test always
/// has read it: the rate as 16 bits (so 88200 and 96000 Hz fall into the
/// 44 kHz band); 0 for rates, channels and bits outside the bands, which
/// pass on the device's query alone.
uint32_t WaveFormatBandBit(const TWaveFormatEx& Format);

/// Whether output (or input) device Id takes Format: false for an Id
/// outside -1..count-1 or no format, else the device's own query and, for
/// PCM, the band bit of its capabilities.
bool QueryDeviceFormat(bool Output, int32_t Id, const TWaveFormatEx* Format);

/// Prefix (the failing call, "WaveOutOpen:"), LF, CR and the device's text
/// for Error (engine text 86 when the device has none).
std::string DeviceErrorMessage(bool Output, const char* Prefix, platform::MMRESULT Error);

/// Prefix, LF, CR and engine text TextId.
std::string PrefixedText(const char* Prefix, int32_t TextId);

/// The longest wait for a device's notice or a component's thread, in ms of
/// real time (5000). It only guards against a stuck device: a wait that runs
/// out is reported as an error and frees nothing the device still holds.
int DeviceWaitMs();
/// Tests shorten the guard for the cases that run into it.
void SetDeviceWaitMs(int Ms);

} // namespace engine
