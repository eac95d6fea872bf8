#pragma once
// A local date and time that never moves, for the header packets of tests
// that compare two encoders' output.

#include "control/cue_signal.h"

#include <cstdint>

namespace control::testing {

class TFixedLocalClock : public TLocalClock {
public:
    explicit TFixedLocalClock(int64_t Ms = 45296789) : m_ms(Ms) {}
    int64_t LocalMilliseconds() const override { return m_ms; }

private:
    int64_t m_ms;
};

} // namespace control::testing
