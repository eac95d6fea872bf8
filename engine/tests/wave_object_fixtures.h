#pragma once
// Helpers for the wave object tests: waves whose frames carry their own
// number, and a wave with play fades the way descendants build them.

#include "engine/mm_wave.h"
#include "engine/tests/wave_fixtures.h"

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace wavetest {

/// 16-bit stereo frames whose left sample is the frame number and whose
/// right sample is its negative, so every frame read can be identified (up
/// to 32768 frames).
inline Bytes numberedFrames(int frames) {
    Bytes b;
    for (int i = 0; i < frames; ++i) {
        put16(b, static_cast<uint16_t>(i));
        put16(b, static_cast<uint16_t>(-i));
    }
    return b;
}

/// The frame numbers in 16-bit stereo data written by numberedFrames.
inline std::vector<int> frameNumbers(const Bytes& data) {
    std::vector<int> out;
    for (size_t at = 0; at + 4 <= data.size(); at += 4) {
        int16_t left;
        std::memcpy(&left, &data[at], 2);
        out.push_back(left);
    }
    return out;
}

/// 64-bit FNV-1a, the checksum the fade model (engine/tests/data/fade_model.py) prints.
inline uint64_t fnv1a64(const Bytes& data) {
    uint64_t h = 0xCBF29CE484222325u;
    for (uint8_t b : data) {
        h ^= b;
        h *= 0x100000001B3u;
    }
    return h;
}

/// The numbers from..to-1.
inline std::vector<int> range(int from, int to) {
    std::vector<int> out;
    for (int i = from; i < to; ++i)
        out.push_back(i);
    return out;
}

inline std::vector<int> join(std::initializer_list<std::vector<int>> parts) {
    std::vector<int> out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

inline engine::TMMCut cut(int32_t start, int32_t length) {
    engine::TMMCut c;
    c.Start = start;
    c.Length = length;
    return c;
}

/// The text of the wave error f raises, "no error" when it raises none.
inline std::string waveError(const std::function<void()>& f) {
    try {
        f();
    } catch (const engine::EMMWaveError& e) {
        return e.what();
    }
    return "no error";
}

/// Reads the whole play list from the present position in pieces of `piece` bytes.
inline Bytes readPlayList(engine::TMMWave& wave, int32_t piece = 4096) {
    Bytes out;
    Bytes buffer(static_cast<size_t>(piece));
    for (;;) {
        const int32_t got = wave.ReadPlayData(buffer.data(), piece);
        if (got <= 0)
            break;
        out.insert(out.end(), buffer.begin(), buffer.begin() + got);
    }
    return out;
}

/// A wave with a play fade list whose cursor follows the position, as the
/// enhanced wave sets it up: at the position's byte, with the list's level there.
class FadedWave : public engine::TMMWave {
public:
    engine::TMMFadeList& fades() {
        if (!PlayFades())
            SetPlayFades(std::make_unique<engine::TMMFadeList>());
        return *PlayFades();
    }

protected:
    void SetupFades(bool) override {
        if (!PlayFades())
            return;
        engine::TMMFadeCursor& cursor = PlayFades()->Cursor();
        cursor.Position = SamplesToBytes(PositionSamples());
        cursor.LeftGain = cursor.RightGain = PlayFades()->LevelAt(cursor.Position);
    }
};

} // namespace wavetest
