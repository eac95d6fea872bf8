/*
 * Derives the line cipher's fixed key once, builds the feedback register's start value from a date
 * and time, and wraps a TDES whose register chains across every line of a file. StartWriting or
 * StartReading must come before the first EncipherLine or DecipherLine, because they set the
 * register that each later line continues from. The field helpers read and write big-endian values
 * at 1-based positions; a read that falls outside the line gives 0.
 */
#include "control/show_file_format.h"

namespace control {

show::Block64 LineCipherKey() {
    // The lambda runs only on the first call; every later call returns the same block.
    static const show::Block64 key = [] {
        const show::TDesBlock start(
            show::MakeBlock(LineCipherStartKey[0], LineCipherStartKey[1]));
        show::Block64 block = show::MakeBlock(LineCipherStartBlock[0], LineCipherStartBlock[1]);
        // Each round enciphers the previous result with the DES core, so the third result is the
        // key.
        for (int round = 0; round < 3; ++round)
            block = start.CryptBlock(block);
        return block;
    }();
    return key;
}

show::Block64 LineCipherStartRegister(const show::LocalDateTime& Now) {
    // Both products wrap modulo 2^32 in uint32_t arithmetic.
    return show::MakeBlock(uint32_t(show::DayNumber(Now)) * LineCipherDayFactor,
                           uint32_t(show::MsOfDay(Now)) * LineCipherMsFactor);
}

TLineCipher::TLineCipher(bool Decrypt) : m_des(LineCipherKey()) {
    m_des.Decrypt = Decrypt;
}

void TLineCipher::ResetLineCipher() {
    m_des.SetKey(LineCipherKey());
}

std::string TLineCipher::StartWriting(const show::Block64& Start) {
    m_des.Register = Start;
    const bool direction = m_des.Decrypt;
    m_des.Decrypt = false;
    const show::Block64 first = m_des.CryptBlock(Start);
    m_des.Decrypt = direction;
    return show::BlockToHex(first);
}

void TLineCipher::StartReading(std::string_view FirstLine) {
    const bool direction = m_des.Decrypt;
    m_des.Decrypt = true;
    // This undoes StartWriting, so the reader starts from the same register the writer used.
    m_des.Register = m_des.CryptBlock(show::HexToBlock(FirstLine));
    m_des.Decrypt = direction;
}

std::string TLineCipher::EncipherLine(std::string_view Plain) {
    return show::StrToHex(m_des.CryptString(Plain));
}

std::string TLineCipher::DecipherLine(std::string_view Hex) {
    return m_des.CryptString(show::HexToStr(Hex));
}

std::optional<std::string> TLineReader::Next() {
    std::string line;
    // End of file only when getline failed and read nothing; a last line without an end is still
    // returned.
    if (!std::getline(m_in, line) && line.empty())
        return std::nullopt;
    // Dropping a trailing CR lets both CR LF and a bare LF end a line.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

void WriteCryptLine(std::string& Out, TLineCipher& Cipher, std::string_view Text) {
    Out += Cipher.EncipherLine(Text);
    Out += LineEnd;
}

std::optional<std::string> ReadCryptLine(TLineReader& In, TLineCipher& Cipher) {
    std::optional<std::string> line = In.Next();
    if (line)
        *line = Cipher.DecipherLine(*line);
    return line;
}

uint8_t GetByte(std::string_view Line, int32_t P) {
    // P = 1 reads Line[0]; P below 1 or past the end gives 0.
    return P >= 1 && std::size_t(P) <= Line.size() ? uint8_t(Line[std::size_t(P) - 1]) : 0;
}

int32_t GetBE32(std::string_view Line, int32_t P) {
    // For a 6-byte line P may be at most 3, since 3 + 3 = 6; P = 4 gives 0, not part of a value.
    if (P < 1 || std::size_t(P) + 3 > Line.size())
        return 0;
    uint32_t value = 0;
    for (int32_t i = 0; i < 4; ++i)
        value = value << 8 | GetByte(Line, P + i);
    return int32_t(value);
}

uint16_t GetBE16(std::string_view Line, int32_t P) {
    if (P < 1 || std::size_t(P) + 1 > Line.size())
        return 0;
    return uint16_t(GetByte(Line, P) << 8 | GetByte(Line, P + 1));
}

void PutByte(std::string& Line, int32_t P, uint8_t Value) {
    // at() throws std::out_of_range when P lies outside the line, including P = 0.
    Line.at(std::size_t(P) - 1) = char(Value);
}

void PutBE32(std::string& Line, int32_t P, int32_t Value) {
    const auto bits = uint32_t(Value);
    for (int32_t i = 0; i < 4; ++i)
        PutByte(Line, P + i, uint8_t(bits >> (24 - 8 * i)));
}

void PutBE16(std::string& Line, int32_t P, uint16_t Value) {
    PutByte(Line, P, uint8_t(Value >> 8));
    PutByte(Line, P + 1, uint8_t(Value));
}

uint32_t RecordTag(std::string_view Line) {
    return Line.size() < 4 ? 0 : uint32_t(GetBE32(Line, 1));
}

} // namespace control
