// Project files: a show with every record kind survives a save and a load,
// the file reads as the record table says under OpenSSL's DES, and the
// reader takes hand-built records, old ones and hostile ones as it must.
#include "control/show_file.h"
#include "control/show_file_lines.h"
#include "control/show_file_records.h"
#include "control/tests/show_file_fixtures.h"
#include "platform/text_encoding.h"
#include "show/language_texts.h"
#include "show/testing/des_reference.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace control;
using namespace showfiletest;
using show::testing::BlockBytes;
using show::testing::TDesReference;

namespace {

// The fixed date keeps the register and the identification line the same for both saves, so the
// last check can compare whole files byte for byte and not only their deciphered lines.
TEST(ShowFileRoundTrip, EveryRecordKindComesBackFieldByFieldAndWritesTheSameLinesAgain) {
    FixedDate date;
    const fs::path folder = freshFolder("round_trip");
    TWindowlessShowDocument original;
    buildRichShow(original, folder);
    original.Modified = true;

    TWindowlessShowDocument loaded;
    roundTrip(original, loaded, folder / "show.kl5");
    EXPECT_FALSE(original.Modified) << "a whole-show save clears the modified flag";
    EXPECT_FALSE(loaded.Modified);
    EXPECT_EQ(describe(loaded), describe(original));
    // One read counts exactly one start and one end of a file read; a count of 2 here would mean
    // the read was bracketed twice.
    EXPECT_EQ(loaded.FileReads, 1);
    EXPECT_EQ(loaded.FileReadsEnded, 1);
    // The arranger rebuilt its lists once the read ended and was not told
    // of a change: a loaded show is not a modified one.
    EXPECT_FALSE(loaded.MainWindow.ProjectModified);
    EXPECT_EQ(loaded.Arranger.ProjectorCueLists()[0].Count(), 2) << "tray 0: the active cues";
    EXPECT_EQ(loaded.Arranger.SlideCueCount(), 5);

    // The untitled sample after a titled one stays untitled.
    ASSERT_EQ(loaded.AudioLane(0).GetCount(), 2);
    EXPECT_EQ(loaded.AudioLane(0).GetSample(0)->Title, "Opening");
    EXPECT_EQ(loaded.AudioLane(0).GetSample(1)->Title, "");
    // Curve 1's points follow the twelve lines AUXLINES counts.
    EXPECT_EQ(loaded.CurveTable[0].Values[1], 24);

    // Saving the loaded show gives the same plain lines (and, with the same
    // date, the same file).
    WriteShowFile(loaded, folder / "again.kl5", true);
    // Comparing the deciphered lines first shows which record differs when the files do; the byte
    // comparison after it also covers the enciphering and the register line.
    EXPECT_EQ(DecipherShowFile(readText(folder / "again.kl5")),
              DecipherShowFile(readText(folder / "show.kl5")));
    EXPECT_EQ(readText(folder / "again.kl5"), readText(folder / "show.kl5"));
}

TEST(ShowFileRoundTrip, ElementsOfOneTimeKeepTheirOrderAndASecondSaveWritesTheSameFile) {
    FixedDate date;
    const fs::path folder = freshFolder("same_time");
    TWindowlessShowDocument original;
    // A relay switched on and off at one instant ends off; a lane of its own
    // holds three cues of one time between two others.
    struct AuxCase {
        int32_t lane, time;
        bool on;
        const char* title;
    };
    // Cues go in in this order: lane 0 gets on and then off at 5000 ms, and lane 2 gets three cues
    // at 3000 ms between cues at 100 and 9000 ms, so the file must keep insertion order among
    // equal times.
    for (const AuxCase& c : {AuxCase{0, 5000, true, "on"}, AuxCase{0, 5000, false, "off"},
                             AuxCase{2, 100, true, "before"}, AuxCase{2, 3000, true, "first"},
                             AuxCase{2, 3000, false, "second"}, AuxCase{2, 3000, true, "third"},
                             AuxCase{2, 9000, false, "after"}}) {
        show::TAuxCue cue;
        cue.Time = c.time;
        cue.RelayOn = c.on;
        cue.RelayMask = 1;
        cue.Title = c.title;
        original.AuxLane(c.lane).AddCue(cue);
    }
    ASSERT_EQ(original.AuxLane(0).GetCue(1)->Title, "off") << "a new cue goes after those of its time";
    // Slide cues of no length at one time.
    const show::TDiaRef a = slideAt(original, 1, 0, 0x501, "A");
    const show::TDiaRef b = slideAt(original, 1, 1, 0x502, "B");
    // AddCue reports whether the lane took the cue; both zero-length cues at 7000 ms must be
    // taken, A before B.
    ASSERT_TRUE(original.SlideLane(1).AddCue(cueOn(a, 7000, 7000, 7000, 7000)));
    ASSERT_TRUE(original.SlideLane(1).AddCue(cueOn(b, 7000, 7000, 7000, 7000)));

    TWindowlessShowDocument loaded;
    roundTrip(original, loaded, folder / "show.kl5");
    EXPECT_EQ(describe(loaded), describe(original));
    loaded.Arranger.BuildAuxList();
    // With on and then off kept in that order at 5000 ms, the aux list built from the loaded lanes
    // gives mask 0 at 6000 ms; the swapped order would leave bit 1 set.
    EXPECT_EQ(loaded.Arranger.AuxList().RelayMaskAt(6000), 0) << "the relay is off after the instant";
    WriteShowFile(loaded, folder / "again.kl5", true);
    // Equal files here mean the second save wrote the same-time elements in the same order as the
    // first.
    EXPECT_EQ(readText(folder / "again.kl5"), readText(folder / "show.kl5"));
}

// Our line mode deciphered with OpenSSL's block operations only: chained
// blocks, the stolen tail, and the short mode for lines under 8 bytes.
class ReferenceReader {
public:
    // Key is the DES key and Register is the eight-byte starting chain value; the register then
    // carries from line to line, so lines must be fed in file order.
    ReferenceReader(const show::Block64& Key, std::string Register)
        : m_des(Key), m_register(std::move(Register)) {}

    // Deciphers one line of cipher bytes, already turned from hex, and moves the register on; an
    // empty line leaves the register as it was.
    std::string line(const std::string& Cipher) {
        const std::size_t size = Cipher.size();
        if (size == 0)
            return {};
        // Short lines use the register as a key stream: E(register) XOR the cipher. The register
        // then becomes the cipher followed by the first 8 − size bytes of the old register; for 3
        // bytes, that is the 3 cipher bytes and then old bytes 0..4.
        if (size < 8) {
            const std::string key = m_des.Ecb(m_register, true);
            std::string plain(Cipher);
            for (std::size_t i = 0; i < size; ++i)
                plain[i] = char(plain[i] ^ key[i]);
            m_register = Cipher + m_register.substr(0, 8 - size);
            return plain;
        }
        // Eight or more bytes are cipher block chaining from the register, with the last partial
        // block stolen; for example, 20 bytes give blocks 2 and tail 4, so the loop handles block
        // 0 and the code below handles block 1 and the 4-byte tail.
        const std::size_t blocks = size / 8, tail = size % 8;
        std::string plain(size, '\0');
        std::string previous = m_register;
        // Every full block but the last is plain CBC: D(block) XOR the cipher block before it,
        // with the register standing in for the first one.
        for (std::size_t i = 0; i + 1 < blocks; ++i) {
            const std::string block = Cipher.substr(8 * i, 8);
            plain.replace(8 * i, 8, xorOf(m_des.Ecb(block, false), previous));
            previous = block;
        }
        // x is the last full cipher block deciphered; XORing it with the zero-padded tail gives
        // the tail's plain bytes in t's first tail bytes and, in t's remaining bytes, what
        // completes the stolen block.
        const std::string x = m_des.Ecb(Cipher.substr(8 * (blocks - 1), 8), false);
        std::string stolen = Cipher.substr(8 * blocks, tail);
        const std::string t = xorOf(stolen + std::string(8 - tail, '\0'), x);
        // last rebuilds the full cipher block the tail was stolen from; deciphered and XORed with
        // previous, it gives the plain bytes of the last full block, and it also becomes the next
        // line's register.
        const std::string last = stolen + t.substr(tail);
        plain.replace(8 * (blocks - 1), 8, xorOf(m_des.Ecb(last, false), previous));
        plain.replace(8 * blocks, tail, t.substr(0, tail));
        m_register = last;
        return plain;
    }

private:
    // The output has A's length, so B must be at least that long, which every caller here meets
    // with 8-byte blocks.
    static std::string xorOf(const std::string& A, const std::string& B) {
        std::string out(A);
        for (std::size_t i = 0; i < out.size(); ++i)
            out[i] = char(out[i] ^ B[i]);
        return out;
    }
    TDesReference m_des;
    std::string m_register;
};

// Splits on CR LF only; a line with no CR LF after it is reported as a failure.
std::vector<std::string> textLines(const std::string& Text) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < Text.size()) {
        const std::size_t end = Text.find("\r\n", at);
        EXPECT_NE(end, std::string::npos) << "every line ends in CR LF";
        lines.push_back(Text.substr(at, end - at));
        at = end + 2;
    }
    return lines;
}

// These are the big-endian bytes of the record fields: be32(1500) is 00 00 05 DC, and be16 keeps
// the low 16 bits, so be16(-7) is FF F9.
std::string be32(int32_t Value) {
    const auto v = uint32_t(Value);
    return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}
std::string be16(int32_t Value) {
    return {char(uint32_t(Value) >> 8), char(Value)};
}

// Builds a small show of one marker, one slide cue and one aux cue, then deciphers the written
// file with the reference reader and checks every plain line byte by byte.
TEST(ShowFileReference, OpenSslDeciphersTheHeaderAndRecordsBuiltByHand) {
    FixedDate date;
    const fs::path folder = freshFolder("reference");
    TWindowlessShowDocument doc;
    engine::TMMMarker marker;
    marker.ID = 0x01020304;
    marker.Offset = 1500;
    marker.Name = "Go";
    marker.Color = 0xABCDEF;
    doc.Markers.AddMarker(marker);
    const show::TDiaRef dia = slideAt(doc, 2, 17, 0xCAFE0001, "Hi");
    show::TCue cue = cueOn(dia, 1000, 2000, 3000, 4000);
    cue.Selected = true;
    doc.SlideLane(2).AddCue(cue);
    show::TAuxCue aux;
    aux.Time = 700;
    aux.RelayMask = 5;
    aux.Title = "Fan";
    doc.AuxLane(1).AddCue(aux);
    WriteShowFile(doc, folder / "ref.kl5", true);

    // The key as the format fixes it: the start block enciphered three times.
    const TDesReference start(show::MakeBlock(LineCipherStartKey[0], LineCipherStartKey[1]));
    std::string key = BlockBytes(show::MakeBlock(LineCipherStartBlock[0], LineCipherStartBlock[1]));
    for (int i = 0; i < 3; ++i)
        key = start.Ecb(key, true);
    // packBlock turns the eight bytes enciphered three times back into the block used as the line
    // key.
    show::Block64 keyBlock = show::packBlock(key);
    // The register: 2021-07-14 is day 44391, 12:30:15.250 is 45015250 ms.
    const show::Block64 reg =
        show::MakeBlock(44391u * LineCipherDayFactor, 45015250u * LineCipherMsFactor);

    const std::vector<std::string> file = textLines(readText(folder / "ref.kl5"));
    ASSERT_GT(file.size(), 20u);
    EXPECT_EQ(file[0], show::BlockToHex(show::packBlock(TDesReference(keyBlock).Ecb(BlockBytes(reg), true))));
    ReferenceReader reader(keyBlock, BlockBytes(reg));
    std::vector<std::string> plain;
    for (std::size_t i = 1; i < file.size(); ++i)
        plain.push_back(reader.line(show::HexToStr(file[i])));

    // KaleonID carries the first eight hex digits of the block holding the XOR of the register's
    // two words.
    const std::vector<std::string> header = {
        "KALEON Data-File", "VersionID=51000",
        "KaleonID" + show::BlockToHex(show::MakeBlock(reg[0] ^ reg[1], 0)).substr(0, 8),
        "AUDIOEVENTS=0", "SLIDEEVENTS=1", "MEDIAEVENTS=1", "AUXLINES=12"};
    for (std::size_t i = 0; i < header.size(); ++i)
        EXPECT_EQ(plain[i], header[i]);
    // Selection 1000..4000 ms, show from the scroll range's start to 4000 ms,
    // in frames at 44100 Hz.
    EXPECT_EQ(plain[7], "MIMA=" + be32(44100) + be32(176400) + be32(0) + be32(176400) +
                            std::string(4, '\0'));
    for (std::size_t i = 8; i < 19; ++i)
        EXPECT_EQ(plain[i], "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    // Curve number 0's reset points are ten pairs of a zero byte and j·250/11, that is 22, 45, …
    // 227, after the tag and index byte.
    std::string envp = "ENVP" + std::string(1, '\0');
    for (int j = 1; j <= 10; ++j)
        envp += std::string(1, '\0') + char(j * 250 / 11);
    EXPECT_EQ(plain[19], envp + std::string(13, '\0')) << "curve 1 (number 0): reset points";
    // ENVT lines name the curves by number: index 0 is ENV1 and index 14 (0x0E) is ENV15.
    EXPECT_EQ(plain[20], std::string("ENVT\0=ENV1", 10));
    EXPECT_EQ(plain[48], std::string("ENVT\x0E=ENV15", 11));
    // Audio lane 0's record holds index 0, a zero byte, 16384, two zero words, and then the lane
    // title converted to CP1252.
    EXPECT_EQ(plain[49], "ATRA" + std::string(1, '\0') + std::string(1, '\0') + be32(16384) +
                             be32(0) + be32(0) + platform::utf8ToCp1252(doc.AudioLane(0).Title()));
    // Only the fixed 18 bytes of the first slide-lane record are checked; its title follows them.
    EXPECT_EQ(plain[57].substr(0, 18), "DTRA" + std::string(14, '\0'));
    // The marker's name is written as a text line just before its MARK record.
    EXPECT_EQ(plain[73], "3333=Go");
    EXPECT_EQ(plain[74], "MARK" + std::string(1, '\0') + be32(0x01020304) + be32(0) + be32(1500) +
                             be32(0xABCDEF) + be32(0) + std::string(13, '\0'));
    // The slide at tray 2, slot 17 is written as the tray byte, the slot in 16 bits, the ID, and
    // then its title.
    EXPECT_EQ(plain[75], "FTIT" + std::string(1, '\2') + be16(17) + be32(int32_t(0xCAFE0001)) +
                             std::string(2, '\0') + be16(2) + be16(0) + "Hi");
    EXPECT_EQ(plain[76], "AUXE" + std::string(1, '\1') + be32(700) + be32(5) + be32(0) + be16(0) +
                             be32(0) + char(0x05) + be16(0) + be16(3) + std::string(1, '\0') +
                             "Fan");
    EXPECT_EQ(plain[77], "EAUX");
    // The cue record on lane 2 holds its four times, a brightness of 1000 and the slide's place
    // bytes 17 and 2.
    EXPECT_EQ(plain[78], "\xDA\xDA\xDA\xDA" + std::string(1, '\2') + be32(1000) + be32(2000) +
                             be32(3000) + be32(4000) + be16(0) + be16(1000) + char(17) + char(2) +
                             std::string(1, '\0') + std::string(3, '\0') + char(0x02) +
                             std::string(2, '\0') + be16(0) + be16(0));
    EXPECT_EQ(plain[79], "EDIA");
    // The file ends with EAUD, which makes 81 plain lines after the register line.
    EXPECT_EQ(plain[80], "EAUD");
    EXPECT_EQ(plain.size(), 81u);
}

// Each case must give NotAShowFile, exactly one message, an untouched document and a block start
// of 0.
TEST(ShowFileReader, AFileThatIsNoShowFileReadsNothingAndSaysSo) {
    const fs::path folder = freshFolder("no_show_file");
    struct Case {
        const char* name;
        std::string text;
    };
    // 100000 bytes with no line end, so the reader has to stop looking for the first line.
    std::string hugeFirstLine(100000, 'A');
    const std::vector<Case> cases = {
        {"plain text", "Dear diary,\r\ntoday I saved a letter.\r\n"},
        {"empty", ""},
        {"a first line that never ends", hugeFirstLine},
        {"the wrong signature", EncipherShowFile({"KALEON Data-Fil", "VersionID=51000"},
                                                 show::MakeBlock(1, 2))},
    };
    for (const Case& c : cases) {
        // All cases use the same name, so each write replaces the previous case's file.
        writeText(folder / "x.kb5", c.text);
        MessageLog log;
        TWindowlessShowDocument doc;
        doc.Modified = true;
        const TShowFileReadResult result = ReadShowFile(doc, folder / "x.kb5", true, 0);
        EXPECT_EQ(result.Status, TShowFileStatus::NotAShowFile) << c.name;
        EXPECT_EQ(log.texts, std::vector<std::string>{NoShowFileText}) << c.name;
        EXPECT_EQ(doc.ElementCount(), 0) << c.name;
        EXPECT_EQ(doc.FileReads, 0) << c.name;
        EXPECT_TRUE(doc.Modified) << c.name << ": the flag is the caller's to keep";
        EXPECT_EQ(ReadBlockStart(folder / "x.kb5"), 0) << c.name;
    }
    // A folder or a FIFO of the name is no show file either (and does not hang).
    ASSERT_EQ(::mkfifo((folder / "pipe.kl5").c_str(), 0600), 0);
    MessageLog log;
    TWindowlessShowDocument doc;
    EXPECT_EQ(ReadShowFile(doc, folder / "pipe.kl5", true, 0).Status, TShowFileStatus::NotAShowFile);
    EXPECT_EQ(ReadShowFile(doc, folder, true, 0).Status, TShowFileStatus::NotAShowFile);
    // The pipe and the folder bring one message each; the missing file gives Missing and no
    // message.
    EXPECT_EQ(ReadShowFile(doc, folder / "none.kl5", true, 0).Status, TShowFileStatus::Missing);
    EXPECT_EQ(log.texts.size(), 2u) << "a missing file says nothing";
}

// Records of older kinds are built by hand: DTIT, ETIT and QULT place a slide, while XTIT and XULT
// give a place its source file.
TEST(ShowFileReader, OldRecordsReadAsTheirVersionsWroteThem) {
    const fs::path folder = freshFolder("old_records");
    std::string dtit = recordOf("DTIT", 12);
    // Tray 4 goes at byte 4, slot 9 in 16 bits at bytes 5–6, and the ID at bytes 7–10; the title
    // follows the 12 fixed bytes.
    dtit[4] = 4;
    dtit.replace(5, 2, be16(9));
    dtit.replace(7, 4, be32(0x1111));
    dtit += "Old title";
    // ETIT adds two flag bytes: byte 11 with bit 0 set marks the slide fixed, and byte 12 with bit
    // 0 clear leaves it unselected, so the values 3 and 2 test that only bit 0 counts.
    std::string etit = recordOf("ETIT", 14);
    etit[4] = 5;
    etit.replace(5, 2, be16(10));
    etit.replace(7, 4, be32(0x2222));
    etit[11] = 3; // bit 0: fixed
    etit[12] = 2; // bit 0 clear: not selected
    etit += "Etit";
    // XTIT names tray 4, slot 9 again and carries a Windows path, which the reader turns into a
    // local path ending in old.bmp.
    std::string xtit = recordOf("XTIT", 9);
    xtit[4] = 4;
    xtit.replace(5, 2, be16(9));
    xtit += "C:\\Bilder\\old.bmp";
    // QULT puts a slide on the light table at slot 3999; byte 12 set to 1 selects it, and its
    // 130-character title is cut to 120.
    std::string qult = recordOf("QULT", 14);
    qult[4] = 6; // screen
    qult.replace(5, 2, be16(3999));
    qult.replace(7, 4, be32(0x3333));
    qult[12] = 1;
    qult += std::string(130, 'q');
    // XULT gives the light-table slide at slot 3999 its source file, which is kept unchanged.
    std::string xult = recordOf("XULT", 9);
    xult.replace(5, 2, be16(3999));
    xult += "/pictures/table.bmp";
    // A DTIT on an occupied place replaces that slide in the store.
    std::string again = dtit;
    // Same tray and slot, ID 0x4444: read after the first DTIT, this record takes the place.
    again.replace(7, 4, be32(0x4444));
    writeText(folder / "old.kl5", showFileOf({dtit, etit, xtit, qult, xult}));
    writeText(folder / "again.kl5", showFileOf({dtit, again}));

    TWindowlessShowDocument doc;
    ASSERT_EQ(ReadShowFile(doc, folder / "old.kl5", true, 0).Status, TShowFileStatus::Read);
    const show::TDiaRef d = doc.Slides().GetDia(4, 9);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->ID, 0x1111u);
    EXPECT_EQ(d->Title, "Old title");
    EXPECT_EQ(fs::path(d->SourceFile).filename(), "old.bmp") << "a stored path is translated";
    EXPECT_EQ(d->SourceFile.find('\\'), std::string::npos);
    const show::TDiaRef e = doc.Slides().GetDia(5, 10);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->ID, 0x2222u);
    EXPECT_TRUE(e->Fixed);
    EXPECT_FALSE(e->Selected);
    EXPECT_EQ(e->Title, "Etit");
    const show::TDiaRef q = doc.Slides().GetDia(show::LightTableTray, 3999);
    ASSERT_TRUE(q);
    EXPECT_EQ(q->ID, 0x3333u);
    EXPECT_EQ(q->Screen, 6);
    EXPECT_TRUE(q->Selected);
    EXPECT_EQ(q->Title, std::string(120, 'q')) << "a text from a fixed position takes 120 characters";
    EXPECT_EQ(q->SourceFile, "/pictures/table.bmp");

    TWindowlessShowDocument replaced;
    ReadShowFile(replaced, folder / "again.kl5", true, 0);
    EXPECT_EQ(replaced.Slides().GetID(4, 9), 0x4444u);
}

// "Slides 1" came back as "Slides 0": the lanes were titled from 0 while
// the headers count from 1, and the file keeps the lane's title. A project
// shows the titles it was saved with, and one saved that way (or by the
// program this one reads the files of) shows its headers' titles again.
TEST(ShowFileReader, SlideLaneTitlesComeBackAsTheHeadersShowedThem) {
    // A lane title renamed in the header is saved and comes back on both the header and the lane.
    const fs::path folder = freshFolder("lane_titles");
    show::LoadLanguageLibrary(KL4STR_LIBRARY_FILE);
    TWindowlessShowDocument saved;
    saved.SlideHeader(3)->Rename("Intro");
    ASSERT_EQ(saved.SlideLane(3).Title(), "Intro");
    WriteShowFile(saved, folder / "new.kl5", true);
    TWindowlessShowDocument loaded;
    ASSERT_EQ(ReadShowFile(loaded, folder / "new.kl5", true, 0).Status, TShowFileStatus::Read);
    for (int32_t n = 0; n < arranger::TShowDocument::SlideLanes; ++n) {
        EXPECT_EQ(loaded.SlideHeader(n)->Title(), saved.SlideHeader(n)->Title()) << n;
        EXPECT_EQ(loaded.SlideLane(n).Title(), saved.SlideHeader(n)->Title()) << n;
    }

    // A slide-lane record has the lane index at byte 4 and the title, in CP1252, after the 18
    // fixed bytes.
    const auto dtra = [](int32_t Lane, const std::string& Title) {
        std::string record = recordOf("DTRA", 18);
        record[4] = char(Lane);
        return record + platform::utf8ToCp1252(Title);
    };
    // Text 267 of the language library loaded above is the word the default titles are built from.
    const std::string slides = show::LLStr(267);
    // Default titles numbered as their own lane index (0, 1, 15) are renumbered from 1; a user
    // title, and a default title whose number is not the lane's ("3" on lane 4), are kept.
    writeText(folder / "old.kl5", showFileOf({dtra(0, slides + " 0"), dtra(1, slides + " 1"), dtra(2, "Intro"),
                                              dtra(15, slides + " 15"), dtra(4, slides + " 3")}));
    TWindowlessShowDocument old;
    ASSERT_EQ(ReadShowFile(old, folder / "old.kl5", true, 0).Status, TShowFileStatus::Read);
    const std::pair<int32_t, std::string> expected[] = {
        {0, slides + " 1"}, {1, slides + " 2"}, {2, "Intro"}, {15, slides + " 16"}, {4, slides + " 3"}};
    for (const auto& [lane, title] : expected) {
        EXPECT_EQ(old.SlideHeader(lane)->Title(), title) << lane;
        EXPECT_EQ(old.SlideLane(lane).Title(), title) << lane;
    }
}

// A sample record placed at 500 ms playing 0..2000 ms of the wave, followed by a VOLP of two
// points given in milliseconds: (0, 16384) and (1000, 4000).
TEST(ShowFileReader, VolumePointsInMillisecondsBecomeSamples) {
    const fs::path folder = freshFolder("volp");
    soxWave(folder / "w.wav", 2000);
    std::string sample = recordOf("\xAD\xAD\xAD\xAD", SampleLength);
    sample.replace(5, 4, be32(500));
    sample.replace(9, 4, be32(500));
    sample.replace(13, 4, be32(2500));
    sample.replace(17, 4, be32(0));
    sample.replace(21, 4, be32(2000));
    sample[27] = 1;
    std::string volp = recordOf("VOLP", 9 + 16);
    // The point count sits at bytes 4–7, then each point follows as a 32-bit time and a 32-bit
    // level.
    volp.replace(4, 4, be32(2));
    volp.replace(8, 8, be32(0) + be32(16384));
    volp.replace(16, 8, be32(1000) + be32(4000));
    writeText(folder / "p.kl5", showFileOf({"WAVE=w.wav", sample, volp}));

    TWindowlessShowDocument doc;
    ASSERT_EQ(ReadShowFile(doc, folder / "p.kl5", true, 0).SampleErrors, 0);
    ASSERT_EQ(doc.AudioLane(0).GetCount(), 1);
    const engine::TMMFadeList& points = doc.AudioLane(0).GetSample(0)->VolumeFades();
    ASSERT_EQ(points.Count(), 2);
    // 1000 ms at the wave's 44100 Hz is 44100 samples; the level is taken as it stands.
    EXPECT_EQ(points.Points(1).Position, 44100);
    EXPECT_EQ(points.Points(1).Level, 4000);
}

TEST(ShowFileReader, PendingTextsBelongToTheNextMarkerOrSample) {
    const fs::path folder = freshFolder("pending");
    soxWave(folder / "w.wav", 1000);
    // A sample record placed at Start, playing 0..1000 ms of the one-second wave.
    const auto sampleAt = [](int32_t Start) {
        std::string s = recordOf("\xAD\xAD\xAD\xAD", SampleLength);
        s.replace(5, 4, be32(Start));
        s.replace(9, 4, be32(Start));
        s.replace(13, 4, be32(Start + 1000));
        s.replace(21, 4, be32(1000));
        return s;
    };
    const std::string mark = recordOf("MARK", MarkLength);
    const std::string volq = recordOf("VOLQ", 9);
    // The texts before MARK become its name and comment, and the WAVE line drops "Left over".
    // "Second" falls between WAVE and the sample and titles it, while the third sample gets no
    // title carried over.
    const std::vector<std::string> records = {
        "3333=Marker name", "4444=Marker comment", mark,
        "3333=Left over",   "WAVE=w.wav", sampleAt(0), volq,         // WAVE clears it
        "WAVE=w.wav",       "3333=Second", sampleAt(5000), volq,
        "WAVE=w.wav",       sampleAt(10000), volq,                   // untitled after titled
    };
    writeText(folder / "p.kl5", showFileOf(records));

    TWindowlessShowDocument doc;
    ReadShowFile(doc, folder / "p.kl5", true, 0);
    ASSERT_EQ(doc.Markers.Count(), 1);
    EXPECT_EQ(doc.Markers.Markers(0).Name.str(), "Marker name");
    EXPECT_EQ(doc.Markers.Markers(0).Comment.str(), "Marker comment");
    ASSERT_EQ(doc.AudioLane(0).GetCount(), 3);
    EXPECT_EQ(doc.AudioLane(0).GetSample(0)->Title, "");
    EXPECT_EQ(doc.AudioLane(0).GetSample(1)->Title, "Second");
    EXPECT_EQ(doc.AudioLane(0).GetSample(2)->Title, "");

    // A block skips its markers, and their texts go with them.
    TWindowlessShowDocument block;
    writeText(folder / "b.kb5",
              showFileOf({"3333=Marker name", mark, "WAVE=w.wav", sampleAt(0), volq}));
    // Read as a block (false), the file's markers are skipped, so the pending name goes with the
    // MARK and the sample after it stays untitled.
    ReadShowFile(block, folder / "b.kb5", false, 0);
    EXPECT_EQ(block.Markers.Count(), 0);
    ASSERT_EQ(block.AudioLane(0).GetCount(), 1);
    EXPECT_EQ(block.AudioLane(0).GetSample(0)->Title, "");
}

// A block file of broken records between good ones; only the first sample and the slide with the
// too-long title lengths may come out of it.
TEST(ShowFileReader, HostileRecordsAreSkippedAndAllocateNothing) {
    const fs::path folder = freshFolder("hostile");
    soxWave(folder / "w.wav", 1000);
    std::string hugeCuts = recordOf("CUTT", 9 + 8);
    // The count claims 0x7FFFFFFF pairs where one fits, and the reader keeps the single pair on
    // the line (start 100).
    hugeCuts.replace(4, 4, be32(0x7FFFFFFF)); // one pair on the line
    hugeCuts.replace(8, 8, be32(100) + be32(50));
    std::string sample = recordOf("\xAD\xAD\xAD\xAD", SampleLength);
    sample.replace(13, 4, be32(1000));
    sample.replace(21, 4, be32(1000));
    std::string hugeVolq = recordOf("VOLQ", 9);
    // A count of -5 volume points leaves the sample with none.
    hugeVolq.replace(4, 4, be32(-5));
    std::string longTitle = recordOf("FTIT", SlideRecordLength);
    longTitle.replace(5, 2, be16(3));
    longTitle.replace(7, 4, be32(0x55));
    // Both 16-bit lengths point far past the line, yet the title still reads as "Short" and the
    // source file stays empty.
    longTitle.replace(13, 2, be16(60000)); // past the line
    longTitle.replace(15, 2, be16(60000));
    longTitle += "Short";
    std::string badTray = recordOf("FTIT", SlideRecordLength);
    // Tray 16 and, below, slot 251 on tray 0 are both refused, so ID 0x66 never enters the store.
    badTray[4] = 16;
    badTray.replace(7, 4, be32(0x66));
    std::string badSlot = badTray;
    badSlot[4] = 0;
    badSlot.replace(5, 2, be16(251));
    std::string badLane = recordOf("\xDA\xDA\xDA\xDA", CueLength);
    badLane[4] = 16;
    std::string farCue = recordOf("\xDA\xDA\xDA\xDA", CueLength);
    farCue.replace(5, 4, be32(0x7FFFFFF0)); // beyond 32 bits with the block's offset
    farCue.replace(9, 4, be32(0x7FFFFFF0));
    farCue.replace(13, 4, be32(0x7FFFFFF0));
    farCue.replace(17, 4, be32(0x7FFFFFF0));
    std::string badPlace = recordOf("\xDA\xDA\xDA\xDA", CueLength);
    badPlace.replace(17, 4, be32(1000));
    badPlace[25] = char(0xFF);
    badPlace[26] = char(0xFF);
    badPlace[27] = char(0xFF); // slot 65535 on the light table: no place
    std::string empty = recordOf("\xAD\xAD\xAD\xAD", SampleLength); // plays 0..0 ms
    empty.replace(5, 4, be32(5000));
    std::string disordered = recordOf("\xDA\xDA\xDA\xDA", CueLength);
    // A fade-in end of 3000 after a fade-out start of 2000 puts the times out of order, and the
    // cue is dropped.
    disordered.replace(5, 16, be32(100) + be32(3000) + be32(2000) + be32(4000));
    std::string badCurve = recordOf("ENVP", EnvpLength);
    // Curve index 15 with a point of 99; the curve table stays as reset.
    badCurve[4] = 15;
    badCurve[6] = 99;
    std::string badAux = recordOf("AUXE", AuxeLength);
    // Aux lane 4 is one past the four lanes 0..3.
    badAux[4] = 4;
    // Stray lines follow: one too short for a tag, an empty one, four bare bytes, and an unknown
    // tag with a text.
    writeText(folder / "h.kb5",
              showFileOf({"WAVE=w.wav", hugeCuts, sample, hugeVolq, "WAVE=w.wav", empty, hugeVolq, longTitle, badTray, badSlot,
                          badLane, farCue, badPlace, disordered, badCurve, badAux, "XY", "", "\x01\x02\x03\x04",
                          "ZZZZ=nothing"}));

    TWindowlessShowDocument doc;
    MessageLog log;
    // Read as a block at 1000 ms, so the far cue's times plus that offset no longer fit in 32
    // bits.
    const TShowFileReadResult result = ReadShowFile(doc, folder / "h.kb5", false, 1000);
    // The empty sample is the one error; the first sample loads.
    EXPECT_EQ(result.SampleErrors, 1) << "a sample that plays nothing is not loaded";
    EXPECT_TRUE(result.Unloaded.empty()) << "its wave was there";
    ASSERT_EQ(doc.AudioLane(0).GetCount(), 1);
    const show::TSample& s = *doc.AudioLane(0).GetSample(0);
    ASSERT_EQ(s.Cuts().Count(), 1);
    EXPECT_EQ(s.Cuts().Cuts(0).Start, 100);
    EXPECT_EQ(s.VolumeFades().Count(), 0);
    const show::TDiaRef dia = doc.Slides().GetDia(0, 3);
    ASSERT_TRUE(dia);
    EXPECT_EQ(dia->Title, "Short");
    EXPECT_EQ(dia->SourceFile, "");
    EXPECT_FALSE(doc.Slides().ContainsID(0x66));
    for (int32_t n = 0; n < 16; ++n)
        EXPECT_EQ(doc.SlideLane(n).GetCount(), 0) << n;
    EXPECT_EQ(doc.CurveTable, show::ResetCurveTable());
    for (int32_t n = 0; n < 4; ++n)
        EXPECT_EQ(doc.AuxLane(n).GetCount(), 0);
}

// None of these fields is clamped on reading: a negative brightness, pulse indexes 200 and 99, up
// curve 44, start and end brightness 30000 and -1, an aux level of -300 and a rate of -1.
TEST(ShowFileReader, LevelsAndIndexesOutOfRangeAreKeptAsRead) {
    const fs::path folder = freshFolder("kept");
    std::string cue = recordOf("\xDA\xDA\xDA\xDA", CueLength);
    cue.replace(5, 16, be32(100) + be32(200) + be32(300) + be32(400));
    cue.replace(23, 2, be16(-7));  // brightness
    cue[29] = char(200);           // pulse off index
    cue[30] = char(99);            // pulse on index
    cue[32] = char(44);            // up curve
    cue.replace(34, 4, be16(30000) + be16(-1));
    std::string aux = recordOf("AUXE", AuxeLength);
    aux.replace(17, 2, be16(-300));
    aux.replace(19, 4, be32(-1));
    writeText(folder / "k.kl5", showFileOf({aux, cue}));
    TWindowlessShowDocument doc;
    ReadShowFile(doc, folder / "k.kl5", true, 0);
    ASSERT_EQ(doc.SlideLane(0).GetCount(), 1);
    const show::TCue& c = *doc.SlideLane(0).GetCue(0);
    EXPECT_EQ(c.Brightness, -7);
    EXPECT_EQ(c.PulseOff, 200);
    EXPECT_EQ(c.PulseOn, 99);
    EXPECT_EQ(c.UpCurve, 44);
    EXPECT_EQ(c.StartBrightness, 30000);
    EXPECT_EQ(c.EndBrightness, -1);
    ASSERT_TRUE(c.Dia) << "every cue has its slide";
    EXPECT_EQ(doc.Slides().GetDia(0, 0), c.Dia) << "an empty place gets a new slide";
    EXPECT_NE(c.Dia->ID, 0u);
    ASSERT_EQ(doc.AuxLane(0).GetCount(), 1);
    EXPECT_EQ(doc.AuxLane(0).GetCue(0)->Level, -300);
    EXPECT_EQ(doc.AuxLane(0).GetCue(0)->Rate, -1);

    // Writing back shows the odd values are stored unchanged: the cue line carries -7 at bytes
    // 23–24 and 200, 99 at bytes 29–30.
    WriteShowFile(doc, folder / "k2.kl5", true);
    const std::vector<std::string> lines = DecipherShowFile(readText(folder / "k2.kl5"));
    const auto written = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
        return l.starts_with("\xDA\xDA\xDA\xDA");
    });
    ASSERT_NE(written, lines.end());
    EXPECT_EQ(written->substr(23, 2), be16(-7));
    EXPECT_EQ(written->substr(29, 2), (std::string{char(200), char(99)}));
}

// The flag bits as these cue records use them are 0x08 connected, 0x10 snap-in and 0x20 snap-out,
// with 0x02 set on both.
TEST(ShowFileReader, DissolvesBesideSnapsKeepTheirStoredFadeTimes) {
    const fs::path folder = freshFolder("snaps_beside_dissolves");
    const auto cueRecord = [](int32_t Start, int32_t FadeInEnd, int32_t FadeOutStart, int32_t End,
                              uint8_t Flags) {
        std::string cue = recordOf("\xDA\xDA\xDA\xDA", CueLength);
        cue.replace(5, 16, be32(Start) + be32(FadeInEnd) + be32(FadeOutStart) + be32(End));
        cue[31] = char(Flags | 0x02);
        return cue;
    };
    // The later cue comes first, so the earlier one is put in front of it
    // and the lane joins them while it adds the earlier one.
    const std::string later = cueRecord(4000, 6000, 9000, 10000, 0x08 | 0x10); // connected, snap-in
    const std::string earlier = cueRecord(1000, 1000, 4000, 6000, 0x08 | 0x20); // snap-out
    // The later cue is written first, so the reader adds the earlier one in front of it; the
    // stored fade times must survive that join.
    writeText(folder / "s.kl5", showFileOf({later, earlier}));
    TWindowlessShowDocument doc;
    ReadShowFile(doc, folder / "s.kl5", true, 0);
    ASSERT_EQ(doc.SlideLane(0).GetCount(), 2);
    const show::TCue& a = *doc.SlideLane(0).GetCue(0);
    const show::TCue& b = *doc.SlideLane(0).GetCue(1);
    EXPECT_EQ(std::vector<int32_t>({a.Start, a.FadeInEnd, a.FadeOutStart, a.End}),
              std::vector<int32_t>({1000, 1000, 4000, 6000}));
    EXPECT_EQ(std::vector<int32_t>({b.Start, b.FadeInEnd, b.FadeOutStart, b.End}),
              std::vector<int32_t>({4000, 6000, 9000, 10000}));
    EXPECT_TRUE(a.SnapOut);
    EXPECT_TRUE(b.SnapIn);
    EXPECT_TRUE(b.Connect);
}

// A project an editor on another system saved again reads as the program
// wrote it: LF alone for the line ends, or a UTF-8 byte order mark before
// CR LF lines.
TEST(ShowFileReader, LinesEndingInLineFeedsAloneOrAfterAByteOrderMarkReadToo) {
    const fs::path folder = freshFolder("lf");
    std::string aux = recordOf("AUXE", AuxeLength);
    aux.replace(5, 4, be32(1234));
    const std::string written = showFileOf({aux});
    std::string lf = written;
    // Drops the CR of each CR LF, leaving LF alone.
    for (std::size_t at; (at = lf.find("\r\n")) != std::string::npos;)
        lf.erase(at, 1);
    // Three edited forms of one file: LF only, a UTF-8 byte order mark before CR LF lines, and
    // both together.
    for (const auto& [what, text] : {std::pair<const char*, std::string>{"LF", lf},
                                     {"a byte order mark", "\xEF\xBB\xBF" + written},
                                     {"a byte order mark and LF", "\xEF\xBB\xBF" + lf}}) {
        SCOPED_TRACE(what);
        writeText(folder / "edited.kl5", text);
        MessageLog log;
        TWindowlessShowDocument doc;
        EXPECT_EQ(ReadShowFile(doc, folder / "edited.kl5", true, 0).Status, TShowFileStatus::Read);
        ASSERT_EQ(doc.AuxLane(0).GetCount(), 1);
        EXPECT_EQ(doc.AuxLane(0).GetCue(0)->Time, 1234);
        // gtest evaluates the streamed message only when the expectation fails, so front() is
        // reached only when texts is non-empty.
        EXPECT_TRUE(log.texts.empty()) << log.texts.front();
    }
}

} // namespace
