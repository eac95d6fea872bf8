#pragma once
// The time code in bit 0 of the right channel of 16-bit stereo sound at
// 44100 Hz, read by libltc: the frame numbers of every frame it decodes
// ((hours x 60 + minutes) x 60 + seconds) x 25 + frames.

#include <cstdint>
#include <vector>

namespace mixdowntest {

std::vector<int32_t> TimeCodeFrames(const std::vector<uint8_t>& StereoBytes);

} // namespace mixdowntest
