#pragma once
// THeardBuffer: the buffer the sound card plays now, handed from the wave
// output's thread to the main window's displays. The output's thread copies
// each buffer as it starts playing into a slot of its own and publishes it
// with the time it started; the main thread takes the newest one and scans
// it for the level bars and the spectrum while the output goes on. Three
// slots let each side work on its own slot without a lock: the writer
// never touches the slot the reader holds, and a buffer published while
// the reader scans waits in the third.
//
// Threads: Allocate and Clear on the main thread while no output runs;
// Publish on one thread at a time (the output's); Take and the reads on the
// main thread. Publish allocates nothing and takes no lock.

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

namespace mainwin {

class THeardBuffer {
public:
    /// Slots of Bytes each; anything published is cut to that.
    void Allocate(uint32_t Bytes);
    /// Nothing published, nothing taken.
    void Clear();

    /// Copies Bytes of Data, heard from TimeMs on, for the reader.
    void Publish(const uint8_t* Data, uint32_t Bytes, int64_t TimeMs);

    /// Takes the newest buffer when one was published since the last Take;
    /// false (the taken one stays) otherwise.
    bool Take();
    /// The taken buffer: its data, length and the time it started playing.
    /// Empty before the first Take.
    const uint8_t* Data() const { return m_slots[m_front].Data.data(); }
    uint32_t Bytes() const { return m_slots[m_front].Bytes; }
    int64_t Time() const { return m_slots[m_front].Time; }

private:
    struct TSlot {
        std::vector<uint8_t> Data;
        uint32_t Bytes = 0;
        int64_t Time = 0;
    };
    static constexpr uint8_t Fresh = 4; // the middle slot holds a buffer not taken yet

    std::array<TSlot, 3> m_slots;
    uint8_t m_front = 0;                  // the reader's
    uint8_t m_back = 1;                   // the writer's
    std::atomic<uint8_t> m_middle{2};     // the slot between them, with Fresh
};

} // namespace mainwin
