#pragma once
// What the virtual wave device records: the samples of a WAV file (its
// header and chunks are not audio), or a tone. Used where the device is
// selected with a source file ("virtual:source=FILE", see
// platform/wave_device_list.h), by the wave input before it opens, and by
// tests.

#include "engine/pcm_format.h"

#include "platform/virtual_wave_device.h"

#include <cstdint>
#include <filesystem>
#include <vector>

namespace engine {

/// The samples of a WAV file; the bytes of any other file (raw samples).
/// Empty when the file cannot be read.
std::vector<uint8_t> VirtualInputSamples(const std::filesystem::path& File);

/// Seconds of a sine of Hz at PeakDb (dB below full scale) in Format
/// (8- or 16-bit PCM, every channel alike).
std::vector<uint8_t> ToneSamples(const TWaveFormatEx& Format, double Hz, double PeakDb, double Seconds);

/// Gives the device its source file's samples in Format, the format the
/// input opens with, when that file is a WAV file: a wave of another rate,
/// width or channels is converted (recorded as it stands it would come out
/// at the wrong speed and pitch). False when it cannot be converted: the
/// input must refuse to open. Nothing for other files (the device records
/// them as raw bytes), true.
bool UseWaveSourceFile(platform::VirtualWaveDevice& Device, const TWaveFormatEx& Format);

} // namespace engine
