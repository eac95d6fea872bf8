// Disc images: the cue sheet and TOC file readers place tracks, gaps and
// files as the sheets say (libcdio's cd-info and cd-read read the same
// images as the oracle), and refuse what cannot be a disc with a reason.
#include "cdcopy/tests/cd_fixtures.h"
#include "cdcopy/tests/cd_peers.h"

#include "cdcopy/image/disc_image.h"
#include "cdcopy/image/disc_layout.h"

#include "platform/testing/run_program.h"

#include <fstream>
#include <map>
#include <regex>
#include <sstream>

namespace {

using namespace cdtest;
using namespace cdcopy::image;
using platform::testsupport::runProgram;
namespace fs = std::filesystem;

/// Files of the given sizes, as a sheet's size lookup sees them.
FileSizeFunction sizes(std::map<std::string, int64_t> Sizes) {
    return [Sizes](const std::string& Name) {
        const auto it = Sizes.find(Name);
        return it == Sizes.end() ? int64_t{-1} : it->second;
    };
}

using Parser = bool (*)(std::string_view, const FileSizeFunction&, TDiscLayout&, std::string&);

/// Each sheet is refused with a reason that says what it names.
void expectRefusals(Parser Parse, const FileSizeFunction& Files,
                    std::initializer_list<std::pair<const char*, const char*>> Cases) {
    for (const auto& [sheet, reason] : Cases) {
        TDiscLayout l;
        std::string error;
        EXPECT_FALSE(Parse(sheet, Files, l, error)) << sheet;
        EXPECT_NE(error.find(reason), std::string::npos) << sheet << " gave " << error;
    }
}

std::vector<int32_t> starts(const TDiscLayout& L) {
    std::vector<int32_t> s;
    for (const auto& t : L.Tracks)
        s.push_back(t.Start);
    return s;
}

TEST(CueSheet, PlacesTracksGapsAndFiles) {
    TDiscLayout l;
    std::string error;
    // Index 00 inside the file belongs to the track it leads into; PREGAP
    // and POSTGAP are silence no file holds; the second file follows on.
    const std::string sheet = "REM made by hand\n"
                              "FILE \"one two.bin\" BINARY\n"
                              "  TRACK 01 AUDIO\n"
                              "    INDEX 01 00:00:00\n"
                              "  TRACK 02 AUDIO\n"
                              "    FLAGS DCP PRE\n"
                              "    INDEX 00 00:02:00\n"
                              "    INDEX 01 00:04:00\n"
                              "    POSTGAP 00:01:00\n"
                              "FILE \"b.bin\" MOTOROLA\n"
                              "  TRACK 03 AUDIO\n"
                              "    PREGAP 00:00:10\n"
                              "    INDEX 01 00:00:00\n"
                              "  TRACK 04 MODE1/2048\n"
                              "    INDEX 01 00:01:00\n";
    ASSERT_TRUE(ParseCueSheet(sheet, sizes({{"one two.bin", 450 * 2352}, {"b.bin", 75 * 2352 + 10 * 2048}}), l, error))
        << error;
    EXPECT_EQ(l.Files, (std::vector<std::string>{"one two.bin", "b.bin"}));
    EXPECT_EQ(starts(l), (std::vector<int32_t>{0, 300, 450 + 75 + 10, 450 + 75 + 10 + 75}));
    EXPECT_EQ(l.LeadOut, 450 + 75 + 10 + 75 + 10);
    EXPECT_EQ(l.Tracks[1].Control, 0x03);
    EXPECT_EQ(l.Tracks[3].Control, 0x04);
    // Track 3's data starts in b.bin at byte 0 and is byte-swapped; track
    // 4's sectors are 2048 bytes from byte 75 * 2352.
    const auto extent = [&](int32_t Lba) {
        for (const auto& e : l.Extents)
            if (e.Lba <= Lba && Lba < e.Lba + e.Count)
                return e;
        return TDiscExtent{};
    };
    EXPECT_EQ(extent(450).File, -1) << "the postgap";
    EXPECT_EQ(extent(530).File, -1) << "the pregap";
    EXPECT_TRUE(extent(535).SwapBytes);
    EXPECT_EQ(extent(610).Offset, 75 * 2352);
    EXPECT_EQ(extent(610).SectorSize, 2048);
}

TEST(CueSheet, RefusesWhatIsNoDiscWithAReason) {
    expectRefusals(ParseCueSheet, sizes({{"a.bin", 300 * 2352}}), {
        {"", "names no file"},
        {"TRACK 01 AUDIO\n", "TRACK outside a FILE"},
        {"FILE \"a.bin\" WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n", "not read"},
        {"FILE \"a.bin\" BINARY\nTRACK 01 CDG\nINDEX 01 00:00:00\n", "not read"},
        {"FILE \"a.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:60:00\n", "bad INDEX"},
        {"FILE \"a.bin\" BINARY\nTRACK 02 AUDIO\nINDEX 01 00:00:00\nTRACK 01 AUDIO\nINDEX 01 00:01:00\n",
         "upwards"},
        {"FILE \"a.bin\" BINARY\nTRACK 01 AUDIO\n", "no index 1"},
        {"FILE \"a.bin BINARY\n", "unterminated quote"},
        {"FILE \"missing.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n", "cannot be read"},
        {"FILE \"a.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 02 AUDIO\nINDEX 01 01:00:00\n",
         "shorter than its tracks"},
        {"FILE \"a.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 00 00:02:00\nINDEX 01 00:01:00\n", "index 0 after"},
        {"FILE \"a.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 02 AUDIO\nINDEX 01 00:04:00\n",
         "holds no sector"},
        {"FILE \"a.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nPREGAP 99:00:00\nPOSTGAP 99:00:00\n",
         "too long"},
    });
}

// A sheet saved in UTF-16 (as some editors on other systems save text) is
// named as such, with or without its byte order mark, also for TOC files;
// a UTF-8 sheet may begin with its mark.
TEST(SheetText, OtherEncodingsAreNamedAndAUtf8MarkIsRead) {
    const std::string sheet = "FILE \"a.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n";
    const std::string toc = "CD_DA\nTRACK AUDIO\nFILE \"a.bin\" 0\n";
    const auto utf16 = [](const std::string& Text, bool BigEndian, bool Mark) {
        std::string out = Mark ? (BigEndian ? "\xFE\xFF" : "\xFF\xFE") : "";
        for (char c : Text)
            out += BigEndian ? std::string{'\0', c} : std::string{c, '\0'};
        return out;
    };
    const FileSizeFunction files = sizes({{"a.bin", 300 * 2352}});
    for (const auto& [text, parse] : std::initializer_list<std::pair<std::string, Parser>>{
             {utf16(sheet, false, true), ParseCueSheet},
             {utf16(sheet, true, true), ParseCueSheet},
             {utf16(sheet, false, false), ParseCueSheet},
             {utf16(toc, false, true), ParseTocFile},
             {utf16(toc, true, false), ParseTocFile},
         }) {
        TDiscLayout l;
        std::string error;
        EXPECT_FALSE(parse(text, files, l, error));
        EXPECT_EQ(error, "its text encoding (UTF-16) is not read; save it as plain text");
    }
    TDiscLayout l;
    std::string error;
    EXPECT_TRUE(ParseCueSheet("\xEF\xBB\xBF" + sheet, files, l, error)) << error;
    EXPECT_TRUE(ParseTocFile("\xEF\xBB\xBF" + toc, files, l, error)) << error;
}

// A file that is no text at all (a picture given as a sheet) is said to be
// none, not taken for a text in another encoding.
TEST(SheetText, APictureIsNoTextFile) {
    const FileSizeFunction files = sizes({{"a.bin", 300 * 2352}});
    // A small BMP's header: size, offset and sizes with their zero bytes.
    const std::string bmp = std::string("BM\x46\0\0\0\0\0\0\0\x36\0\0\0\x28\0\0\0\x02\0\0\0\x02\0\0\0"
                                        "\x01\0\x18\0\0\0\0\0\x10\0\0\0",
                                        38) +
                            std::string(16, '\0') + "\xFF\x10\x20\0\0\0\x30\x40\x50\0\0\0";
    for (const Parser parse : {Parser(ParseCueSheet), Parser(ParseTocFile)}) {
        TDiscLayout l;
        std::string error;
        EXPECT_FALSE(parse(bmp, files, l, error));
        EXPECT_EQ(error, "it is no text file");
    }
}

TEST(TocFile, PlacesPiecesSilenceAndStarts) {
    TDiscLayout l;
    std::string error;
    const std::string toc = "CD_ROM // a comment\n"
                            "CATALOG \"0000000000000\"\n"
                            "TRACK AUDIO\n"
                            "NO COPY\n"
                            "PRE_EMPHASIS\n"
                            "CD_TEXT { LANGUAGE 0 { TITLE \"x\" } }\n"
                            "SILENCE 00:00:30\n"
                            "FILE \"a.bin\" 0 00:01:00\n"
                            "START 00:00:30\n"
                            "TRACK AUDIO\n"
                            "COPY\n"
                            "PREGAP 00:00:05\n"
                            "AUDIOFILE \"a.bin\" SWAP #2352 0 44100\n"
                            "TRACK MODE1\n"
                            "DATAFILE \"d.iso\" #2048 00:00:10\n";
    ASSERT_TRUE(ParseTocFile(toc, sizes({{"a.bin", 200 * 2352}, {"d.iso", 11 * 2048}}), l, error)) << error;
    EXPECT_EQ(starts(l), (std::vector<int32_t>{30, 105 + 5, 185}));
    EXPECT_EQ(l.LeadOut, 195);
    EXPECT_EQ(l.Tracks[0].Control, 0x01);
    EXPECT_EQ(l.Tracks[1].Control, 0x02);
    EXPECT_EQ(l.Tracks[2].Control, 0x04);
    // 44100 samples from byte 2352 + 0 samples: 75 sectors from sector 1.
    EXPECT_EQ(l.Extents[3].Offset, 2352);
    EXPECT_EQ(l.Extents[3].Count, 75);
    EXPECT_EQ(l.Extents[4].Offset, 2048);
    EXPECT_EQ(l.Extents[4].SectorSize, 2048);
    // Raw audio is big-endian unless its file says SWAP; data is as stored.
    EXPECT_TRUE(l.Extents[1].SwapBytes);
    EXPECT_FALSE(l.Extents[3].SwapBytes);
    EXPECT_FALSE(l.Extents[4].SwapBytes);
}

TEST(TocFile, RefusesWhatIsNoDiscWithAReason) {
    expectRefusals(
        ParseTocFile, sizes({{"a.bin", 300 * 2352}}),
        {
            {"CD_DA\n", "no track"},
            {"FILE \"a.bin\" 0\n", "before the first TRACK"},
            {"TRACK AUDIO\nDATAFILE \"a.bin\"\n", "DATAFILE in an audio track"},
            {"TRACK MODE1\nFILE \"a.bin\" 0\n", "FILE in a data track"},
            {"TRACK AUDIO\nFILE \"a.bin\" 0 SWAP\n", "unknown statement SWAP"},
            {"TRACK AUDIO RW\nFILE \"a.bin\" 0\n", "sub-channel"},
            {"TRACK AUDIO\nFILE \"a.bin\" 0 100\n", "whole sectors"},
            {"TRACK AUDIO\nFILE \"a.bin\" 0 00:10:00\n", "shorter than its piece"},
            {"TRACK AUDIO\nSTART\nSTART\nFILE \"a.bin\" 0\n", "one START"},
            {"TRACK AUDIO\nFILE \"a.bin\" 0\nSTART\n", "starts after its data"},
            {"TRACK AUDIO\nTRACK AUDIO\nFILE \"a.bin\" 0\n", "holds no data"},
            {"TRACK MODE2_FORM1\n", "not read"},
            {"TRACK AUDIO\nFIFO 100\n", "unknown statement"},
            {"TRACK AUDIO\nCD_TEXT { \n", "without }"},
            {"TRACK AUDIO\nFILE \"a.bin\" 0\nPREGAP 00:00:01\n", "after the track's data"},
        });
}

TEST(DiscImage, RawSectorsOfCookedDataAndSwappedAudio) {
    const fs::path dir = cdcopy::testing::ScratchFolder(testName());
    Bytes audio(2 * 2352);
    for (std::size_t i = 0; i < audio.size(); ++i)
        audio[i] = static_cast<uint8_t>(i * 7);
    Bytes data(2048, 0x5C);
    std::ofstream(dir / "a.bin", std::ios::binary).write(reinterpret_cast<const char*>(audio.data()), 4704);
    std::ofstream(dir / "d.iso", std::ios::binary).write(reinterpret_cast<const char*>(data.data()), 2048);
    std::ofstream(dir / "x.cue") << "FILE \"a.bin\" MOTOROLA\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n"
                                 << "FILE \"d.iso\" BINARY\nTRACK 02 MODE1/2048\nINDEX 01 00:00:00\n";
    std::string error;
    const auto image = TDiscImage::Open(dir / "x.cue", error);
    ASSERT_TRUE(image) << error;
    Bytes out(3 * 2352);
    ASSERT_TRUE(image->ReadSectors(0, 3, out.data()));
    EXPECT_EQ(out[0], audio[1]);
    EXPECT_EQ(out[1], audio[0]);
    // Sector 2 (MSF 00:02:02): sync, BCD header, mode 1, the user data.
    const Bytes header = {0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0x00, 0x02, 0x02, 1};
    EXPECT_EQ(slice(out, 2 * 2352, 16), header);
    EXPECT_EQ(slice(out, 2 * 2352 + 16, 2048), data);
    EXPECT_FALSE(image->ReadSectors(2, 2, out.data())) << "past the lead-out";
    EXPECT_FALSE(image->ReadSectors(-1, 1, out.data()));
}

// ---------------------------------------------------------------------------
// libcdio reads the same images.

struct CdInfoTrack {
    int32_t lsn;
    std::string type;
    bool operator==(const CdInfoTrack&) const = default;
};

/// cd-info's track list of an image ("-c" cue sheet, "-t" TOC file),
/// lead-out last.
std::vector<CdInfoTrack> cdInfo(const std::string& Kind, const fs::path& Sheet) {
    const auto r = runProgram({"cd-info", "--no-header", "--no-device-info", "-A", Kind, Sheet.string()});
    std::vector<CdInfoTrack> tracks;
    const std::regex line(R"(^\s*\d+: \d\d:\d\d:\d\d\s+(\d+)\s+(\w+))");
    std::istringstream in(r.out);
    for (std::string l; std::getline(in, l);) {
        std::smatch m;
        if (std::regex_search(l, m, line))
            tracks.push_back({std::stoi(m[1]), m[2]});
    }
    return tracks;
}

/// The track list our drive reports in cd-info's terms.
std::vector<CdInfoTrack> ourTracks(const fs::path& Sheet) {
    DriveSet drives(Reach::Direct);
    std::string error;
    EXPECT_TRUE(drives.add()->InsertDisc(Sheet, error)) << error;
    Context c(drives.nodes());
    EXPECT_EQ(CDSelectDevice(c, 0), CDERR_NONE);
    TCDTOC toc;
    EXPECT_EQ(CDReadTOC(c, toc), CDERR_NONE);
    std::vector<CdInfoTrack> tracks;
    for (int i = 0; i < toc.Count; ++i)
        tracks.push_back({MSFToFrames(toc.Tracks[i].Start) - 150, toc.Tracks[i].Audio ? "audio" : "data"});
    if (toc.Count > 0) {
        const TCDTrack& last = toc.Tracks[toc.Count - 1];
        tracks.push_back({MSFToFrames(last.Start) - 150 + MSFToFrames(last.Length), "leadout"});
    }
    return tracks;
}

// cd-info reads the cue sheet of a mixed disc and the TOC file of an audio
// disc (its reader of TOC files places data files elsewhere than cdrdao).
TEST(DiscImagePeers, CdInfoListsTheTracksOurDriveReports) {
    const fs::path dir = cdcopy::testing::ScratchFolder(testName());
    const TTestDisc mixed = cdcopy::testing::MakeTestDisc(dir, "mixed", {{true, 225}, {true, 300}, {false, 225}, {true, 80}});
    const TTestDisc audio = cdcopy::testing::MakeTestDisc(dir, "audio", {{true, 225}, {true, 301}, {true, 80}});
    EXPECT_EQ(cdInfo("-c", mixed.Cue), ourTracks(mixed.Cue));
    EXPECT_EQ(cdInfo("-c", audio.Cue), ourTracks(audio.Cue));
    EXPECT_EQ(cdInfo("-t", audio.Toc), ourTracks(audio.Toc));
    EXPECT_EQ(ourTracks(mixed.Toc), ourTracks(mixed.Cue));
}

/// Bytes with the two bytes of every sample exchanged.
Bytes swapped(Bytes Data) {
    for (std::size_t i = 0; i + 1 < Data.size(); i += 2)
        std::swap(Data[i], Data[i + 1]);
    return Data;
}

// cd-read delivers a TOC file's raw audio as the file stores it, big-endian;
// a drive delivers samples little-endian, so ours are its bytes swapped.
TEST(DiscImagePeers, CdReadReadsTheSectorsOurDriveReads) {
    const fs::path dir = cdcopy::testing::ScratchFolder(testName());
    const TTestDisc mixed = cdcopy::testing::MakeStandardDisc(dir, "mixed");
    const TTestDisc audio = cdcopy::testing::MakeTestDisc(dir, "audio", {{true, 225}, {true, 225}});
    const fs::path out = dir / "cd-read.raw";
    for (const auto& [kind, sheet] : {std::pair{"-c", mixed.Cue}, std::pair{"-t", audio.Toc}}) {
        const bool bigEndian = sheet == audio.Toc;
        DriveSet drives(Reach::Direct);
        std::string error;
        ASSERT_TRUE(drives.add()->InsertDisc(sheet, error)) << error;
        Context c(drives.nodes());
        ASSERT_EQ(CDSelectDevice(c, 0), CDERR_NONE);
        for (auto [lba, count] : {std::pair{0, 30}, {200, 50}, {420, 30}}) {
            SCOPED_TRACE(::testing::Message() << sheet.filename() << " " << lba);
            ASSERT_EQ(runProgram({"cd-read", "--no-header", "-m", "audio", "-s", std::to_string(lba), "-n",
                                  std::to_string(count), kind, sheet.string(), "-o", out.string()})
                          .exitCode,
                      0);
            std::ifstream in(out, std::ios::binary);
            const Bytes theirs((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            EXPECT_EQ(readBlocks(c, lba, count), bigEndian ? swapped(theirs) : theirs);
        }
    }
}

/// The disc Sheet makes, as a drive reports it: tracks of Lengths (in
/// frames), and from the first sector on the bytes Samples.
void expectDiscHolds(const fs::path& Sheet, const std::vector<int32_t>& Lengths,
                     const Bytes& Samples) {
    DriveSet drives(Reach::Direct);
    std::string error;
    ASSERT_TRUE(drives.add()->InsertDisc(Sheet, error)) << error;
    Context c(drives.nodes());
    ASSERT_EQ(CDSelectDevice(c, 0), CDERR_NONE);
    TCDTOC contents;
    ASSERT_EQ(CDReadTOC(c, contents), CDERR_NONE);
    ASSERT_EQ(contents.Count, int32_t(Lengths.size()));
    for (std::size_t i = 0; i < Lengths.size(); ++i)
        EXPECT_EQ(MSFToFrames(contents.Tracks[i].Length), Lengths[i]) << "track " << i + 1;
    EXPECT_EQ(readBlocks(c, 0, int32_t(Samples.size() / 2352)), Samples);
}

// A TOC file's audio file made by sox in each form the format knows: raw
// big-endian (sox's CD audio format), raw little-endian said by SWAP, and
// a wave; each disc's sectors are the wave's samples as sox decodes them.
TEST(DiscImagePeers, TocAudioFilesInEveryByteOrderGiveTheWavesSamples) {
    const fs::path dir = cdcopy::testing::ScratchFolder(testName());
    const fs::path wave = dir / "tone.wav";
    // Two seconds: 150 whole sectors, so no form pads its end.
    ASSERT_EQ(runProgram({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", wave.string(), "synth",
                          "2", "sine", "440", "sine", "1234", "vol", "0.7"})
                  .exitCode,
              0);
    ASSERT_EQ(runProgram({"sox", wave.string(), (dir / "tone.cdr").string()}).exitCode, 0);
    ASSERT_EQ(runProgram({"sox", wave.string(), "-t", "raw", "-e", "signed", "-b", "16", "-L",
                          (dir / "tone.le").string()})
                  .exitCode,
              0);
    const Bytes samples = soxSamples(wave);
    ASSERT_EQ(samples.size(), 150u * 2352);
    for (const char* file :
         {"\"tone.cdr\" 0", "\"tone.le\" SWAP 0", "\"tone.wav\" 0", "\"tone.wav\" #0 00:00:00"}) {
        SCOPED_TRACE(file);
        const fs::path toc = dir / "tone.toc";
        std::ofstream(toc, std::ios::trunc) << "CD_DA\nTRACK AUDIO\nFILE " << file << "\n";
        expectDiscHolds(toc, {150}, samples);
    }
    // A wave of another kind is named, not read as noise.
    const fs::path mono = dir / "mono.wav";
    ASSERT_EQ(runProgram({"sox", wave.string(), "-c", "1", mono.string()}).exitCode, 0);
    std::ofstream(dir / "mono.toc") << "CD_DA\nTRACK AUDIO\nFILE \"mono.wav\" 0\n";
    std::string error;
    EXPECT_FALSE(TDiscImage::Open(dir / "mono.toc", error));
    EXPECT_NE(error.find("\"mono.wav\" is no wave of 16-bit stereo samples at 44100 Hz"),
              std::string::npos)
        << error;
}

// A cue sheet's WAVE file is read as the TOC files' waves are: its data
// chunk, wherever other chunks put it, with the tracks' places counted from
// the chunk's start; a wave of another kind or a file that is no wave is
// named. sox decodes the wave as the oracle.
TEST(DiscImagePeers, CueSheetWaveFilesGiveTheWavesSamplesFromTheirDataChunk) {
    const fs::path dir = cdcopy::testing::ScratchFolder(testName());
    const fs::path wave = dir / "tone.wav";
    // A comment puts a LIST chunk before the samples.
    ASSERT_EQ(
        runProgram({"sox", "-n", "--comment", "made for a sheet", "-r", "44100", "-c", "2", "-b",
                    "16", wave.string(), "synth", "2", "sine", "440", "sine", "1234", "vol", "0.7"})
            .exitCode,
        0);
    const Bytes samples = soxSamples(wave);
    ASSERT_EQ(samples.size(), 150u * 2352);
    const fs::path cue = dir / "tone.cue";
    std::ofstream(cue) << "FILE \"tone.wav\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                          "  TRACK 02 AUDIO\n    INDEX 01 00:01:00\n";
    expectDiscHolds(cue, {75, 75}, samples);
    std::string error;

    const fs::path mono = dir / "mono.wav";
    ASSERT_EQ(runProgram({"sox", wave.string(), "-c", "1", mono.string()}).exitCode, 0);
    std::ofstream(dir / "noise.raw") << std::string(2352 * 10, '\x11');
    for (const auto& [file, reason] :
         {std::pair{"mono.wav", "\"mono.wav\" is no wave of 16-bit stereo samples at 44100 Hz"},
          std::pair{"noise.raw", "\"noise.raw\" is no RIFF WAVE file"}}) {
        std::ofstream(dir / "other.cue", std::ios::trunc)
            << "FILE \"" << file << "\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n";
        EXPECT_FALSE(TDiscImage::Open(dir / "other.cue", error)) << file;
        EXPECT_NE(error.find(reason), std::string::npos) << error;
    }
}

} // namespace
