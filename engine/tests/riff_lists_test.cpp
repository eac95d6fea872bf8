/*
 * Tests reading, writing, sizing, copying and freeing of INFO and DISP list data. Each test builds
 * the RIFF bytes by hand with the helpers below, then reads them through RiffFile::openMemory.
 * Written output goes to a scratch file under the directory named by the KALEON_HOME environment
 * variable, so that variable must be set. Expected output is built with the same helpers, so the
 * bytes can be compared whole. Read tests first descend into the outer chunk and then pass its
 * chunk info to the reader, which is the order ReadInfoList and ReadDispChunk are called in here.
 */
#include "engine/riff_lists.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {
using namespace engine;
namespace fs = std::filesystem;

using Bytes = std::vector<uint8_t>;

// Appends the value little-endian, low byte first: 5 becomes 05 00 00 00, which is the byte order
// the size fields are read back in.
void put32(Bytes& b, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
// Appends the characters with no terminator, so a four-character id gives exactly four bytes.
void putText(Bytes& b, std::string_view s) { b.insert(b.end(), s.begin(), s.end()); }

/// A sub-chunk: id, size, bytes and a pad byte for an odd size.
Bytes chunk(std::string_view id, const Bytes& data) {
    // The size field holds the unpadded length while the pad byte follows it: 5 data bytes give 8
    // + 5 + 1 = 14 bytes with a size of 5.
    Bytes b;
    putText(b, id);
    put32(b, static_cast<uint32_t>(data.size()));
    b.insert(b.end(), data.begin(), data.end());
    if (data.size() & 1)
        b.push_back(0);
    return b;
}
Bytes textData(std::string_view s, bool terminated = true) {
    // With the zero appended, "sox" becomes four bytes; without it the text ends only where its
    // sub-chunk does.
    Bytes b(s.begin(), s.end());
    if (terminated)
        b.push_back(0);
    return b;
}
Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}
/// A LIST chunk of the given type around the sub-chunks.
Bytes list(std::string_view type, const Bytes& body) {
    // The four type bytes are part of the LIST data, so an empty body still gives a size of 4 and
    // a 12-byte chunk.
    Bytes data;
    putText(data, type);
    data.insert(data.end(), body.begin(), body.end());
    return chunk("LIST", data);
}

std::unique_ptr<TInfoList> readInfo(const Bytes& image) {
    auto f = RiffFile::openMemory(image.data(), static_cast<int64_t>(image.size()));
    RiffChunkInfo ck;
    // EXPECT rather than ASSERT, so a failed read still returns the list and the calling test goes
    // on to report its own checks.
    EXPECT_TRUE(f->descend(ck, nullptr));
    auto info = CreateInfoList();
    EXPECT_EQ(ReadInfoList(f.get(), ck, info.get()), RiffListOk);
    return info;
}

fs::path scratch(const char* name) {
    // Creates the directory on every call, so a fresh environment works without setup.
    const fs::path dir = fs::path(std::getenv("KALEON_HOME")) / "lists";
    fs::create_directories(dir);
    return dir / name;
}

Bytes slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

/// Writes the lists into a fresh file and returns its bytes.
Bytes written(const TInfoList* info, const TDispList* disp) {
    const fs::path p = scratch("written.bin");
    {
        auto f = RiffFile::create(p);
        if (disp) {
            EXPECT_EQ(WriteDispList(f.get(), disp), RiffListOk);
        }
        if (info) {
            EXPECT_EQ(WriteInfoList(f.get(), info), RiffListOk);
        }
        EXPECT_TRUE(f->close());
    }
    return slurp(p);
}

TEST(InfoList, TableHoldsTheTwentyThreeIdentifiersInOrder) {
    // InfoIdIndex gives a position in this table, so INAM at 14 and an unknown id at -1 both
    // follow from the table's order.
    ASSERT_EQ(InfoIds().size(), 23u);
    EXPECT_EQ(FOURCCToString(InfoIds().front().id), "IARL");
    EXPECT_STREQ(InfoIds()[1].description, "Artist");
    EXPECT_EQ(FOURCCToString(InfoIds().back().id), "ITCH");
    EXPECT_STREQ(InfoIds().back().description, "Technician");
    EXPECT_EQ(InfoIdIndex(StringToFOURCC("INAM")), 14);
    EXPECT_EQ(InfoIdIndex(StringToFOURCC("IXYZ")), -1);
}

TEST(InfoList, TextsAreWrittenBackInTableOrderAndUnknownOnesDropped) {
    // IXYZ is not in the table; the expected output has it gone and IART before ISFT, which is
    // table order, not read order.
    const Bytes image = list("INFO", concat({chunk("ISFT", textData("sox")), chunk("IXYZ", textData("junk")),
                                             chunk("IART", textData("Band"))}));
    auto info = readInfo(image);
    EXPECT_EQ(InfoText(*info, StringToFOURCC("ISFT")), "sox");
    EXPECT_EQ(InfoText(*info, StringToFOURCC("IART")), "Band");
    const Bytes expected =
        list("INFO", concat({chunk("IART", textData("Band")), chunk("ISFT", textData("sox"))}));
    EXPECT_EQ(written(info.get(), nullptr), expected);
    EXPECT_EQ(InfoListWrittenSize(info.get()), static_cast<int64_t>(expected.size()));
}

TEST(InfoList, OddTextGetsAPadByteAndItsSizeCountsTheTerminator) {
    auto info = CreateInfoList();
    // A later text placed at offset 14 is held in the same table slot that InfoIdIndex returns for
    // INAM.
    SetInfoText(*info, StringToFOURCC("INAM"), "abcd"); // 5 bytes with its zero
    const Bytes b = written(info.get(), nullptr);
    // 12 bytes of LIST header and type, 8 of sub-chunk header, then 6: four letters, the
    // terminator and one pad byte.
    ASSERT_EQ(b.size(), 12u + 8u + 6u);
    // Offset 16 is the low byte of the sub-chunk's size field (12 + 4).
    EXPECT_EQ(b[16], 5) << "size must be the unpadded length + 1";
    // Offset 24 is the terminator (20 + 4); offset 25 is the pad byte.
    EXPECT_EQ(b[24], 0);
    EXPECT_EQ(b[25], 0);
}

TEST(InfoList, EmptyTextsAreNotWrittenAndNoTextsWriteNoListAtAll) {
    auto info = CreateInfoList();
    EXPECT_TRUE(written(info.get(), nullptr).empty());
    SetInfoText(*info, StringToFOURCC("ICMT"), "");
    EXPECT_TRUE(written(info.get(), nullptr).empty());
    EXPECT_EQ(InfoListWrittenSize(info.get()), 0);

    // A stored text that is cleared is not written either.
    auto stored = readInfo(list("INFO", chunk("ICMT", textData("note"))));
    SetInfoText(*stored, StringToFOURCC("ICMT"), "");
    EXPECT_TRUE(written(stored.get(), nullptr).empty());
}

TEST(InfoList, DamagedTextsNeverReadPastTheirBlock) {
    struct Case {
        const char* what;
        Bytes body;
        std::string inam;
    };
    Bytes runaway;
    putText(runaway, "INAM");
    // Only the three letters follow, so the reader must stop at the end of the LIST data, not 1000
    // bytes on.
    put32(runaway, 1000); // claims far more than the block holds
    putText(runaway, "cut");
    Bytes halfHeader = chunk("INAM", textData("ok"));
    // Three bytes are fewer than an 8-byte sub-chunk header, so the walk must end there and keep
    // the text read before it.
    putText(halfHeader, "IAR"); // a header that does not fit
    const Case cases[] = {
        {"unterminated text ends with its sub-chunk",
         concat({chunk("INAM", textData("abc", false)), chunk("IART", textData("x"))}), "abc"},
        {"size past the block is cut at its end", runaway, "cut"},
        {"partial header ends the walk", halfHeader, "ok"},
    };
    for (const Case& c : cases) {
        auto info = readInfo(list("INFO", c.body));
        EXPECT_EQ(InfoText(*info, StringToFOURCC("INAM")), c.inam) << c.what;
    }
}

TEST(InfoList, ChunkOfFewerThanFiveBytesIsSkippedWithoutError) {
    // The LIST data is only the four type bytes, which is below the five a list needs, so reading
    // succeeds with nothing stored.
    const Bytes image = list("INFO", {});
    auto info = readInfo(image);
    EXPECT_TRUE(info->Raw.empty());
}

TEST(InfoList, ChunkClaimingMoreThanTheFileIsAReadError) {
    Bytes image;
    putText(image, "LIST");
    // The size claims far more than the 12-byte image; descend still accepts it, and only the read
    // reports the file error.
    put32(image, 0x7FFFFFF0);
    putText(image, "INFO");
    auto f = RiffFile::openMemory(image.data(), static_cast<int64_t>(image.size()));
    RiffChunkInfo ck;
    ASSERT_TRUE(f->descend(ck, nullptr));
    auto info = CreateInfoList();
    EXPECT_EQ(ReadInfoList(f.get(), ck, info.get()), RiffListFileError);
}

TEST(InfoList, CopyGivesTheDestinationOwnTextsAndSkipsEqualOnes) {
    auto source = readInfo(list("INFO", concat({chunk("INAM", textData("Show")), chunk("ICMT", textData("c"))})));
    // dest already holds the same ICMT text that source has, so copying it must leave its state as
    // it was.
    auto dest = readInfo(list("INFO", chunk("ICMT", textData("c"))));
    EXPECT_EQ(CopyInfoList(dest.get(), source.get()), RiffListOk);
    EXPECT_EQ(InfoText(*dest, StringToFOURCC("INAM")), "Show");
    // Index 14 is INAM's slot and index 3 is ICMT's slot in the identifier table.
    EXPECT_EQ(dest->Entries[14].State, TListEntryState::Set);
    EXPECT_EQ(InfoText(*dest, StringToFOURCC("ICMT")), "c");
    EXPECT_EQ(dest->Entries[3].State, TListEntryState::Unchanged) << "an equal text must change nothing";
    EXPECT_EQ(CopyInfoList(nullptr, source.get()), RiffListBadArgument);
}

TEST(DispList, TextAndBitmapAreWrittenOtherFormatsOnlyKept) {
    Bytes bitmap;
    put32(bitmap, 40);          // header size
    put32(bitmap, 0xFFFFFFF0);  // nonsense dimensions: the bytes go back as read
    // 8 header bytes followed by filler up to 45 bytes, an odd length, so the DISP chunk around it
    // gets a pad byte.
    bitmap.resize(45, 0xAB);
    Bytes text;
    put32(text, DispFormatText);
    putText(text, "title");
    Bytes bmp;
    put32(bmp, DispFormatBitmap);
    bmp.insert(bmp.end(), bitmap.begin(), bitmap.end());
    Bytes other;
    put32(other, 3);
    putText(other, "metafile");
    const Bytes image = concat({chunk("DISP", text), chunk("DISP", other), chunk("DISP", bmp)});

    auto f = RiffFile::openMemory(image.data(), static_cast<int64_t>(image.size()));
    auto disp = CreateDispList();
    RiffChunkInfo ck;
    // Walks the top-level chunks; ascend moves past each one, pad included, before the next
    // descend.
    while (f->descend(ck, nullptr)) {
        ASSERT_EQ(ReadDispChunk(f.get(), ck, disp.get()), RiffListOk);
        f->ascend(ck);
    }
    ASSERT_EQ(disp->Entries.size(), 3u);
    EXPECT_EQ(disp->Entries[1].Format, 3u);

    Bytes textOut;
    put32(textOut, DispFormatText);
    putText(textOut, "title");
    // The text was read without a terminator but is written with one: "title" comes back as six
    // bytes.
    textOut.push_back(0);
    const Bytes expected = concat({chunk("DISP", textOut), chunk("DISP", bmp)});
    EXPECT_EQ(written(nullptr, disp.get()), expected);
    EXPECT_EQ(DispListWrittenSize(disp.get()), static_cast<int64_t>(expected.size()));

    auto copy = CreateDispList();
    EXPECT_EQ(CopyDispList(copy.get(), disp.get()), RiffListOk);
    ASSERT_EQ(copy->Entries.size(), 3u) << "the unwritten format must still be copied";
    EXPECT_EQ(copy->Entries[1].State, TListEntryState::Set);
    // DispData gives the entry's bytes without the leading format word, so they equal the bitmap
    // alone.
    EXPECT_EQ(*DispData(copy->Entries[2]), bitmap);
}

TEST(DispList, ChunkOfFewerThanFiveBytesIsSkipped) {
    Bytes data;
    // Only the four-byte format word, fewer than five bytes, so no entry is made.
    put32(data, DispFormatText);
    const Bytes image = chunk("DISP", data);
    auto f = RiffFile::openMemory(image.data(), static_cast<int64_t>(image.size()));
    RiffChunkInfo ck;
    ASSERT_TRUE(f->descend(ck, nullptr));
    auto disp = CreateDispList();
    EXPECT_EQ(ReadDispChunk(f.get(), ck, disp.get()), RiffListOk);
    EXPECT_TRUE(disp->Entries.empty());
}

TEST(DispList, FreeWithoutHeadKeepsAnEmptyList) {
    auto disp = CreateDispList();
    AddDispEntry(*disp, DispFormatText, textData("x"));
    // With false the list's entries are released but the list object stays; with true the owning
    // pointer itself is reset.
    FreeDispList(disp, false);
    ASSERT_TRUE(disp);
    EXPECT_TRUE(disp->Entries.empty());
    FreeDispList(disp, true);
    EXPECT_FALSE(disp);
}

} // namespace
