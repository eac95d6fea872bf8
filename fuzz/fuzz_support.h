#pragma once
// Shared by the fuzz targets: one private work folder per process (in memory
// where the machine has /dev/shm), with KALEON_HOME pointing into it so that
// the registry store and settings never touch the user's files, and a reader
// that splits the fuzzer's bytes into small choices and a remainder.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace fuzzsupport {

/// The process's work folder, created on first use and removed at exit
/// (kept when KALEON_FUZZ_KEEP is set, to look at what a run wrote).
inline const std::filesystem::path& workDir() {
    static const std::filesystem::path dir = [] {
        std::string pattern =
            (std::filesystem::exists("/dev/shm") ? "/dev/shm" : "/tmp") + std::string("/kaleon-fuzz-XXXXXX");
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("cannot create the fuzz work folder");
        const std::filesystem::path made(pattern);
        ::setenv("KALEON_HOME", (made / "home").c_str(), 1);
        if (!std::getenv("KALEON_FUZZ_KEEP"))
            std::atexit([] {
                std::error_code ignored;
                std::filesystem::remove_all(workDir(), ignored);
            });
        return made;
    }();
    return dir;
}

inline void writeFile(const std::filesystem::path& name, std::span<const uint8_t> bytes) {
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + name.string());
}

/// Takes leading bytes as small numbers; what is left is the file or text.
class Input {
public:
    Input(const uint8_t* data, size_t size) : m_rest(data, size) {}
    uint8_t byte() {
        if (m_rest.empty())
            return 0;
        const uint8_t b = m_rest.front();
        m_rest = m_rest.subspan(1);
        return b;
    }
    uint16_t word() { return static_cast<uint16_t>(byte() | byte() << 8); }
    std::span<const uint8_t> take(size_t count) {
        count = std::min(count, m_rest.size());
        const auto part = m_rest.first(count);
        m_rest = m_rest.subspan(count);
        return part;
    }
    std::span<const uint8_t> rest() const { return m_rest; }

private:
    std::span<const uint8_t> m_rest;
};

/// A 16-bit stereo 44100 Hz wave of Frames frames, written by hand (RIFF,
/// fmt, data) so that no code under test makes the input; Sample gives the
/// 16-bit value of sample I (channels interleaved).
template <class SampleFn>
std::vector<uint8_t> stereoWave(uint32_t Frames, SampleFn Sample) {
    std::vector<uint8_t> b;
    const auto put = [&b](uint32_t Value, int Size) {
        for (int i = 0; i < Size; ++i)
            b.push_back(uint8_t(Value >> (8 * i)));
    };
    const uint32_t data = Frames * 4;
    b.insert(b.end(), {'R', 'I', 'F', 'F'});
    put(36 + data, 4);
    b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put(16, 4);
    put(1, 2);
    put(2, 2);
    put(44100, 4);
    put(44100 * 4, 4);
    put(4, 2);
    put(16, 2);
    b.insert(b.end(), {'d', 'a', 't', 'a'});
    put(data, 4);
    for (uint32_t i = 0; i < Frames * 2; ++i)
        put(uint16_t(Sample(i)), 2);
    return b;
}

} // namespace fuzzsupport
