#pragma once
// An independent reader of the state packets (cue-signal mode 2) in bit 0
// of the left channel of 16-bit stereo audio: a UART receiver of 441-frame
// slots with the receiver's own CRC table, and the packet bodies a show's
// state must give, for the tests of the encoder and of SYNC output.

#include "show/show_snapshot.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace control::testing {

using TStreamBytes = std::vector<uint8_t>;

/// Bit 0 of a sample of the stream (Channel 0 left, 1 right).
bool LsbAt(const TStreamBytes& Stream, std::size_t Frame, int Channel);

/// The receiver's table: the plain CRC-16 (0x1021, most significant bit
/// first) of every byte, then entries 0-23, 64-191, 24-63, 192-255.
std::array<uint16_t, 256> ReceiverCrcTable();
uint16_t ReceiverCrc(std::span<const uint8_t> Body);

struct TReceivedPacket {
    bool Idle = true;   ///< the slot carried no packet
    uint8_t Type = 0;
    TStreamBytes Body;  ///< P[3 ..]
    std::string Error;  ///< why the slot's characters are no good packet; empty when good
};

/// The characters of a stretch of frames: idle is 1, a character is a
/// start 0, eight bits least significant first and a stop 1. A character
/// whose stop bit is 0 is noted in Error.
std::vector<uint8_t> UartCharacters(const TStreamBytes& Stream, std::size_t FirstFrame,
                                    std::size_t Frames, std::string* Error = nullptr);
/// The packet of 441-frame slot Slot of the stream.
TReceivedPacket DecodeSlot(const TStreamBytes& Stream, std::size_t Slot);

/// A packet body's big-endian 32-bit field.
uint32_t Big32(const TStreamBytes& Body, std::size_t At);
/// The body of the projector packet (type 0) and of the aux packet (type 4)
/// that a show's state at t gives.
TStreamBytes ProjectorBody(const show::TShowSnapshot& Show, int32_t t);
TStreamBytes AuxBody(const show::TShowSnapshot& Show, int32_t t);

} // namespace control::testing
