// The byte source: mapped and buffered reading give the same bytes, reads
// stop at the end, an ID3 version 2 tag is stepped over by its stored size,
// and every source kind reports its own failure texts.
#include "encoder/bit_stream.h"
#include "encoder/mpeg_errors.h"
#include "encoder/tests/mpeg_fixtures.h"
#include "platform/volume.h"

#include <gtest/gtest.h>

#include <random>

namespace {
using namespace encoder;
using namespace mpegtest;
namespace fs = std::filesystem;

// Makes every path report the given volume kind until the scope ends, when the hooks return to
// their defaults. Copying is deleted so the reset runs only once.
class VolumeKindScope {
public:
    explicit VolumeKindScope(platform::VolumeKind kind) {
        platform::setVolumeHooks({nullptr, [kind](const fs::path&) { return kind; }});
    }
    ~VolumeKindScope() { platform::setVolumeHooks({}); }
    VolumeKindScope(const VolumeKindScope&) = delete;
    VolumeKindScope& operator=(const VolumeKindScope&) = delete;
};

// The same seed gives the same bytes, so a failing read repeats on every run.
Bytes randomBytes(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    Bytes bytes(size);
    for (uint8_t& b : bytes)
        b = uint8_t(random());
    return bytes;
}

// The volume kind to report, and whether the stream should then map the file into memory.
struct KindCase {
    platform::VolumeKind kind;
    bool mapped;
};

class BitStreamByVolume : public ::testing::TestWithParam<KindCase> {};

TEST_P(BitStreamByVolume, MappedOrBufferedReadsGiveTheFileBytesAndStopAtTheEnd) {
    const fs::path file = scratchDir() / "data.bin";
    const Bytes data = randomBytes(200'000, 7); // more than three read windows
    writeBytes(file, data);
    VolumeKindScope scope(GetParam().kind);
    TBitStream bits(file.string());
    EXPECT_EQ(bits.InMemory(), GetParam().mapped);
    EXPECT_EQ(bits.Size(), int64_t(data.size()));
    EXPECT_EQ(bits.DataStart(), 0);

    // Each entry gives a start, a wanted count and an expected count. 65'534 and 131'071 cross
    // multiples of 65'536, and 199'998 asks for 4 bytes where only 2 remain. Starts at or beyond
    // 200'000 give 0, and a zero count gives 0.
    const struct {
        int64_t at, count, expected;
    } reads[] = {{0, 4, 4},       {65'534, 4, 4},         {65'536, 70'000, 70'000},
                 {131'071, 2, 2}, {10, 150'000, 150'000}, {199'998, 4, 2},
                 {200'000, 4, 0}, {300'000, 4, 0},        {5, 0, 0}};
    for (const auto& r : reads) {
        // One spare byte filled with 0xEE catches a read that writes past what it returns.
        Bytes got(std::size_t(r.count) + 1, 0xEE);
        ASSERT_EQ(bits.ReadAt(r.at, got.data(), r.count), r.expected) << r.at;
        EXPECT_TRUE(std::equal(got.begin(), got.begin() + r.expected, data.begin() + r.at)) << r.at;
        EXPECT_EQ(got[std::size_t(r.expected)], 0xEE) << "wrote past the bytes read at " << r.at;
    }
    uint8_t b = 0;
    // A negative position returns -1 rather than 0.
    EXPECT_EQ(bits.ReadAt(-1, &b, 1), -1);
    EXPECT_TRUE(bits.Close());
    EXPECT_EQ(bits.ReadAt(0, &b, 1), 0) << "a closed stream reads nothing";
}

// Fixed and RAM-disk volumes are expected to map the file; removable and CD volumes to read it in
// buffers.
INSTANTIATE_TEST_SUITE_P(Volumes, BitStreamByVolume,
                         ::testing::Values(KindCase{platform::VolumeKind::Fixed, true},
                                           KindCase{platform::VolumeKind::RamDisk, true},
                                           KindCase{platform::VolumeKind::Removable, false},
                                           KindCase{platform::VolumeKind::CdRom, false}));

TEST(TBitStreamTest, EmptyFileOpensWithNothingToRead) {
    const fs::path file = scratchDir() / "empty.mp3";
    writeBytes(file, {});
    TBitStream bits(file.string());
    EXPECT_EQ(bits.Size(), 0);
    uint8_t b = 0;
    EXPECT_EQ(bits.ReadAt(0, &b, 1), 0);
}

TEST(TBitStreamTest, Id3TagIsSteppedOverByItsSevenBitSize) {
    // Bytes 6 to 9 hold seven bits each, plus 10 for the header: 0x07 0x5E gives 7 × 128 + 94 =
    // 990, so the data starts at 1000. The second case sets the high bits and still gives 1000. An
    // oversized tag stops at the file end, and "ID4" or a six-byte header means no tag.
    const struct {
        const char* what;
        Bytes head;
        std::size_t total;
        int64_t dataStart;
    } cases[] = {
        {"990 bytes after the header", {'I', 'D', '3', 3, 0, 0, 0, 0, 0x07, 0x5E}, 3000, 1000},
        {"high bits ignored", {'I', 'D', '3', 3, 0, 0, 0x80, 0x80, 0x87, 0xDE}, 3000, 1000},
        {"larger than the file", {'I', 'D', '3', 3, 0, 0, 0x7F, 0x7F, 0x7F, 0x7F}, 3000, 3000},
        {"no tag", {'I', 'D', '4', 3, 0, 0, 0, 0, 0x07, 0x5E}, 3000, 0},
        {"header cut off", {'I', 'D', '3', 3, 0, 0}, 6, 0},
    };
    for (const auto& c : cases) {
        Bytes bytes = c.head;
        bytes.resize(c.total, 0);
        // Built over an in-memory span, so no file or volume hook is involved.
        TBitStream bits{std::span<const uint8_t>(bytes)};
        EXPECT_EQ(bits.DataStart(), c.dataStart) << c.what;
    }
    // 0x01 0x02 0x03 0x04 as seven-bit digits: 2'130'308 + 10 bytes.
    Bytes big = {'I', 'D', '3', 4, 0, 0, 0x01, 0x02, 0x03, 0x04};
    big.resize(2'200'000, 0);
    EXPECT_EQ(TBitStream(std::span<const uint8_t>(big)).DataStart(),
              (1 << 21) + (2 << 14) + (3 << 7) + 4 + 10);
}

TEST(TBitStreamTest, FileThatCannotBeOpenedGivesTheReadersOwnText) {
    const fs::path folder = scratchDir();
    // A missing file and a folder both fail to open with the same text form and code.
    for (const fs::path& name : {folder / "missing.mp3", folder}) {
        try {
            TBitStream bits(name.string());
            ADD_FAILURE() << "opened " << name;
        } catch (const EBitStreamError& e) {
            EXPECT_EQ(std::string(e.what()),
                      "Datei " + name.string() + " konnte nicht geöffnet werden");
            EXPECT_EQ(e.Code(), MpegOpenError);
        }
    }
}

TEST(TBitStreamTest, ResourcesAreFoundByNameInAnyCaseAndOnlyWhenRegistered) {
    static const uint8_t jingle[] = {1, 2, 3, 4, 5};
    RegisterResource("mpa", "Jingle", jingle);
    // Registered as "Jingle" and looked up as "JINGLE": names match in any case, and the resource
    // is read in memory.
    TBitStream bits("resource://JINGLE");
    EXPECT_TRUE(bits.InMemory());
    ASSERT_EQ(bits.Size(), 5);
    uint8_t got[5] = {};
    EXPECT_EQ(bits.ReadAt(0, got, 5), 5);
    EXPECT_EQ(got[4], 5);
    EXPECT_TRUE(IsResourceName("Resource://x"));
    // The prefix needs both slashes, but its letter case is free.
    EXPECT_FALSE(IsResourceName("RESOURCE:/x"));

    static const uint8_t other[] = {9};
    // Registered under another type than "mpa", "Fanfare" is not found, just like an empty name
    // and an unknown one.
    RegisterResource("WAVE", "Fanfare", other);
    for (const char* name : {"RESOURCE://Fanfare", "RESOURCE://", "RESOURCE://nothing"}) {
        try {
            TBitStream missing(name);
            ADD_FAILURE() << name;
        } catch (const EBitStreamError& e) {
            EXPECT_STREQ(e.what(), "Resource not found") << name;
        }
    }
}

TEST(TBitStreamTest, PointerNamesAreFileNamesNotMemoryAddresses) {
    // Only the program's own code hands over a memory block; a typed name of
    // that form is looked for as a file and not found.
    const std::string name = std::string(PointerPrefix) + "4096";
    // The prefix followed by a number is tried as a file path, which does not exist here.
    EXPECT_THROW(TBitStream bits(name), EBitStreamError);
}

} // namespace
