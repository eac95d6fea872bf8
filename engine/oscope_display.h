#pragma once
// The oscilloscope: the samples of the last update drawn as traces. A
// connector can move each update to a crossing of a trigger level first.
//
// Threads: main thread only.

#include "engine/mm_display.h"

#include <vector>

namespace engine {

/// The oscilloscope: the samples of the last update, per channel, -1..1.
class TMMOscopeDisplay : public TMMDisplay {
public:
    TMMDisplayKind Kind() const override { return dkOscope; }

    /// Frames one update shows: 16..16384, default 512.
    int32_t Samples() const { return m_samples; }
    void SetSamples(int32_t Value);
    /// Which channel is drawn; both draws two traces.
    TMMDisplayChannel Channel() const { return m_channel; }
    void SetChannel(TMMDisplayChannel Value) { m_channel = Value; }

    /// The traces of the last update (one or two), Samples() values each.
    const std::vector<std::vector<float>>& Traces() const { return m_traces; }

    int32_t FramesPerUpdate() const override { return m_samples; }
    void ResetData() override;

protected:
    void Analyse(const TWaveFormatEx& Format, const void* Data) override;

private:
    int32_t m_samples = 512;
    TMMDisplayChannel m_channel = chBoth;
    std::vector<std::vector<float>> m_traces;
};

} // namespace engine
