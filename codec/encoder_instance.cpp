/*
 * Turns blocks of 16-bit or float PCM of any size into MP3 output through one of two LameEngine
 * roles, which start() picks from the quality, the rate pair and the bit rate. The rate engine
 * takes frames at the input rate, in chunks sized to the output room. The granule path converts
 * input into m_granule, averaged to mono and sent through Resampler into the m_converted queue
 * where needed, and hands the engine one 576-frame granule at a time. Set calls save the old
 * Settings, change fields and go through restart(), which falls back to the saved settings on
 * failure. A call with length 0 ends the input; later calls drain what is buffered and flush the
 * engine once.
 */
#include "codec/encoder_instance.h"

#include <algorithm>
#include <cstring>

namespace kodra {
namespace {

// Indexed by m_quality, which open() limits to 0, 1 or 2.
constexpr int kEngineQuality[] = {0, 5, 9};
// Largest chunk of frames given to the rate engine in one call; m_left and m_right are sized to it
// on that path.
constexpr int kMaxRateEngineFrames = 4608;

// True when the granule engine can serve the rate pair behind our own
// resampler at full quality.
bool simpleRatio(int inputRate, int outputRate) {
    if (outputRate <= 0) {
        return false;
    }
    // Integer down-sampling factors: 48000 to 24000 matches factor 2, 44100 to 11025 matches
    // factor 4 and 48000 to 8000 matches factor 6.
    for (int factor : {2, 3, 4, 6}) {
        if (inputRate == factor * outputRate) {
            return true;
        }
    }
    // The one fractional ratio accepted is 3:2: 48000 to 32000 gives 96000 == 96000, while 44100
    // to 32000 gives 88200 against 96000 and is refused.
    return 2 * inputRate == 3 * outputRate;
}

// Reads sample index from interleaved input, as a native-endian int16 when is16Bit and as a float
// otherwise. memcpy avoids misaligned reads, and 16-bit values keep their integer scale.
float readSample(const uint8_t* input, std::size_t index, bool is16Bit) {
    if (is16Bit) {
        int16_t value;
        std::memcpy(&value, input + index * 2, sizeof value);
        return static_cast<float>(value);
    }
    float value;
    std::memcpy(&value, input + index * 4, sizeof value);
    return value;
}

} // namespace

// Looks up the per-channel rate for the sample rate and multiplies it by the channel count: 44100
// stereo gives 64000 × 2 = 128000, and 22050 mono gives 32000. A rate not in the table gives 0.
int EncoderInstance::defaultBitRate(int sampleRate, int channels) {
    int perChannel = 0;
    switch (sampleRate) {
    case 8000:
        perChannel = 8000;
        break;
    case 11025:
    case 12000:
        perChannel = 16000;
        break;
    case 16000:
        perChannel = 24000;
        break;
    case 22050:
    case 24000:
        perChannel = 32000;
        break;
    case 32000:
        perChannel = 48000;
        break;
    case 44100:
    case 48000:
        perChannel = 64000;
        break;
    default:
        perChannel = 0;
        break;
    }
    return perChannel * channels;
}

EncoderInstance::EncoderInstance(int sampleRate, int channels, int quality)
    : m_inputChannels(channels), m_inputRate(static_cast<float>(sampleRate)), m_quality(quality),
      m_outputRate(sampleRate), m_outputChannels(channels),
      m_bitRate(defaultBitRate(sampleRate, channels)) {
    // With OptionWord2 at 1 the engine's reservoir stays on, and with OptionWord4 at 1 strict ISO
    // is on in engineParameters(); setOutputFormat also retries mono only while OptionWord4 is
    // set.
    m_config.OptionWord2 = 1;
    m_config.OptionWord3 = 1;
    m_config.OptionWord4 = 1;
}

EncoderInstance::~EncoderInstance() {
    // stop() frees the engines and buffers, and clearing the tag then makes isValid() false.
    stop();
    m_tag = 0;
}

std::unique_ptr<EncoderInstance> EncoderInstance::open(int sampleRate, int channels, int quality) {
    // Accepts only 1 or 2 channels and quality 0 to 2, which also keeps the kEngineQuality index
    // in bounds.
    if (sampleRate <= 0 || channels < 1 || channels > 2 || quality < 0 || quality > 2) {
        return nullptr;
    }
    std::unique_ptr<EncoderInstance> instance(new EncoderInstance(sampleRate, channels, quality));
    // An instance whose engines cannot be built is freed here by the unique_ptr, so the caller
    // gets either a started encoder or null.
    if (!instance->start()) {
        return nullptr;
    }
    return instance;
}

// Snapshot of every field a set call may change, taken before the change so restart() can put it
// back.
EncoderInstance::Settings EncoderInstance::settings() const {
    return Settings{m_outputRate, m_outputChannels, m_bitRate, m_config};
}

void EncoderInstance::apply(const Settings& settings) {
    m_outputRate = settings.outputRate;
    m_outputChannels = settings.outputChannels;
    m_bitRate = settings.bitRate;
    m_config = settings.config;
}

EngineParameters EncoderInstance::engineParameters() const {
    EngineParameters p;
    p.quality = kEngineQuality[m_quality];
    p.stereoMode = m_config.StereoMode;
    // The three header flags pack into bits 0 to 2, so HeaderBit0 and HeaderBit2 together give 1 |
    // 4 = 5; below that, a lowpass of 0 or less is passed as 0.
    p.headerBits = (m_config.HeaderBit0 ? 1 : 0) | (m_config.HeaderBit1 ? 2 : 0) |
                   (m_config.HeaderBit2 ? 4 : 0);
    p.lowpass = m_config.LowpassFrequency > 0.0f ? m_config.LowpassFrequency : 0.0f;
    p.noReservoir = m_config.OptionWord2 == 0;
    p.strictIso = m_config.OptionWord4 != 0;
    p.vbrQuality = m_config.VbrQuality;
    return p;
}

// Picks one engine role and builds it, returning false when a required part cannot be made. It
// overwrites the lowpass and encoder delay in m_config with the values the built engine and
// resampler report.
bool EncoderInstance::start() {
    const int inputRate = static_cast<int>(m_inputRate);
    const bool simple = simpleRatio(inputRate, m_outputRate);
    bool useRateEngine = false;
    bool useResampler = false;
    // With VBR neither flag is set, so the granule engine takes the input at its own rate; output
    // rates below 16000 are refused.
    if (m_config.VbrQuality > 0) {
        if (m_outputRate < 16000) {
            return false;
        }
    } else if (m_quality == 0) {
        // Quality 0 uses our resampler for simple ratios and the rate engine for any other rate
        // change; when the rates match, the input goes straight to the granule engine.
        useResampler = simple;
        useRateEngine = !simple && inputRate != m_outputRate;
    } else {
        // Higher qualities use the rate engine for per-channel bit rates of 40000 or more other
        // than 320000, and for rate pairs that are not simple; everything else goes through the
        // resampler, even equal rates. Example: 44100 to 44100 at 128000 stereo is 64000 per
        // channel and uses the rate engine, while 64000 stereo, 32000 per channel, uses the
        // resampler.
        useRateEngine = (m_bitRate != 320000 && m_bitRate / m_outputChannels >= 40000) ||
                        (inputRate != m_outputRate && !simple);
        useResampler = !useRateEngine;
    }
    // Only the resampler path averages channels, in convertInto(); on the other paths the engine
    // gets the input's channel count.
    m_downMix = useResampler && m_outputChannels < m_inputChannels;

    EngineSetup setup;
    setup.outputRate = m_outputRate;
    setup.outputChannels = m_outputChannels;
    setup.bitRate = m_config.VbrQuality > 0 ? 0 : m_bitRate;
    setup.parameters = engineParameters();
    if (useRateEngine) {
        setup.inputRate = inputRate;
        setup.inputChannels = m_inputChannels;
        m_rateEngine = LameEngine::create(setup);
        if (!m_rateEngine) {
            return false;
        }
        m_config.LowpassFrequency = static_cast<float>(m_rateEngine->lowpass());
        m_config.EncoderDelay = m_rateEngine->delay();
        // m_granule stays empty on the rate-engine path, and the work buffers match the chunk cap.
        m_left.resize(kMaxRateEngineFrames);
        m_right.resize(kMaxRateEngineFrames);
        return true;
    }

    // The granule engine sees one channel when the input is mixed down, and sees the output rate
    // when our resampler converts first.
    m_granuleChannels = m_downMix ? 1 : m_inputChannels;
    setup.inputRate = useResampler ? m_outputRate : inputRate;
    setup.inputChannels = m_granuleChannels;
    m_granuleEngine = LameEngine::create(setup);
    if (!m_granuleEngine) {
        return false;
    }
    const int lowpass = m_granuleEngine->lowpass();
    m_config.LowpassFrequency = static_cast<float>(lowpass);
    m_config.EncoderDelay = m_granuleEngine->delay();
    // The granule holds interleaved data, 576 frames × 2 = 1152 floats for stereo or 576 for mono,
    // zeroed and empty.
    m_granule.assign(static_cast<std::size_t>(kGranuleFrames * m_granuleChannels), 0.0f);
    m_left.resize(kGranuleFrames);
    m_right.resize(kGranuleFrames);

    if (useResampler) {
        // The passband is capped at 47.5 % of the lower rate and at the engine's lowpass. For
        // 48000 to 24000 the limit is 11400, so an engine lowpass of 16000 becomes 11400, one of
        // 10000 stays 10000, and a lowpass of 0 uses 11400.
        const double limit = 0.475 * std::min(inputRate, m_outputRate);
        const double passband = lowpass > 0 ? std::min<double>(lowpass, limit) : limit;
        m_resampler = Resampler::create(inputRate, m_outputRate, m_granuleChannels, passband);
        if (!m_resampler) {
            stop();
            return false;
        }
        m_config.EncoderDelay += m_resampler->delay();
    }
    return true;
}

// Leaves the settings and m_config untouched, so the next start() rebuilds from them.
void EncoderInstance::stop() {
    m_rateEngine.reset();
    m_granuleEngine.reset();
    m_resampler.reset();
    m_granule.clear();
    m_granuleFill = 0;
    m_converted.clear();
    m_inputEnded = false;
    m_drained = false;
}

// On failure this restores previous and starts again, and it still returns false even when that
// second start succeeds.
bool EncoderInstance::restart(const Settings& previous) {
    stop();
    if (start()) {
        return true;
    }
    // The caller keeps encoding after a refused set call (the encoder tool does
    // not even look at the result), so a format the engines cannot make must
    // not leave the encoder without engines.
    apply(previous);
    stop();
    start();
    return false;
}

// Rebuilds the list into m_formats on each call, so the returned pointer stays valid until the
// next call. Rates above the input rate are skipped. For each remaining rate, every channel count
// from the input's down to 1 gets each bit rate of layer3BitRates, until KODRA_MAX_FORMATS entries
// are filled. A 22050 mono input lists 22050, 16000, 12000, 11025 and 8000, all mono.
const SupportedFormatList* EncoderInstance::supportedFormats() {
    SupportedFormatList list{};
    const int inputRate = static_cast<int>(m_inputRate);
    for (int rate : {48000, 44100, 32000, 24000, 22050, 16000, 12000, 11025, 8000}) {
        if (rate > inputRate) {
            continue;
        }
        const int* bitRates = nullptr;
        const int count = layer3BitRates(rate, &bitRates);
        for (int channels = m_inputChannels; channels >= 1; --channels) {
            for (int i = 0; i < count && list.Count < KODRA_MAX_FORMATS; ++i) {
                list.Formats[list.Count++] = OutputFormat{rate, channels, bitRates[i]};
            }
        }
    }
    m_formats = list;
    return &m_formats;
}

// Works in two modes. An explicit rate, or a bit rate of 0, is checked against the input and the
// layer-3 tables. A rate of 0 with a bit rate lets the engine choose the rate, and channels 0 then
// means the input's count.
bool EncoderInstance::setOutputFormat(const OutputFormat& format) {
    const int inputRate = static_cast<int>(m_inputRate);
    int rate = format.SampleRate;
    int channels = format.Channels;
    const int bitRate = format.BitRate;
    if (bitRate < 0) {
        return false;
    }
    if (rate != 0 || bitRate == 0) {
        if (channels > m_inputChannels || rate > inputRate) {
            return false;
        }
        // A rate or bit rate the stream cannot carry would silently become
        // another one: the bit rate must be in the table of the rate's MPEG
        // version.
        if (channels < 1 || rate < 0 || (rate != 0 && !isLayer3Rate(rate)) ||
            (rate != 0 && bitRate != 0 && !isLayer3BitRate(rate, bitRate))) {
            return false;
        }
    } else {
        if (channels == 0) {
            channels = m_inputChannels;
        }
        rate = (channels >= 1 && channels <= m_inputChannels)
                   ? LameEngine::chooseOutputRate(inputRate, channels, bitRate)
                   : 0;
        // When no rate suits the requested channels and OptionWord4 is set, mono is tried before
        // the call gives up.
        if (rate == 0 && m_config.OptionWord4 != 0) {
            channels = 1;
            rate = LameEngine::chooseOutputRate(inputRate, channels, bitRate);
        }
        if (rate == 0) {
            return false;
        }
    }
    const Settings previous = settings();
    m_outputRate = rate;
    m_outputChannels = channels;
    m_bitRate = bitRate;
    // A fixed format ends VBR, and the lowpass and delay are cleared so that start() fills them
    // from the new engine.
    m_config.VbrQuality = 0;
    m_config.LowpassFrequency = 0.0f;
    m_config.EncoderDelay = 0;
    return restart(previous);
}

// Refuses out-of-range fields and a lowpass above half the rate the engine will run at: the input
// rate for VBR, otherwise the current output rate. With an output of 32000, a lowpass of 17000 is
// refused.
bool EncoderInstance::setConfiguration(const EncoderConfiguration& config) {
    if (config.InputFormat < 0 || config.InputFormat > 1 || config.StereoMode < 0 ||
        config.StereoMode > 2 || config.VbrQuality < 0 || config.VbrQuality > 100) {
        return false;
    }
    const float limit =
        static_cast<float>(config.VbrQuality > 0 ? static_cast<int>(m_inputRate) : m_outputRate) /
        2.0f;
    if (config.LowpassFrequency > limit) {
        return false;
    }
    const Settings previous = settings();
    m_config = config;
    // VBR sets the output format back to the input's, with a bit rate of 0.
    if (config.VbrQuality > 0) {
        m_outputRate = static_cast<int>(m_inputRate);
        m_outputChannels = m_inputChannels;
        m_bitRate = 0;
    }
    return restart(previous);
}

// Returns the output bytes, 0 when nothing was produced, or -1, and *consumed gets the input bytes
// taken. The caller offers the unconsumed rest again, and ends the input with a call of length 0.
int32_t EncoderInstance::encode(const void* input, int32_t length, int32_t* consumed,
                                uint8_t* output, int32_t size) {
    if (!consumed) {
        return -1;
    }
    *consumed = 0;
    if (length < 0 || (length > 0 && !input)) {
        return -1;
    }
    // A missing output buffer counts as size 0. The granule path can then still take input and
    // return 0, and fails only once a granule is ready to encode.
    if (!output || size < 0) {
        size = 0;
    }
    const auto* bytes = static_cast<const uint8_t*>(input);
    if (m_rateEngine) {
        return encodeWithRateEngine(bytes, length, consumed, output, size);
    }
    if (!m_granuleEngine || m_granule.empty()) {
        // Only when even the earlier settings could not be restarted. A 0
        // here would have a caller that offers its input until it is taken
        // wait for ever.
        return -1;
    }
    return encodeGranules(bytes, length, consumed, output, size);
}

int32_t EncoderInstance::encodeWithRateEngine(const uint8_t* input, int32_t length,
                                              int32_t* consumed, uint8_t* output, int32_t size) {
    // On this path the end flag and the drained flag are set together, so every call after the end
    // of input returns 0.
    if (m_inputEnded && (length > 0 || m_drained)) {
        return 0;
    }
    // Each call that carries input or the end needs kMinimumOutputBytes, even when little would be
    // written.
    if (size < kMinimumOutputBytes) {
        return -1;
    }
    if (length == 0) {
        m_inputEnded = true;
        m_drained = true;
        return m_rateEngine->flush(output, size);
    }
    const bool is16Bit = m_config.InputFormat != 1;
    const int frameBytes = (is16Bit ? 2 : 4) * m_inputChannels;
    // Only whole frames are taken: 16-bit stereo frames are 4 bytes, so a 10-byte block takes 2
    // frames and leaves 2 bytes for the caller to offer again.
    int frames = length / frameBytes;
    int32_t written = 0;
    while (frames > 0) {
        const int room = size - written;
        // The chunk is capped by the frames left, the buffer size and an estimate of what fits in
        // the room after kFlushBytes. The loop below then trims it until outputBytesFor(chunk)
        // fits the room.
        int chunk =
            std::min({frames, kMaxRateEngineFrames, (room - LameEngine::kFlushBytes) * 4 / 5});
        while (chunk > 0 && LameEngine::outputBytesFor(chunk) > room) {
            --chunk;
        }
        // When no frame fits, the loop stops and the bytes taken so far are reported, so the
        // caller can offer the rest with a new buffer.
        if (chunk <= 0) {
            break;
        }
        for (int i = 0; i < chunk; ++i) {
            const std::size_t first = static_cast<std::size_t>(i) * m_inputChannels;
            m_left[i] = readSample(input, first, is16Bit);
            m_right[i] = m_inputChannels == 2 ? readSample(input, first + 1, is16Bit) : 0.0f;
        }
        const int n =
            m_rateEngine->encode(m_left.data(), m_right.data(), chunk, output + written, room);
        // An engine error fails the whole call, even after earlier chunks have written output and
        // advanced *consumed.
        if (n < 0) {
            return -1;
        }
        written += n;
        *consumed += chunk * frameBytes;
        input += static_cast<std::size_t>(chunk) * frameBytes;
        frames -= chunk;
    }
    return written;
}

// Converts up to room values into target and returns the input samples used, which is not always
// the number of values written.
std::size_t EncoderInstance::convertInto(const uint8_t* input, std::size_t samples, float* target,
                                         std::size_t room) const {
    const bool is16Bit = m_config.InputFormat != 1;
    if (!m_downMix) {
        const std::size_t count = std::min(samples, room);
        for (std::size_t i = 0; i < count; ++i) {
            target[i] = readSample(input, i, is16Bit);
        }
        return count;
    }
    // Only whole pairs are taken: a lone last sample stays with the caller, so
    // the channels keep their order across calls.
    const std::size_t pairs = std::min(samples / 2, room);
    // Each pair is averaged into one value, so 5 samples with room 10 give 2 values and a return
    // of 4.
    for (std::size_t i = 0; i < pairs; ++i) {
        target[i] =
            (readSample(input, 2 * i, is16Bit) + readSample(input, 2 * i + 1, is16Bit)) * 0.5f;
    }
    return pairs * 2;
}

// Returns the samples taken, which can be fewer than offered once the granule fills; without a
// resampler, the converted samples go straight into the granule.
std::size_t EncoderInstance::takeInput(const uint8_t* input, std::size_t samples) {
    const std::size_t sampleBytes = m_config.InputFormat != 1 ? 2 : 4;
    if (!m_resampler) {
        const std::size_t taken = convertInto(input, samples, m_granule.data() + m_granuleFill,
                                              m_granule.size() - m_granuleFill);
        m_granuleFill += taken;
        return taken;
    }
    std::size_t taken = 0;
    for (;;) {
        // Queued resampled samples go in first so they stay ahead of new input, and a full granule
        // ends the call with the rest left to the caller.
        moveQueuedIntoGranule();
        if (granuleFull()) {
            break;
        }
        Resampler& resampler = *m_resampler;
        const std::size_t step = convertInto(input + taken * sampleBytes, samples - taken,
                                             resampler.staging() + resampler.stagingFill(),
                                             resampler.stagingCapacity() - resampler.stagingFill());
        // Mixing down writes one value per two input samples, so the staging count grows by half
        // of step.
        resampler.addToStaging(m_downMix ? step / 2 : step);
        taken += step;
        // If staging is not full, all the input that could be converted has been taken. A full
        // staging area is run through the resampler into m_converted, and the loop goes on.
        if (!resampler.stagingFull()) {
            break;
        }
        // The failure is passed on through the flag, which encodeGranules turns into -1 and
        // clears.
        if (!resampler.run(m_converted)) {
            m_resamplerFailed = true;
            break;
        }
    }
    return taken;
}

void EncoderInstance::moveQueuedIntoGranule() {
    const std::size_t count = std::min(m_converted.size(), m_granule.size() - m_granuleFill);
    std::copy_n(m_converted.front(), count, m_granule.data() + m_granuleFill);
    m_granuleFill += count;
    m_converted.drop(count);
}

void EncoderInstance::padGranule() {
    // Zero-fills only a partly filled granule; an empty granule stays empty, so the end of input
    // adds no extra silent granule.
    if (m_granuleFill > 0 && m_granuleFill < m_granule.size()) {
        std::fill(m_granule.begin() + static_cast<std::ptrdiff_t>(m_granuleFill), m_granule.end(),
                  0.0f);
        m_granuleFill = m_granule.size();
    }
}

int EncoderInstance::encodeGranule(uint8_t* output, int32_t size) {
    for (int i = 0; i < kGranuleFrames; ++i) {
        const std::size_t first = static_cast<std::size_t>(i) * m_granuleChannels;
        m_left[i] = m_granule[first];
        m_right[i] = m_granuleChannels == 2 ? m_granule[first + 1] : 0.0f;
    }
    // Fill goes back to 0 before encoding, so the granule counts as used even when the engine
    // buffers it and returns 0, or fails.
    m_granuleFill = 0;
    return m_granuleEngine->encode(m_left.data(), m_right.data(), kGranuleFrames, output, size);
}

int32_t EncoderInstance::encodeGranules(const uint8_t* input, int32_t length, int32_t* consumed,
                                        uint8_t* output, int32_t size) {
    const std::size_t sampleBytes = m_config.InputFormat != 1 ? 2 : 4;
    if (!m_inputEnded) {
        if (length == 0) {
            m_inputEnded = true;
            if (m_resampler && !m_resampler->finish(m_converted)) {
                return -1;
            }
        } else {
            // The byte length becomes a sample count, and a trailing partial sample stays
            // unconsumed.
            const std::size_t taken =
                takeInput(input, static_cast<std::size_t>(length) / sampleBytes);
            *consumed = static_cast<int32_t>(taken * sampleBytes);
            if (m_resamplerFailed) {
                m_resamplerFailed = false;
                return -1;
            }
        }
    }
    if (m_inputEnded) {
        moveQueuedIntoGranule();
        if (m_converted.empty()) {
            padGranule();
        }
    }
    // Before the end, and without a full granule, the input is only buffered and the call returns
    // 0.
    if (!granuleFull() && !m_inputEnded) {
        return 0;
    }
    // This check comes after input is taken, so *consumed can be non-zero in a call that returns
    // -1.
    if (size < kMinimumOutputBytes) {
        return -1;
    }
    if (!m_inputEnded) {
        return encodeGranule(output, size);
    }
    // After the end of the input every call must bring out something until
    // nothing is left, or the caller stops flushing too early: granules that
    // the engine only buffers are followed by the next one in the same call,
    // and the engine's pipeline is drained once the last granule is in.
    while (granuleFull()) {
        const int written = encodeGranule(output, size);
        // A non-zero result, whether bytes or -1, ends the call; 0 means the engine buffered the
        // granule, so the next granule is built from the queue.
        if (written != 0) {
            return written;
        }
        moveQueuedIntoGranule();
        if (m_converted.empty()) {
            padGranule();
        }
    }
    if (m_drained) {
        return 0;
    }
    // Example: 300 of 1152 values at the end are padded and encoded; if the engine returns 0 and
    // the queue is empty, the loop ends and this flush returns what the engine holds, and the next
    // call returns 0.
    m_drained = true;
    return m_granuleEngine->flush(output, size);
}

} // namespace kodra
