// Disc images: the cue sheet and TOC file readers place tracks, gaps and
// files as the sheets say (libcdio's cd-info and cd-read read the same
// images as the oracle), and refuse what cannot be a disc with a reason.
#include "cdcopy/tests/cd_fixtures.h"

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
                            "AUDIOFILE \"a.bin\" #2352 0 44100\n"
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
}

TEST(TocFile, RefusesWhatIsNoDiscWithAReason) {
    expectRefusals(ParseTocFile, sizes({{"a.bin", 300 * 2352}}), {
        {"CD_DA\n", "no track"},
        {"FILE \"a.bin\" 0\n", "before the first TRACK"},
        {"TRACK AUDIO\nDATAFILE \"a.bin\"\n", "DATAFILE in an audio track"},
        {"TRACK MODE1\nFILE \"a.bin\" 0\n", "FILE in a data track"},
        {"TRACK AUDIO\nFILE \"a.bin\" SWAP 0\n", "whole sectors"},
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

TEST(DiscImagePeers, CdReadReadsTheSectorsOurDriveReads) {
    const fs::path dir = cdcopy::testing::ScratchFolder(testName());
    const TTestDisc mixed = cdcopy::testing::MakeStandardDisc(dir, "mixed");
    const TTestDisc audio = cdcopy::testing::MakeTestDisc(dir, "audio", {{true, 225}, {true, 225}});
    const fs::path out = dir / "cd-read.raw";
    for (const auto& [kind, sheet] : {std::pair{"-c", mixed.Cue}, std::pair{"-t", audio.Toc}}) {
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
            EXPECT_EQ(readBlocks(c, lba, count), theirs);
        }
    }
}

} // namespace
