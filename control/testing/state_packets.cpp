/*
 * Reads state packets back out of a 16-bit stereo stream and builds the bodies a show snapshot
 * should produce, for comparison. DecodeSlot takes one 441-frame slot, turns bit 0 of its left
 * samples into UART characters, then checks the FF preamble, the length byte and a CRC made with
 * the reordered table, and returns the type and body. ProjectorBody and AuxBody compute the
 * expected body at a time straight from the snapshot.
 */
#include "control/testing/state_packets.h"

#include "control/cue_signal.h"

#include <utility>

namespace control::testing {

bool LsbAt(const TStreamBytes& Stream, std::size_t Frame, int Channel) {
    // A frame is four bytes, left sample then right, with the low byte of each sample first. Frame
    // 10's right sample therefore has its bit 0 in byte 42.
    return (Stream[Frame * 4 + std::size_t(Channel) * 2] & 1u) != 0;
}

std::array<uint16_t, 256> ReceiverCrcTable() {
    std::array<uint16_t, 256> plain{};
    for (uint32_t byte = 0; byte < 256; ++byte) {
        uint16_t remainder = 0;
        for (int bit = 7; bit >= 0; --bit) {
            const bool top = ((remainder >> 15) & 1) != ((byte >> bit) & 1);
            remainder = uint16_t(remainder << 1);
            if (top)
                remainder ^= 0x1021;
        }
        plain[byte] = remainder;
    }
    std::array<uint16_t, 256> table{};
    std::size_t out = 0;
    // The plain entries are copied in the receiver's block order. Index 24 of the result thus
    // holds plain entry 64, and index 152 holds plain entry 24.
    for (auto [from, to] : {std::pair{0, 24}, {64, 192}, {24, 64}, {192, 256}})
        for (int i = from; i < to; ++i)
            table[out++] = plain[std::size_t(i)];
    return table;
}

uint16_t ReceiverCrc(std::span<const uint8_t> Body) {
    static const std::array<uint16_t, 256> table = ReceiverCrcTable();
    uint16_t crc = 0;
    for (uint8_t b : Body)
        crc = uint16_t(table[(crc >> 8) ^ b] ^ (crc << 8));
    return crc;
}

std::vector<uint8_t> UartCharacters(const TStreamBytes& Stream, std::size_t FirstFrame, std::size_t Frames,
                                    std::string* Error) {
    std::vector<uint8_t> characters;
    std::size_t f = FirstFrame;
    const std::size_t end = FirstFrame + Frames;
    // A 1 is idle; a 0 starts a ten-frame character, and scanning resumes after it. A character
    // that would run past the stretch ends the scan unread. Only the first stop-bit error is kept,
    // and that character is still returned.
    while (f < end) {
        if (LsbAt(Stream, f, 0)) {
            ++f;
            continue;
        }
        if (f + 10 > end)
            break;
        uint8_t byte = 0;
        for (int bit = 0; bit < 8; ++bit)
            byte = uint8_t(byte | (LsbAt(Stream, f + 1 + std::size_t(bit), 0) << bit));
        if (!LsbAt(Stream, f + 9, 0) && Error && Error->empty())
            *Error = "no stop bit at frame " + std::to_string(f + 9);
        characters.push_back(byte);
        f += 10;
    }
    return characters;
}

TReceivedPacket DecodeSlot(const TStreamBytes& Stream, std::size_t Slot) {
    TReceivedPacket packet;
    // Slot n covers frames n*441 up to (n+1)*441, so slot 2 starts at frame 882. A UART error
    // fills packet.Error first, so later checks do not overwrite it.
    const std::vector<uint8_t> c = UartCharacters(Stream, Slot * 441, 441, &packet.Error);
    if (c.empty())
        return packet;
    // Any character makes the slot non-idle, even when the packet then fails.
    packet.Idle = false;
    const std::string where = " in slot " + std::to_string(Slot);
    if (c.size() < 9) {
        packet.Error = "a packet of " + std::to_string(c.size()) + " characters" + where;
        return packet;
    }
    // A bad preamble is only noted, and decoding goes on.
    for (int i = 0; i < 4; ++i)
        if (c[std::size_t(i)] != 0xFF && packet.Error.empty())
            packet.Error = "a preamble character is not FF" + where;
    // A length byte of 12 gives L 6, twelve characters in all, body c[6..10) and the CRC in c[10]
    // and c[11]. Because at least 9 characters got here, a match needs a length byte of at least
    // 9, so the body has at least one byte.
    const std::size_t length = std::size_t(c[5]) - 6; // wire length - 6 = L
    if (c.size() != 4 + length + 2) {
        packet.Error = "the length does not match the characters" + where;
        return packet;
    }
    packet.Type = c[4];
    packet.Body.assign(c.begin() + 6, c.begin() + 4 + std::ptrdiff_t(length));
    // The CRC comes low byte first and covers the body only, not the type or length.
    const uint16_t crc = uint16_t(c[4 + length] | (c[5 + length] << 8));
    if (crc != ReceiverCrc(packet.Body) && packet.Error.empty())
        packet.Error = "a wrong CRC" + where;
    return packet;
}

uint32_t Big32(const TStreamBytes& Body, std::size_t At) {
    return uint32_t(Body[At]) << 24 | uint32_t(Body[At + 1]) << 16 | uint32_t(Body[At + 2]) << 8 |
           Body[At + 3];
}

// Snap flags go in bytes 0-1, with projector i in byte i/8 at bit i%8, so projector 9 sets bit 1
// of byte 1. Brightness bytes go in 2-17 and slots in 18-33.
TStreamBytes ProjectorBody(const show::TShowSnapshot& Show, int32_t t) {
    TStreamBytes body(34, 0);
    for (int32_t i = 0; i < 16; ++i) {
        const show::TProjectorState state = Show.ProjectorStateAt(i, t);
        if (state.Snap)
            body[std::size_t(i / 8)] = uint8_t(body[std::size_t(i / 8)] | (1 << (i % 8)));
        // state.Brightness indexes BrightnessBytes directly, so it must lie within that table.
        body[std::size_t(2 + i)] = control::BrightnessBytes()[std::size_t(state.Brightness)];
        body[std::size_t(18 + i)] = uint8_t(state.Slot);
    }
    return body;
}

TStreamBytes AuxBody(const show::TShowSnapshot& Show, int32_t t) {
    // The relay mask goes low byte first into bytes 0-1, then sixteen dimmer levels divided by 4,
    // so level 400 gives 100.
    TStreamBytes body(18, 0);
    const int32_t relays = Show.Aux.RelayMaskAt(t);
    body[0] = uint8_t(relays);
    body[1] = uint8_t(relays >> 8);
    for (int32_t i = 0; i < 16; ++i)
        body[std::size_t(2 + i)] = uint8_t(Show.Aux.DimmerLevelAt(t, i) / 4);
    return body;
}

} // namespace control::testing
