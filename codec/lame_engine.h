// One Layer III encoder engine over LAME. The encoder instance uses it in two
// roles: fed at the input rate, where LAME converts the rate and buffers on
// its own, and fed granule by granule at the output rate.
#pragma once

#include <cstdint>
#include <memory>

struct lame_global_struct;

namespace kodra {

// The parameter block both engine roles are set up from.
struct EngineParameters {
    int quality = 0;          // engine quality value: 0 best .. 9 fastest
    int stereoMode = 0;       // 0 stereo, 1 joint stereo, 2 dual channel
    int headerBits = 0;       // bit 0 copyright, bit 1 original, bit 2 CRC
    float lowpass = 0.0f;     // Hz; 0 or less lets the engine choose
    bool noReservoir = false; // every frame carries its own main data
    bool strictIso = false;   // strict ISO frame sizes
    int vbrQuality = 0;       // 0 constant bit rate, 1..100 variable (100 best)
};

struct EngineSetup {
    int inputRate = 0;      // Hz of the samples handed to encode()
    int inputChannels = 0;  // channels handed to encode() (1 or 2)
    int outputRate = 0;     // Hz of the stream; 0 lets the engine choose
    int outputChannels = 0; // 1 makes a mono stream (two inputs are mixed)
    int bitRate = 0;        // bits per second; 0 lets the engine choose
    EngineParameters parameters;
};

class LameEngine {
public:
    // Worst case of encoded bytes for a number of frames handed in at once.
    static constexpr int kFlushBytes = 7200;
    static constexpr int outputBytesFor(int frames) { return frames + frames / 4 + kFlushBytes; }

    // Null when the engine refuses the setup or memory runs out.
    static std::unique_ptr<LameEngine> create(const EngineSetup& setup);
    ~LameEngine();
    LameEngine(const LameEngine&) = delete;
    LameEngine& operator=(const LameEngine&) = delete;

    // The rate (Hz) the engine picks for a stream of this bit rate and channel
    // count from input of that rate; 0 when it cannot make one.
    static int chooseOutputRate(int inputRate, int channels, int bitRate);

    int lowpass() const; // Hz actually used
    int delay() const;   // samples the stream lags its input
    int outputRate() const;

    // Encodes frames of non-interleaved samples on the 16-bit scale (right is
    // ignored for one input channel). Returns the bytes written or -1.
    int encode(const float* left, const float* right, int frames, uint8_t* output, int size);
    // Writes out everything the engine still holds; -1 on failure.
    int flush(uint8_t* output, int size);

private:
    explicit LameEngine(lame_global_struct* lame) : m_lame(lame) {}
    lame_global_struct* m_lame;
};

// Layer III rates and bit rates as the standard lists them.
bool isLayer3Rate(int rate);
bool isLayer3BitRate(int rate, int bitRate);
// Valid bit rates (bits per second) for a rate, highest first; count returned.
int layer3BitRates(int rate, const int** list);

} // namespace kodra
