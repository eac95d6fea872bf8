// What a decoder handle points to: an input ring that the caller fills and a
// Layer III decoder (mpg123 in feed mode) that takes its input from the ring
// frame by frame. Used by one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

struct mpg123_handle_struct;

namespace kodra {

class Mp3Decoder {
public:
    // ring: the caller's input ring (a power of two in bytes), or null for a
    // ring of our own of ringBytes. Status code; the decoder in *decoder.
    static uint32_t create(std::unique_ptr<Mp3Decoder>* decoder, uint8_t* ring, uint32_t ringBytes,
                           int quality, bool eightBit, bool downMix);
    ~Mp3Decoder();
    Mp3Decoder(const Mp3Decoder&) = delete;
    Mp3Decoder& operator=(const Mp3Decoder&) = delete;

    bool isValid() const { return m_tag == kTag; }

    uint32_t decode(uint8_t* output, int32_t size, int32_t* written);
    int32_t fill(const uint8_t* input, int32_t length);
    int32_t inputFree() const { return static_cast<int32_t>(m_capacity - m_fill); }
    int32_t inputLeft() const;
    void setInputEof() { m_inputEof = true; }
    bool isEof() const { return m_eofReached; }
    uint32_t reset();

private:
    Mp3Decoder(uint8_t* ring, uint32_t capacity, int quality, bool eightBit, bool downMix);
    bool openStream();
    void closeStream();
    bool feedFromRing();
    bool switchToGeneralRateConversion();
    uint32_t deliver(const uint8_t* audio, std::size_t bytes, uint8_t* output, int32_t size,
                     int32_t* written);

    static constexpr uint32_t kTag = 0x4B444543; // "KDEC"
    uint32_t m_tag = kTag;

    std::vector<uint8_t> m_ownRing;
    uint8_t* m_ring;
    uint32_t m_capacity;
    uint32_t m_read = 0;
    uint32_t m_fill = 0;

    int m_quality;
    bool m_eightBit;
    bool m_downMix;
    mpg123_handle_struct* m_stream = nullptr;
    bool m_inputEof = false;
    bool m_eofReached = false;
    // A decoded frame that did not fit the caller's buffer, kept for the next
    // call.
    std::vector<uint8_t> m_held;
};

} // namespace kodra
