// What an encoder handle points to: input and output formats, the
// configuration, one of two engine roles and the buffers that turn a stream
// of PCM blocks of any size into whole granules. Used by one thread at a time.
#pragma once

#include "codec/kodra.h"
#include "codec/lame_engine.h"
#include "codec/resampler.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace kodra {

class EncoderInstance {
public:
    // Samples a channel in one granule of the engine.
    static constexpr int kGranuleFrames = 576;
    // Smallest output buffer for a call that encodes a granule or flushes.
    static constexpr int kMinimumOutputBytes = LameEngine::outputBytesFor(kGranuleFrames);

    // Null for arguments no engine can serve or when the engine set-up fails.
    static std::unique_ptr<EncoderInstance> open(int sampleRate, int channels, int quality);

    // Handles from the exports are checked against this before use.
    bool isValid() const { return m_tag == kTag; }
    ~EncoderInstance();

    int32_t encode(const void* input, int32_t length, int32_t* consumed, uint8_t* output,
                   int32_t size);
    const SupportedFormatList* supportedFormats();
    bool setOutputFormat(const OutputFormat& format);
    const EncoderConfiguration* configuration() const { return &m_config; }
    bool setConfiguration(const EncoderConfiguration& config);

    static int defaultBitRate(int sampleRate, int channels);

private:
    // Everything a set call changes; a failed restart puts it back.
    struct Settings {
        int outputRate = 0;
        int outputChannels = 0;
        int bitRate = 0;
        EncoderConfiguration config{};
    };

    EncoderInstance(int sampleRate, int channels, int quality);
    Settings settings() const;
    void apply(const Settings& settings);
    bool start();
    void stop();
    bool restart(const Settings& previous);
    EngineParameters engineParameters() const;

    int32_t encodeWithRateEngine(const uint8_t* input, int32_t length, int32_t* consumed,
                                 uint8_t* output, int32_t size);
    int32_t encodeGranules(const uint8_t* input, int32_t length, int32_t* consumed, uint8_t* output,
                           int32_t size);
    std::size_t takeInput(const uint8_t* input, std::size_t samples);
    std::size_t convertInto(const uint8_t* input, std::size_t samples, float* target,
                            std::size_t room) const;
    void moveQueuedIntoGranule();
    void padGranule();
    bool granuleFull() const { return m_granuleFill == m_granule.size(); }
    int encodeGranule(uint8_t* output, int32_t size);

    static constexpr uint32_t kTag = 0x4B454E43; // "KENC"
    uint32_t m_tag = kTag;

    int m_inputChannels;
    float m_inputRate;
    int m_quality;

    int m_outputRate = 0;
    int m_outputChannels = 0;
    int m_bitRate = 0;
    EncoderConfiguration m_config{};

    // Engine fed at the input rate, which converts the rate and buffers on
    // its own; in use for formats that need it.
    std::unique_ptr<LameEngine> m_rateEngine;
    // Engine fed one granule at a time at the output rate.
    std::unique_ptr<LameEngine> m_granuleEngine;
    std::vector<float> m_granule; // interleaved, kGranuleFrames x channels
    std::size_t m_granuleFill = 0;
    int m_granuleChannels = 0;
    bool m_inputEnded = false;
    bool m_drained = false;
    bool m_resamplerFailed = false;

    std::unique_ptr<Resampler> m_resampler;
    bool m_downMix = false;
    SampleQueue m_converted; // resampled samples not yet in the granule

    std::vector<float> m_left; // de-interleaved engine input
    std::vector<float> m_right;

    SupportedFormatList m_formats{};
};

} // namespace kodra
