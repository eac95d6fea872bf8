/*
 * Shared helpers for the codec tests. They cover a fixture that checks the loaded library and owns
 * a scratch folder, deterministic test signals, WAV and raw file I/O, and an MPEG frame-header
 * parser. They also include loops that drive the encoder and decoder exports to the end of a
 * stream, wrappers for running external tools, and signal measures. The encode and decode loops
 * call through the KodraLibrary from kodra() and turn stalls into gtest failures instead of
 * hanging. workFolder() creates the scratch folder on first use, and the fixture's destructor
 * removes it.
 */
#include "codec/tests/test_audio.h"

#include "platform/testing/run_program.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <numbers>

namespace kodra::testing {

void KodraTest::SetUp() {
    const KodraLibrary& l = kodra();
    ASSERT_NE(l.module, nullptr);
    // A failed ASSERT in SetUp skips the test body, so no test calls through a null pointer.
    ASSERT_TRUE(l.EncOpen && l.EncEncode && l.EncGetSupportedFormatList && l.EncSetOutputFormat &&
                l.EncGetCurrentConfiguration && l.EncSetConfiguration && l.EncClose && l.DecOpen &&
                l.DecOpenEx && l.DecClose && l.DecReset && l.DecDecode && l.DecFill &&
                l.DecGetInputFree && l.DecGetInputLeft && l.DecSetInputEof && l.DecIsEof &&
                l.DecGetErrorText);
}

KodraTest::~KodraTest() {
    // The folder exists only if workFolder was called. The error_code overload keeps the
    // destructor from throwing.
    if (!m_folder.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }
}

std::filesystem::path KodraTest::workFolder() {
    if (m_folder.empty()) {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The process id and test name keep concurrently running test processes apart. '/' from
        // parameterised names is replaced so the name stays one path component.
        std::string name = std::string(info->test_suite_name()) + "_" + info->name();
        std::replace(name.begin(), name.end(), '/', '_');
        m_folder = std::filesystem::temp_directory_path() /
                   ("kodra_tests_" + std::to_string(getpid()) + "_" + name);
        // Clears anything left over by an earlier run with the same process id and test name.
        std::filesystem::remove_all(m_folder);
        std::filesystem::create_directories(m_folder);
    }
    return m_folder;
}

std::vector<int16_t> programme(int rate, int channels, double seconds) {
    // Truncated toward zero: 5.0 s at 44100 gives 220500 frames, or 441000 samples for stereo.
    const auto frames = static_cast<std::size_t>(seconds * rate);
    std::vector<int16_t> samples(frames * static_cast<std::size_t>(channels));
    uint32_t noise = 12345;
    const double pi2 = 2.0 * std::numbers::pi;
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / rate;
        for (int c = 0; c < channels; ++c) {
            // A new "note" every quarter second, with its own pitch.
            const int note = static_cast<int>(t * 4.0) + 3 * c;
            // note*5 % 24 steps through 24 semitones, so pitches span two octaves from 110 Hz.
            // Note 1 gives 110 * 2^(5/12) ≈ 146.8 Hz, and the 3*c offset gives each channel
            // different notes.
            const double base = 110.0 * std::pow(2.0, (note * 5 % 24) / 12.0);
            const double inNote = std::fmod(t, 0.25);
            // Rises linearly to full over the first 1/80 s of each quarter-second note, then
            // decays exponentially.
            const double envelope = std::min(1.0, inNote * 80.0) * std::exp(-inNote * 6.0);
            const double vibrato = 0.004 * std::sin(pi2 * 5.5 * t);
            double v = 0.0;
            for (int h = 1; h <= 6; ++h) {
                v += std::sin(pi2 * base * h * (1.0 + vibrato) * t + c) / (h * 1.3);
            }
            v += 0.25 * std::sin(pi2 * (55.0 + 20.0 * c) * t);
            // The fixed seed makes every run produce identical samples. The top 24 bits divided by
            // 2^24 lie in [0, 1), so the hiss spans ±0.01.
            noise = noise * 1664525u + 1013904223u;
            const double hiss = (static_cast<double>(noise >> 8) / 16777216.0 - 0.5) * 0.02;
            const double value = (0.3 * envelope * v + 0.1 * std::sin(pi2 * 0.3 * t) * v + hiss);
            // Clamping makes overshoot saturate instead of wrapping around in the int16
            // conversion.
            samples[i * channels + c] =
                static_cast<int16_t>(std::clamp(value * 9000.0, -32768.0, 32767.0));
        }
    }
    return samples;
}

// Produces silence with one spike of 30000 on every channel at frame at, which must be less than
// frames.
std::vector<int16_t> click(int channels, std::size_t frames, std::size_t at) {
    std::vector<int16_t> samples(frames * static_cast<std::size_t>(channels), 0);
    for (int c = 0; c < channels; ++c) {
        samples[at * channels + c] = 30000;
    }
    return samples;
}

namespace {
// Writes low byte first, the little-endian order RIFF uses.
void put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
void put32(std::vector<uint8_t>& out, uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}
void putTag(std::vector<uint8_t>& out, const char* tag) {
    // Copies exactly four bytes, so tag must have at least four characters.
    out.insert(out.end(), tag, tag + 4);
}
} // namespace

void writeWav(const std::filesystem::path& file, const std::vector<int16_t>& samples, int rate,
              int channels) {
    const auto dataBytes = static_cast<uint32_t>(samples.size() * 2);
    std::vector<uint8_t> out;
    putTag(out, "RIFF");
    // The RIFF size counts everything after its own field: the 36 header bytes from "WAVE" through
    // the data size field, plus the sample bytes.
    put32(out, 36 + dataBytes);
    putTag(out, "WAVE");
    putTag(out, "fmt ");
    // PCM fmt chunk: size 16, format tag 1, then channels, rate, bytes per second, bytes per frame
    // and bits. For stereo at 44100, that is 176400 bytes per second and 4 bytes per frame.
    put32(out, 16);
    put16(out, 1);
    put16(out, static_cast<uint32_t>(channels));
    put32(out, static_cast<uint32_t>(rate));
    put32(out, static_cast<uint32_t>(rate * channels * 2));
    put16(out, static_cast<uint32_t>(channels * 2));
    put16(out, 16);
    putTag(out, "data");
    put32(out, dataBytes);
    for (int16_t s : samples) {
        put16(out, static_cast<uint16_t>(s));
    }
    writeFile(file, out);
}

std::vector<uint8_t> readFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    // A file that cannot be opened yields an empty vector.
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const std::filesystem::path& file, const std::vector<uint8_t>& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    // Truncates any existing file. Write errors are not reported.
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

std::vector<int16_t> readPcm16(const std::filesystem::path& file) {
    const std::vector<uint8_t> bytes = readFile(file);
    // An odd trailing byte is dropped. Bytes are copied in host byte order.
    std::vector<int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
}

bool parseFrameHeader(const uint8_t* b, std::size_t size, FrameHeader* h) {
    static const int kRates[3][3] = {
        {44100, 48000, 32000}, {22050, 24000, 16000}, {11025, 12000, 8000}};
    static const int kLayer3Mpeg1[15] = {0,   32,  40,  48,  56,  64,  80, 96,
                                         112, 128, 160, 192, 224, 256, 320};
    static const int kLayer3Mpeg2[15] = {0,  8,  16, 24,  32,  40,  48, 56,
                                         64, 80, 96, 112, 128, 144, 160};
    static const int kLayer2Mpeg1[15] = {0,   32,  48,  56,  64,  80,  96, 112,
                                         128, 160, 192, 224, 256, 320, 384};
    // Needs the 11-bit sync: 0xFF followed by a byte with its top three bits set.
    if (size < 4 || b[0] != 0xFF || (b[1] & 0xE0) != 0xE0) {
        return false;
    }
    const int versionBits = (b[1] >> 3) & 3;
    const int layerBits = (b[1] >> 1) & 3;
    const int bitRateIndex = b[2] >> 4;
    const int rateIndex = (b[2] >> 2) & 3;
    // Rejects reserved version and layer values, the free-format and invalid bit-rate indexes, and
    // the reserved sample-rate index.
    if (versionBits == 1 || layerBits == 0 || bitRateIndex == 0 || bitRateIndex == 15 ||
        rateIndex == 3) {
        return false;
    }
    // Version bits 3, 2 and 0 map to 1, 2 and 25. The same bits choose the sample-rate table row.
    h->version = versionBits == 3 ? 1 : versionBits == 2 ? 2 : 25;
    h->layer = 4 - layerBits;
    const int row = versionBits == 3 ? 0 : versionBits == 2 ? 1 : 2;
    h->sampleRate = kRates[row][rateIndex];
    if (h->layer == 3) {
        h->bitRate = (h->version == 1 ? kLayer3Mpeg1 : kLayer3Mpeg2)[bitRateIndex] * 1000;
    } else if (h->layer == 2 && h->version == 1) {
        h->bitRate = kLayer2Mpeg1[bitRateIndex] * 1000;
    } else {
        // Only Layer III and MPEG-1 Layer II are accepted. Other layers return false after some
        // fields of h are already written.
        return false;
    }
    const int padding = (b[2] >> 1) & 1;
    h->modeBits = b[3] >> 6;
    h->channels = h->modeBits == 3 ? 1 : 2;
    h->copyright = ((b[3] >> 3) & 1) != 0;
    h->original = ((b[3] >> 2) & 1) != 0;
    h->protectedByCrc = (b[1] & 1) == 0;
    const bool lowRate = h->layer == 3 && h->version != 1;
    h->samples = lowRate ? 576 : 1152;
    // Integer arithmetic: MPEG-1 Layer III at 128000 and 44100 gives 144*128000/44100 = 417, plus
    // 0 or 1 padding byte. MPEG-2 at 64000 and 22050 gives 72*64000/22050 = 208.
    h->frameBytes = (lowRate ? 72 : 144) * h->bitRate / h->sampleRate + padding;
    return true;
}

std::vector<FrameHeader> framesOf(const std::vector<uint8_t>& stream) {
    std::vector<FrameHeader> frames;
    std::size_t at = 0;
    // Walks the stream frame by frame, so it must hold only back-to-back frames. A leading tag or
    // trailing garbage raises a failure and ends the walk with the frames found so far.
    while (at < stream.size()) {
        FrameHeader h;
        if (!parseFrameHeader(stream.data() + at, stream.size() - at, &h)) {
            ADD_FAILURE() << "no frame header at byte " << at << " of " << stream.size();
            break;
        }
        if (at + static_cast<std::size_t>(h.frameBytes) > stream.size()) {
            ADD_FAILURE() << "partial frame at byte " << at;
            break;
        }
        frames.push_back(h);
        at += static_cast<std::size_t>(h.frameBytes);
    }
    return frames;
}

std::vector<uint8_t> encodeAll(const KodraLibrary& lib, void* encoder, const void* pcm,
                               std::size_t bytes, std::size_t chunk, int32_t outputSize) {
    std::vector<uint8_t> stream;
    // One output buffer is reused for every call, and the first n bytes are appended after each
    // one.
    std::vector<uint8_t> output(static_cast<std::size_t>(outputSize));
    const auto* data = static_cast<const uint8_t*>(pcm);
    std::size_t offset = 0;
    // A call may take nothing and write nothing while the encoder works off
    // resampled granules it already holds, but never for long.
    int idleCalls = 0;
    while (offset < bytes) {
        const auto length = static_cast<int32_t>(std::min(chunk, bytes - offset));
        int32_t consumed = -1;
        const int32_t n =
            lib.EncEncode(encoder, data + offset, length, &consumed, output.data(), outputSize);
        // Any call that consumes or writes something resets the counter, so the loop fails only on
        // 17 empty calls in a row.
        idleCalls = n == 0 && consumed == 0 ? idleCalls + 1 : 0;
        // consumed starts at -1, so an encoder that never sets it is caught, as is one that claims
        // more than it was offered.
        if (n < 0 || consumed < 0 || consumed > length || idleCalls > 16) {
            ADD_FAILURE() << "encode stalled at byte " << offset << ": result " << n
                          << ", consumed " << consumed;
            return stream;
        }
        stream.insert(stream.end(), output.begin(), output.begin() + n);
        offset += static_cast<std::size_t>(consumed);
    }
    // The flush offers a block of zeros with length 0, as the encoder tool does.
    const std::vector<uint8_t> zeros(1025, 0);
    // Flush calls repeat until one returns 0. A negative result fails, and the cap ends a flush
    // that keeps producing output.
    for (int calls = 0;; ++calls) {
        int32_t consumed = -1;
        const int32_t n =
            lib.EncEncode(encoder, zeros.data(), 0, &consumed, output.data(), outputSize);
        EXPECT_EQ(consumed, 0);
        if (n <= 0) {
            EXPECT_EQ(n, 0) << "flush failed";
            break;
        }
        stream.insert(stream.end(), output.begin(), output.begin() + n);
        if (calls > 100000) {
            ADD_FAILURE() << "flush never ends";
            break;
        }
    }
    return stream;
}

std::vector<uint8_t> encodeAll(const KodraLibrary& lib, void* encoder,
                               const std::vector<int16_t>& pcm, std::size_t chunk,
                               int32_t outputSize) {
    // Each int16 sample is two bytes.
    return encodeAll(lib, encoder, pcm.data(), pcm.size() * 2, chunk, outputSize);
}

DecodeResult decodeAll(const KodraLibrary& lib, void* decoder, const std::vector<uint8_t>& stream,
                       std::size_t feed, int32_t outputSize) {
    DecodeResult result;
    std::vector<uint8_t> output(static_cast<std::size_t>(outputSize));
    std::size_t offset = 0;
    bool eofMarked = false;
    // Each step offers one block of at most feed bytes, or marks end of input once the stream is
    // used up. The step then decodes until the decoder asks for more data.
    for (int steps = 0; steps < 10000000; ++steps) {
        if (!eofMarked) {
            if (offset < stream.size()) {
                const auto length = static_cast<int32_t>(std::min(feed, stream.size() - offset));
                int32_t taken = -1;
                EXPECT_EQ(lib.DecFill(decoder, stream.data() + offset, length, &taken),
                          KODRA_SUCCESS);
                // DecFill may take less than offered, and the remainder is offered again on the
                // next step.
                offset += static_cast<std::size_t>(taken);
            } else {
                EXPECT_EQ(lib.DecSetInputEof(decoder), KODRA_SUCCESS);
                eofMarked = true;
            }
        }
        for (;;) {
            int32_t written = -1;
            const uint32_t status = lib.DecDecode(decoder, output.data(), outputSize, &written);
            // Each success appends written bytes and counts one decoded frame.
            if (status == KODRA_SUCCESS) {
                result.pcm.insert(result.pcm.end(), output.begin(), output.begin() + written);
                ++result.frames;
                continue;
            }
            if (status == KODRA_WARNING_NEED_DATA) {
                break;
            }
            // Statuses other than success and need-data are recorded and decoding continues. It
            // returns only on the end-of-file warning or after 100000 recorded statuses.
            result.statuses.push_back(status);
            if (status == KODRA_WARNING_EOF || result.statuses.size() > 100000) {
                result.reachedEof = lib.DecIsEof(decoder) != 0;
                return result;
            }
        }
    }
    ADD_FAILURE() << "decoding never ends";
    return result;
}

int run(const std::vector<std::string>& argv, const std::filesystem::path& output) {
    // With an output path, the program's output goes to that file. Otherwise it is captured and
    // discarded. A negative code is reported as a failure and still returned.
    const int code = output.empty() ? platform::testsupport::runProgram(argv).exitCode
                                    : platform::testsupport::runProgramTo(argv, output);
    if (code < 0)
        ADD_FAILURE() << argv[0] << " did not start or did not end normally"
                      << " (installed by scripts/install-deps)";
    return code;
}

std::string runForText(const std::vector<std::string>& argv) {
    const platform::testsupport::ProgramResult result = platform::testsupport::runProgram(argv);
    // A nonzero exit fails the test but the captured output is still returned.
    EXPECT_EQ(result.exitCode, 0) << argv[0];
    return result.out;
}

double snrDb(const std::vector<int16_t>& original, const std::vector<int16_t>& decoded,
             int channels, int maxLag, int* lag) {
    // Finds the delay by correlating the first channel over a window. For 220500 frames, start =
    // min(55125, 20000) = 20000 and window = 8192.
    const std::size_t frames = original.size() / channels;
    const std::size_t decodedFrames = decoded.size() / channels;
    const std::size_t start = std::min<std::size_t>(frames / 4, 20000);
    const std::size_t window = std::min<std::size_t>(8192, frames / 2);
    double best = -1e300;
    int bestLag = 0;
    for (int l = 0; l <= maxLag; ++l) {
        // Stops once the shifted window would run past the decoded data. If no lag fits, the lag
        // stays 0.
        if (start + window + l > decodedFrames) {
            break;
        }
        double sum = 0.0;
        for (std::size_t i = start; i < start + window; ++i) {
            sum += static_cast<double>(original[i * channels]) * decoded[(i + l) * channels];
        }
        if (sum > best) {
            best = sum;
            bestLag = l;
        }
    }
    if (lag) {
        *lag = bestLag;
    }
    double signal = 0.0;
    double noise = 0.0;
    const std::size_t edge = 2000;
    // Skips 2000 frames at each end of the original and sums over all channels at the chosen lag.
    for (std::size_t i = edge; i + edge < frames && i + bestLag < decodedFrames; ++i) {
        for (int c = 0; c < channels; ++c) {
            const double x = original[i * channels + c];
            const double y = decoded[(i + bestLag) * channels + c];
            signal += x * x;
            noise += (x - y) * (x - y);
        }
    }
    // The 1e-9 floor keeps identical signals from dividing by zero.
    return 10.0 * std::log10(signal / std::max(noise, 1e-9));
}

std::size_t peakFrame(const std::vector<int16_t>& samples, int channels) {
    std::size_t best = 0;
    int bestValue = -1;
    for (std::size_t i = 0; i < samples.size() / channels; ++i) {
        // Only the first channel is examined, and the earliest frame wins a tie.
        const int value = std::abs(static_cast<int>(samples[i * channels]));
        if (value > bestValue) {
            bestValue = value;
            best = i;
        }
    }
    return best;
}

} // namespace kodra::testing
