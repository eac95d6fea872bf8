// The curve window's envelope point stream ("OBJ" with TEnvelopePoint
// objects) read into an envelope whose ranges the choice byte picks: a
// refused stream leaves the points alone; an accepted one gives an envelope
// that keeps its invariants, writes what it reads, and stores a user curve
// from it as the curve window does.
#include "arranger/envelope_form_model.h"
#include "arranger/envelope_model.h"
#include "engine/class_errors.h"
#include "fuzz/fuzz_support.h"

#include <cstdlib>
#include <vector>

using namespace arranger;

namespace {

std::vector<uint8_t> streamOf(const TEnvelopeModel& env) {
    engine::TMemoryStream out;
    env.WritePoints(out);
    return out.Bytes();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::workDir();
    fuzzsupport::Input input(data, size);
    const uint8_t choice = input.byte();
    const int32_t probe = int16_t(input.word());
    const auto bytes = input.rest();

    TEnvelopeModel env;
    env.SetRange(int32_t(choice & 3) * -500, (choice & 4) ? 11 : 1000 * (1 + (choice >> 5)), 0,
                 (choice & 8) ? 250 : 32768, 0);
    const std::vector<uint8_t> before = streamOf(env);
    try {
        engine::TMemoryStream in(std::vector<uint8_t>(bytes.begin(), bytes.end()));
        env.ReadPoints(in);
    } catch (const engine::EStreamError&) {
        if (streamOf(env) != before)
            std::abort();
        return 0;
    } catch (const engine::EClassNotFound&) {
        if (streamOf(env) != before)
            std::abort();
        return 0;
    }
    const int32_t count = env.PointCount();
    if (count < 2 || env.Point(0).X != env.RangeMinX() || env.Point(count - 1).X != env.RangeMaxX())
        std::abort();
    for (int32_t i = 0; i < count; ++i) {
        const engine::TMMEnvelopePoint& p = env.Point(i);
        if (p.Y < env.RangeMinY() || p.Y > env.RangeMaxY() || p.Selected ||
            (i > 0 && p.X < env.Point(i - 1).X))
            std::abort();
    }
    const std::vector<uint8_t> written = streamOf(env);
    TEnvelopeModel copy;
    copy.SetRange(env.RangeMinX(), env.RangeMaxX(), env.RangeMinY(), env.RangeMaxY(), 0);
    engine::TMemoryStream again(written);
    copy.ReadPoints(again);
    if (streamOf(copy) != written)
        std::abort();

    // What the curve window and the mouse do with what was read.
    env.HitPoint(probe % 256, probe % 128);
    env.ValueAt(probe);
    env.ScaleY(float(probe) / 64.0f);
    show::TCurveTable curves = show::ResetCurveTable();
    TEnvelopeModel shown;
    {
        TEnvelopeFormModel window(shown, nullptr, curves);
        engine::TMemoryStream curve(written);
        try {
            shown.ReadPoints(curve);
        } catch (const engine::EStreamError&) {
            // A curve holds at most 12 points; more are not read.
        }
        window.ScaleDown();
        window.Ok();
    }
    for (const show::TUserCurve& c : curves)
        for (uint16_t v : c.Values)
            if (v > 250)
                std::abort();
    return 0;
}
