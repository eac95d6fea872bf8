// The show as the controller's memory keeps it: HEX lines, the record forms
// of both model families, the header, the blocks sent, what fits a place,
// and the order of the upload's lines.

#include "control/controller_memory_protocol.h"
#include "control/memory_image.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace control;

namespace {

// Checks the memory image against bytes worked out by hand: Intel HEX lines and their checksums,
// the 10-byte records of models 7 and 8 and the 7-byte packed records of the others, the rounding
// of record data to 64-byte blocks, the fit test, the 64-byte header, and the order and waits of
// the upload lines. lineBytes turns a HEX line back into its bytes by skipping the leading colon
// and reading hex pairs, so tests can check lengths, sums and payloads; a trailing odd character
// is dropped. BuildMemoryImage feeds UploadSteps, which scrambles the image's header in place, so
// a test that compares before and after must copy the header first.
std::vector<uint8_t> lineBytes(std::string_view line) {
    std::vector<uint8_t> bytes;
    for (size_t i = 1; i + 1 < line.size(); i += 2)
        bytes.push_back(uint8_t(std::stoi(std::string(line.substr(i, 2)), nullptr, 16)));
    return bytes;
}

TEST(MemoryImage, HexLinesCarryLengthAddressTypeDataAndChecksum) {
    const std::vector<uint8_t> data = {0x21, 0x46, 0x01, 0x36, 0x01, 0x21, 0x47, 0x01,
                                       0x36, 0x00, 0x7E, 0xFE, 0x09, 0xD2, 0x19, 0x01};
    // A 16-byte data record at 0x0100 gives length 10, address 0100, type 00 and a final checksum
    // byte 0x40 that makes all bytes of the line sum to zero modulo 256.
    EXPECT_EQ(HexLine(HexDataRecord, 0x0100, data), ":10010000214601360121470136007EFE09D2190140");
    EXPECT_EQ(HexLine(HexEndRecord, 0, {}), HexEndLine);
    // The controller's own lines (placeholders) are well-formed too.
    for (const std::string& line : {std::string(WriteEnableLineFlash),
                                    std::string(WriteEnableLineOther), PlaceEraseLine(0xC000)}) {
        const std::vector<uint8_t> bytes = lineBytes(line);
        ASSERT_GE(bytes.size(), 5u) << line;
        // Besides the data, a line holds one length byte, two address bytes, one type byte and one
        // checksum byte, so a well-formed line is its data length plus 5 bytes.
        EXPECT_EQ(bytes[0] + 5u, bytes.size()) << line;
        uint8_t sum = 0;
        for (uint8_t b : bytes)
            sum = uint8_t(sum + b);
        // The checksum is the two's complement of the other bytes, so the byte sum of a whole line
        // wraps to zero.
        EXPECT_EQ(sum, 0) << line;
    }
    // Byte 3 is the record type, after the length and the two address bytes.
    EXPECT_EQ(lineBytes(PlaceEraseLine(0xC000))[3], PlaceEraseRecordType);
    EXPECT_NE(WriteEnableLineFlash, WriteEnableLineOther);
}

TEST(MemoryImage, RecordsTakeTheirModelsForm) {
    auto event = [](uint8_t kind, int32_t time, uint16_t mask, uint16_t param, uint8_t value,
                    uint8_t flag) {
        TControllerEvent e;
        e.Kind = kind, e.Time = time, e.Mask = mask, e.Param = param, e.Value = value, e.Flag = flag;
        return e;
    };
    struct Case {
        const char* name;
        TControllerEvent event;
        int32_t model;
        std::vector<uint8_t> bytes;
    };
    // Packed records put kind + 16 * value in byte 0, then time + (param << 24) + 0x200000 for a
    // set flag as one little-endian 32-bit value, then the mask. For the packed level that is 3 +
    // 7 * 16 = 0x73 and 0x12345 + 0x0C000000 + 0x200000 = 0x0C212345. A param of 300 becomes 0xFF
    // in both forms. The CD trigger puts mask * 16 in byte 0 instead of the value, and param * 256
    // + value in its last two bytes.
    const Case cases[] = {
        {"flash level", event(3, 0x12345, 0x0005, 12, 7, 1), 7,
         {0x45, 0x23, 0x01, 0x00, 0x05, 0x00, 0x03, 0x0C, 0x07, 0x01}},
        {"flash slow speed held", event(1, 2, 0x8000, 300, 0, 0), 8,
         {0x02, 0x00, 0x00, 0x00, 0x00, 0x80, 0x01, 0xFF, 0x00, 0x00}},
        {"packed level with stop", event(3, 0x12345, 0x0005, 12, 7, 1), 1,
         {0x73, 0x45, 0x23, 0x21, 0x0C, 0x05, 0x00}},
        {"packed slow speed held", event(1, 0x12345, 0x0003, 300, 0, 0), 5,
         {0x01, 0x45, 0x23, 0x01, 0xFF, 0x03, 0x00}},
        {"packed CD trigger", event(10, 0x10, 0x0003, 205, 0x23, 0), 1,
         {0x3A, 0x10, 0x00, 0x00, 0xCD, 0x23, 0xCD}},
    };
    for (const Case& c : cases) {
        // The buffer starts as 0xEE, so any byte the encoder leaves unwritten shows up as a
        // mismatch.
        std::vector<uint8_t> out(size_t(MemoryRecordSize(c.model)), 0xEE);
        EncodeMemoryRecord(c.event, c.model, out.data());
        EXPECT_EQ(out, c.bytes) << c.name;
    }
}

TEST(MemoryImage, DataGoesInWholeBlocksOfTheRecordsWritten) {
    struct Case {
        int32_t model, count, bytes;
    };
    // Data bytes are count times record size, rounded up to whole 64-byte blocks: 100 packed
    // records are 700 bytes, so 11 blocks or 704; 64 packed records are exactly 448; 3270 flash
    // records are 32700, which rounds to 0x7FC0.
    for (const Case& c : {Case{1, 100, 704}, Case{7, 100, 1024}, Case{1, 0, 0}, Case{8, 1, 64},
                          Case{3, 64, 448}, Case{7, 3270, 0x7FC0}}) {
        EXPECT_EQ(MemoryDataBytes(c.model, c.count), c.bytes) << c.model << " " << c.count;
    }
    // Dimmer rates are no memory event: they count nowhere.
    std::vector<TControllerEvent> events(100);
    for (size_t i = 0; i < events.size(); ++i) {
        events[i].Time = int32_t(i);
        // Every third index is a dimmer rate, 34 of the 100, which leaves 66 records.
        events[i].Kind = i % 3 == 0 ? ekDimmerRate : ekLevel;
        events[i].Mask = 1;
        events[i].Value = 5;
    }
    const TMemoryImage image = BuildMemoryImage(TKlx3List::FromEvents(events), 1, {});
    EXPECT_EQ(image.Count, 66);
    // 66 packed records are 462 bytes, which round up to 512, or 8 blocks.
    EXPECT_EQ(image.Blocks, MemoryDataBytes(1, 66) / 64);
    for (int32_t i = 0; i < image.Count; ++i)
        EXPECT_EQ(image.Data[size_t(i) * 7], 3 + 5 * 16) << i;
    // The block is zero-filled after the last record.
    EXPECT_TRUE(std::all_of(image.Data.begin() + 66 * 7, image.Data.end(),
                            [](uint8_t b) { return b == 0; }));
    EXPECT_EQ(image.Header[0], 66);
}

TEST(MemoryImage, DataFitsBelowTheHeaderOrTheEndOfTheAddresses) {
    struct Case {
        int32_t model, count, start;
        bool fits;
    };
    // Flash data must stay below 0x7FC0: 3270 records take exactly 0x7FC0 bytes and fit, while one
    // more needs another block. Packed data must end by 0x10000: from 0xF000, 585 records round up
    // to 0x1000 and end exactly there, while 586 need 0x1040. A start of -1 or 0x10000 does not
    // fit.
    const Case cases[] = {
        {7, 3270, 0x4000, true},  {7, 3271, 0x4000, false}, {7, 4000, 0x0000, false},
        {1, 585, 0xF000, true},   {1, 586, 0xF000, false},  {1, 10, -1, false},
        {8, 0, 0x0000, true},     {2, 1, 0x10000, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MemoryDataFits(c.model, c.count, c.start), c.fits)
            << c.model << " " << c.count << " " << c.start;
}

TEST(MemoryImage, HeaderNamesTheShowWithinItsBytes) {
    struct Case {
        const char* name;
        TMemHeaderFields fields;
        std::string text; // from byte 6
    };
    // tour has an internal clock, tolerance 1 and a long name; quiet has an external clock, zero
    // tolerance and a non-ASCII name; wide has a count and a start address wider than four digits
    // and a tolerance above 255.
    TMemHeaderFields tour;
    tour.ProjectFileName = "/home/shows/Tour de France.kl5";
    tour.Count = 100;
    tour.Date = show::LocalDateTime{2024, 3, 5};
    tour.InternalClock = true;
    tour.TcTol = 1;
    tour.StartAddress = 0x8100;
    TMemHeaderFields quiet = tour;
    quiet.ProjectFileName = "été.kl5";
    quiet.InternalClock = false;
    quiet.TcTol = 0;
    quiet.Date = show::LocalDateTime{1999, 12, 31};
    TMemHeaderFields wide = tour;
    wide.Count = 65533;
    wide.StartAddress = 0x10000;
    wide.TcTol = 12345;
    // Only the first 8 characters of the file's base name appear, upper-cased and padded to 10, as
    // in "TOUR DE   ". The date comes from the fields, and the start address is written twice in
    // hex. The strings fix the bytes exactly, even where wide fields run over their slots.
    const Case cases[] = {
        {"ordinary", tour, "TOUR DE   0100 Cues 05-MAR-24  CLK=int  TCT=  1s81008100"},
        {"no tolerance", quiet, "\xC9T\xC9       0100 Cues 31-DEC-99  CLK=ext  TCT=0R3s81008100"},
        {"wide fields", wide, "TOUR DE   65533 Cues 05-MAR-24  CLKinxt  TCT=123s10000100"},
    };
    for (const Case& c : cases) {
        const auto header = MemoryHeader(c.fields);
        EXPECT_EQ(header[0], uint8_t(c.fields.Count)) << c.name;
        EXPECT_EQ(header[1], uint8_t(c.fields.Count >> 8)) << c.name;
        EXPECT_EQ(header[2], c.fields.InternalClock ? 1 : 0) << c.name;
        // The tolerance byte stops at 255, as it does for wide's 12345.
        EXPECT_EQ(header[3], std::min(c.fields.TcTol, 255)) << c.name;
        EXPECT_EQ(header[4], 0);
        EXPECT_EQ(header[5], 0);
        const std::string text(reinterpret_cast<const char*>(&header[6]), c.text.size());
        EXPECT_EQ(text, c.text) << c.name;
        // Everything between the end of the text and the final marker byte must be zero.
        for (size_t i = 6 + c.text.size(); i < 63; ++i)
            EXPECT_EQ(header[i], 0) << c.name << " byte " << i;
        EXPECT_EQ(header[63], 'X') << c.name;
    }
}

TEST(MemoryImage, UploadLinesComeInTheControllersOrder) {
    std::vector<TControllerEvent> events(20);
    for (size_t i = 0; i < events.size(); ++i)
        events[i].Time = int32_t(i), events[i].Kind = ekLamp, events[i].Mask = 1;
    const TKlx3List list = TKlx3List::FromEvents(events);
    auto heads = [](const std::vector<TUploadStep>& steps) {
        std::vector<std::pair<std::string, int32_t>> out;
        for (const TUploadStep& s : steps)
            out.emplace_back(s.Line.substr(0, 9), s.WaitMs);
        return out;
    };
    using Heads = std::vector<std::pair<std::string, int32_t>>;

    // 200 bytes of records: 4 blocks from address 0 of the erased sector.
    TMemoryImage flash = BuildMemoryImage(list, 7, {});
    // Each step is compared by its first 9 characters (colon, length, address and type) together
    // with its wait in milliseconds; the erase step waits longest.
    EXPECT_EQ(heads(UploadSteps(flash, 2, 0x8000)),
              (Heads{{"U1783", 200},
                     {PlaceEraseLine(0x8000).substr(0, 9), 2000},
                     {std::string(WriteEnableLineFlash).substr(0, 9), 500},
                     {":40000000", 500},
                     {":40004000", 500},
                     {":40008000", 500},
                     {":4000C000", 500},
                     {":367FC000", 200},
                     {":00000001", 100}}));

    // 140 bytes: 3 blocks at the place's address, scrambled, and the header
    // in the place's slot of the header table.
    TMemoryImage packed = BuildMemoryImage(list, 1, {});
    // UploadSteps scrambles packed.Header in place, so the unscrambled header is copied first.
    const auto header = packed.Header;
    // 20 packed records make 140 bytes, or 3 blocks, written at the place address 0x4000. No erase
    // line is sent, and the 55-byte (0x37) header goes to 0x8A80.
    const std::vector<TUploadStep> steps = UploadSteps(packed, 2, 0x4000);
    EXPECT_EQ(heads(steps), (Heads{{"Q0754", 200},
                                   {std::string(WriteEnableLineOther).substr(0, 9), 500},
                                   {":40400000", 500},
                                   {":40404000", 500},
                                   {":40408000", 500},
                                   {":378A8000", 200},
                                   {":00000001", 100}}));
    const std::vector<uint8_t> second = lineBytes(steps[3].Line);
    for (size_t i = 0; i < 64; ++i)
        EXPECT_EQ(second[4 + i], packed.Data[64 + i] ^ ScrambleTable[i]) << i;
    const std::vector<uint8_t> headerLine = lineBytes(steps[5].Line);
    for (size_t i = 0; i < 64; ++i) {
        // Only the first 55 header bytes are scrambled in the image, and only those go into the
        // line.
        const uint8_t kept = i < 55 ? uint8_t(header[i] ^ ScrambleTable[i]) : header[i];
        EXPECT_EQ(packed.Header[i], kept) << i;
        if (i < 55) {
            EXPECT_EQ(headerLine[4 + i], kept) << i;
        }
    }
}

} // namespace
