#pragma once
// Where the AVI export takes its pictures: the slides lit at a moment of
// the show, mixed as the virtual screen shows them (the shared picture
// mixer in the program). Main thread only.

#include "engine/mm_dib.h"

#include <cstdint>

namespace mixdown {

class TFrameSource {
public:
    virtual ~TFrameSource() = default;
    /// Collects the slides lit at TimeMs (show time), mixes them and
    /// returns the picture as a new 24-bit bottom-up packed DIB; none when
    /// there is no picture to take.
    virtual engine::TPackedDIB FrameAt(int32_t TimeMs) = 0;
};

} // namespace mixdown
