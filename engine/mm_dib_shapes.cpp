// The canvas's ellipses: the filled ellipse by a midpoint walk and the
// elliptic arc by a weighted outline walk with pseudo-angles. All
// intermediates are 64-bit: the weights grow with the square of the radius
// and the decisions with its cube, past 32 bits from about 1000 pixels.
#include "engine/dib_pixels.h"
#include "engine/mm_dib_canvas.h"

#include <array>
#include <cmath>

namespace engine {

namespace {

using dib::Op;

// Radii beyond this lie far outside any canvas (callers keep coordinates
// within +-16384); they draw nothing, so every product stays far below 2^63.
constexpr int64_t kMaxRadius = 1 << 16;

// Entry i: 8192 * sin(i degrees), rounded.
const std::array<int32_t, 360>& sineTable() {
    static const std::array<int32_t, 360> table = [] {
        std::array<int32_t, 360> t{};
        for (size_t i = 0; i < t.size(); ++i)
            t[i] = int32_t(std::lround(8192.0 * std::sin(double(i) * M_PI / 180.0)));
        return t;
    }();
    return table;
}

int32_t sine(int64_t degrees) {
    return sineTable()[size_t(((degrees % 360) + 360) % 360)];
}

int64_t floorDiv(int64_t a, int64_t b) {
    const int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

struct Offset {
    int64_t x;
    int64_t y;
};

// The point of an angle relative to the centre; screen rows grow downwards.
Offset pointOf(int64_t angle, int64_t rx, int64_t ry) {
    return {floorDiv(sine(angle + 90) * rx, 8192), -floorDiv(sine(angle) * ry, 8192)};
}

// A number that grows with the angle of an offset, quadrant by quadrant.
// The quadrants lie 2^18 apart, so the order holds for every radius drawn
// (it needs more than twice the radius).
constexpr int64_t kQuadrant = int64_t(1) << 18;

int64_t pseudoAngle(Offset o) {
    const int64_t x = o.x;
    const int64_t y = -o.y;
    if (x >= 0 && y >= 0)
        return y - x;
    if (x < 0 && y >= 0)
        return kQuadrant - x - y;
    if (x < 0)
        return 2 * kQuadrant + x - y;
    return 3 * kQuadrant + x + y;
}

} // namespace

void TMMDIBCanvas::DIBFillEllipse(int32_t CX, int32_t CY, int32_t RX, int32_t RY) {
    if (!m_drawing || RX <= 0 || RY <= 0 || RX > kMaxRadius || RY > kMaxRadius)
        return;
    const TDIBDrawState& s = s_drawState;
    const int64_t a2 = int64_t(RX) * RX;
    const int64_t b2 = int64_t(RY) * RY;
    int64_t x = 0;
    int64_t y = RY;
    int64_t d = b2 - 2 * RY * a2 + a2;
    // A row's span is final when the walk leaves the row; it is drawn then.
    auto leaveRow = [&](int64_t row, int64_t halfWidth) {
        dib::spanH(s, CX - halfWidth, CX + halfWidth + 1, CY - row, Op::Set, s.Color);
        if (row != 0)
            dib::spanH(s, CX - halfWidth, CX + halfWidth + 1, CY + row, Op::Set, s.Color);
    };
    while (y >= 0) {
        const int64_t spanX = x;
        bool stepY;
        bool stepX;
        if (d >= 0) {
            stepY = true;
            stepX = !(2 * d - 2 * x * b2 - b2 > 0);
        } else {
            stepX = true;
            stepY = 2 * d + 2 * y * a2 - a2 > 0;
        }
        if (stepY)
            leaveRow(y, spanX);
        if (stepX && stepY) {
            ++x;
            --y;
            d += 2 * x * b2 - 2 * y * a2 + a2 + b2;
        } else if (stepY) {
            --y;
            d += -2 * y * a2 + a2;
        } else {
            ++x;
            d += 2 * x * b2 + b2;
        }
    }
}

void TMMDIBCanvas::DIBArc(int32_t CX, int32_t CY, int32_t Angle1, int32_t Angle2, int32_t RX,
                          int32_t RY) {
    if (!m_drawing || RX <= 0 || RY <= 0 || RX > kMaxRadius || RY > kMaxRadius)
        return;
    if (int64_t(Angle2) - Angle1 == 0)
        return;
    const TDIBDrawState& s = s_drawState;
    const Offset p1 = pointOf(Angle1, RX, RY);
    const Offset p2 = pointOf(Angle2, RX, RY);
    const uint16_t span = uint16_t(uint32_t(Angle2) - uint32_t(Angle1));
    const bool samePoint = p1.x == p2.x && p1.y == p2.y;
    if ((samePoint && span < 350) || (!samePoint && span < 2)) {
        dib::plot(s, int64_t(CX) + p2.x, int64_t(CY) + p2.y, Op::Set, s.Color);
        return;
    }
    const int64_t from = pseudoAngle(p1);
    const int64_t to = pseudoAngle(p2);
    const bool wraps = to <= from;
    auto onArc = [&](Offset o) {
        const int64_t p = pseudoAngle(o);
        return wraps ? (p >= from || p <= to) : (p >= from && p <= to);
    };
    auto plotQuadrants = [&](int64_t x, int64_t y) {
        const std::array<Offset, 4> offsets = {{{x, y}, {-x, y}, {x, -y}, {-x, -y}}};
        for (size_t i = 0; i < offsets.size(); ++i) {
            // Each offset once: on the axes the mirrored ones repeat it.
            if ((x == 0 && (i & 1)) || (y == 0 && (i & 2)))
                continue;
            if (onArc(offsets[i]))
                dib::plot(s, CX + offsets[i].x, CY + offsets[i].y, Op::Set, s.Color);
        }
    };

    const int64_t m = std::max(RX, RY);
    const int64_t M = 100 * m * m;
    const int64_t A = M / RX / RX;
    const int64_t q = M / RY;
    const int64_t B = q / RY;
    int64_t x = 0;
    int64_t y = RY;
    int64_t S = 0;
    int64_t T = 2 * q;
    int64_t d = q * RY - M;
    while (S < T) {
        plotQuadrants(x, y);
        const int64_t U = T - B;
        const int64_t V = S + A;
        if (2 * V + 2 * d >= U) {
            --y;
            d -= U;
            T = U - B;
        }
        ++x;
        d += V;
        S = V + A;
    }
    while (y >= 0) {
        plotQuadrants(x, y);
        const int64_t U = T - B;
        const int64_t V = S + A;
        if (V / 2 + d <= U) {
            ++x;
            d += V;
            S = V + A;
        }
        --y;
        d -= U;
        T = U - B;
    }
}

} // namespace engine
