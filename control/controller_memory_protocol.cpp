/*
 * Builds Intel HEX lines: a checksum over a byte run, a complete record line in upper-case
 * hexadecimal, and the controller's place-erase line.
 */
#include "control/controller_memory_protocol.h"

#include <cstdio>
#include <stdexcept>

namespace control {

uint8_t HexChecksum(std::span<const uint8_t> Bytes) {
    uint8_t sum = 0;
    for (uint8_t b : Bytes)
        sum = uint8_t(sum + b);
    // Adding the result to the sum gives zero: bytes 00 00 00 01 sum to 1, giving 0xFF, as in the
    // end line.
    return uint8_t(-sum);
}

std::string HexLine(uint8_t Type, uint16_t Address, std::span<const uint8_t> Data) {
    if (Data.size() > 0xFF)
        throw std::length_error("A HEX line carries at most 255 bytes");
    std::string line;
    // 11 characters are the colon plus two each for length and type, four for address and two for
    // checksum.
    line.reserve(11 + 2 * Data.size());
    uint8_t sum = 0;
    auto put = [&](uint8_t b) {
        static constexpr char Digits[] = "0123456789ABCDEF";
        line.push_back(Digits[b >> 4]);
        line.push_back(Digits[b & 0x0F]);
        sum = uint8_t(sum + b);
    };
    line.push_back(':');
    put(uint8_t(Data.size()));
    put(uint8_t(Address >> 8));
    put(uint8_t(Address));
    put(Type);
    for (uint8_t b : Data)
        put(b);
    // sum covers length, both address bytes, type and data.
    put(uint8_t(-sum));
    return line;
}

std::string PlaceEraseLine(uint16_t SectorAddress) {
    // The sector address goes high byte first, at record address 0.
    const uint8_t data[2] = {uint8_t(SectorAddress >> 8), uint8_t(SectorAddress)};
    return HexLine(PlaceEraseRecordType, 0, data);
}

} // namespace control
