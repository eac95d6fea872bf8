// Region files: the exact lines written (key order, five fades and four
// cuts a key, keys left out), what reading accepts and refuses, the
// markers' defaults, line breaks in texts, a count the file does not back
// up, and python3's configparser as an independent reader of ours.
#include "cutter/region_file.h"

#include "cutter/tests/cutter_fixtures.h"

#include "engine/class_errors.h"
#include "engine/mm_enhanced_wave.h"
#include "platform/testing/run_program.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

using namespace engine;
using namespace cutter;
using namespace cuttertest;
namespace fs = std::filesystem;

std::string readText(const fs::path& p) {
    // The file is read in binary so the CRLF line ends are compared exactly as written.
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeText(const fs::path& p, const std::string& text) {
    // Written in binary and truncated, so the \r\n in the text reach the file unchanged and no
    // earlier content remains.
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << text;
}

class RegionFileTest : public ::testing::Test {
protected:
    // The wave uses the fixture's cut and marker lists and names a 1000-frame ramp; its default
    // fades are the two points the plain test finds.
    void SetUp() override {
        dir = wavetest::scratchDir("regions");
        wavePath = writeRamp(dir / "ramp.wav", 1000);
        wave.SetCutList(&cutList);
        wave.SetMarkerList(&markerList);
        wave.SetFileName(wavePath.string());
    }

    /// A region file naming the ramp, with the given lines after the sample keys.
    fs::path regionWith(const std::string& extra, const std::string& validate = "Diskwave Region-File") {
        const fs::path p = dir / "test.cut";
        writeText(p, "[General]\r\nValidate=" + validate + "\r\nVersion=1.00\r\n[Sample]\r\nFileName=" +
                         wavePath.string() + "\r\nStartPos=10\r\nEndPos=900\r\n" + extra);
        return p;
    }

    bool readInto(const fs::path& p) { return ReadRegionFile(wave, p.string()); }

    // The state a refused read must leave: no file name, no fades, no cuts and no markers.
    void expectClosedAndEmpty() {
        EXPECT_TRUE(wave.FileName().empty());
        EXPECT_EQ(wave.VolumeFades().Count(), 0);
        EXPECT_EQ(cutList.Count(), 0);
        EXPECT_EQ(markerList.Count(), 0);
    }

    fs::path dir;
    fs::path wavePath;
    TMMCutList cutList;
    TMMMarkerList markerList;
    TMMEnhancedWave wave;
};

// Seven fades split as five on Fades1 and two on Fades2, each entry closed by a semicolon. Five
// cuts split as four on Cuts1 and one on Cuts2, each with a third field, 0 here. Marker keys
// follow in a fixed order, with Fixed written as 1 and Visible as 1.
TEST_F(RegionFileTest, WritesTheKeysInOrderFiveFadesAndFourCutsToAKey) {
    wave.VolumeFades().Clear();
    for (int32_t i = 0; i < 7; ++i)
        wave.VolumeFades().Add(fade(i * 100, 16384 - i));
    for (int32_t i = 0; i < 5; ++i)
        cutList.AddCut(cut(100 + i * 100, 10 + i));
    TMMMarker a = marker(7, 50, 8, "Intro");
    a.Comment = "first";
    a.Fixed = true;
    a.Flags = 3;
    a.Color = 16776960;
    markerList.AddMarker(a);
    wave.SetStartPos(10);
    wave.SetEndPos(900);
    wave.SetPosition(20);
    const fs::path p = dir / "golden.cut";
    ASSERT_TRUE(WriteRegionFile(wave, p.string()));
    EXPECT_EQ(readText(p),
              "[General]\r\nValidate=Diskwave Region-File\r\nVersion=1.00\r\n"
              "[Sample]\r\nFileName=" + wavePath.string() +
                  "\r\nStartPos=10\r\nEndPos=900\r\nPosition=20\r\nNumFades=7\r\n"
                  "Fades1=(0,16384);(100,16383);(200,16382);(300,16381);(400,16380);\r\n"
                  "Fades2=(500,16379);(600,16378);\r\n"
                  "NumCuts=5\r\nCuts1=(100,10,0);(200,11,0);(300,12,0);(400,13,0);\r\n"
                  "Cuts2=(500,14,0);\r\nNumMarkers=1\r\n"
                  "[Marker_0]\r\nName=Intro\r\nComment=first\r\nID=7\r\nNextID=8\r\nOffset=50\r\n"
                  "Color=16776960\r\nFlags=3\r\nFixed=1\r\nVisible=1\r\n");
}

TEST_F(RegionFileTest, AWaveWithoutCutsAndMarkersWritesNeitherCount) {
    const fs::path p = dir / "plain.cut";
    // The return value is not checked here; only the text is examined.
    WriteRegionFile(wave, p.string());
    const std::string text = readText(p);
    // With no cuts and no markers, the NumCuts and NumMarkers keys are left out entirely rather
    // than written as zero.
    EXPECT_NE(text.find("NumFades=2\r\nFades1=(0,16384);(1000,16384);\r\n"), std::string::npos);
    EXPECT_EQ(text.find("NumCuts"), std::string::npos);
    EXPECT_EQ(text.find("NumMarkers"), std::string::npos);
}

TEST_F(RegionFileTest, ReadsBackWhatItWroteAndIgnoresThePosition) {
    wave.VolumeFades().Clear();
    wave.VolumeFades().Add(fade(0, 16384));
    wave.VolumeFades().Add(fade(500, 8192));
    wave.VolumeFades().Add(fade(1000, 0));
    cutList.AddCut(cut(200, 50));
    // Flags a file brought as -1 are written so that they read back.
    TMMCut flagged = cut(700, 10);
    // All bits set is how a -1 from a file is held, and it must survive a write and a read.
    flagged.CutFlags = 0xFFFFFFFFu;
    cutList.AddCut(flagged);
    markerList.AddMarker(marker(1, 300, 2, "a"));
    markerList.AddMarker(marker(2, 600, 1, "b"));
    wave.SetStartPos(100);
    wave.SetEndPos(800);
    wave.SetPosition(77);
    const fs::path p = dir / "round.cut";
    WriteRegionFile(wave, p.string());

    TMMCutList otherCuts;
    TMMMarkerList otherMarkers;
    TMMEnhancedWave other;
    other.SetCutList(&otherCuts);
    other.SetMarkerList(&otherMarkers);
    ASSERT_TRUE(ReadRegionFile(other, p.string()));
    EXPECT_EQ(other.FileName(), wave.FileName());
    EXPECT_EQ(other.GetStartPos(), 100);
    EXPECT_EQ(other.GetEndPos(), 800);
    // Position was written as 77 but a read leaves it at 0, while the start and end positions come
    // back as written.
    EXPECT_EQ(other.GetPosition(), 0);
    EXPECT_EQ(points(other.VolumeFades()), (std::vector<PosLevel>{{0, 16384}, {500, 8192}, {1000, 0}}));
    EXPECT_EQ(cuts(otherCuts), (std::vector<StartLength>{{200, 50}, {700, 10}}));
    EXPECT_EQ(otherCuts.Cuts(1).CutFlags, 0xFFFFFFFFu);
    ASSERT_EQ(otherMarkers.Count(), 2);
    EXPECT_EQ(otherMarkers.Markers(0), markerList.Markers(0));
    EXPECT_EQ(otherMarkers.Markers(1), markerList.Markers(1));
}

// A line feed is written as the two characters \n. A backslash is doubled only before an n, where
// it would otherwise read as a line feed. The CR of a CRLF is dropped, so the comment reads back
// with a bare line feed.
TEST_F(RegionFileTest, LineBreaksAndBackslashesInTextsSurviveAsOneLine) {
    TMMMarker m = marker(1, 5, 0, "two\nlines");
    m.Comment = "C:\\new\\data\r\nend\\";
    markerList.AddMarker(m);
    const fs::path p = dir / "breaks.cut";
    WriteRegionFile(wave, p.string());
    const std::string text = readText(p);
    EXPECT_NE(text.find("Name=two\\nlines\r\n"), std::string::npos);
    EXPECT_NE(text.find("Comment=C:\\\\new\\data\\nend\\\r\n"), std::string::npos);
    ASSERT_TRUE(readInto(p));
    ASSERT_EQ(markerList.Count(), 1);
    EXPECT_EQ(markerList.Markers(0).Name.str(), "two\nlines");
    EXPECT_EQ(markerList.Markers(0).Comment.str(), "C:\\new\\data\nend\\");
}

TEST_F(RegionFileTest, RefusesOtherFilesAndLeavesTheWaveClosedAndEmpty) {
    struct Case {
        const char* name;
        std::string validate;
        std::string extra;
    };
    const Case cases[] = {
        {"validate in other letter case", "diskwave region-file", ""},
        {"a level that is no number", "Diskwave Region-File", "NumFades=2\r\nFades1=(0,16384);(10,abc);\r\n"},
        {"a cut without its third field", "Diskwave Region-File", "NumCuts=1\r\nCuts1=(10,20);\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A cut and a marker are added before each case, so an empty result proves the refused
        // read cleared them. The file name is set again for the next case.
        cutList.AddCut(cut(1, 2));
        markerList.AddMarker(marker(1, 1));
        EXPECT_FALSE(readInto(regionWith(c.extra, c.validate)));
        expectClosedAndEmpty();
        wave.SetFileName(wavePath.string());
    }
    // A missing file returns false and leaves the wave as it was, with its name held as an
    // absolute path.
    EXPECT_FALSE(ReadRegionFile(wave, (dir / "missing.cut").string()));
    EXPECT_EQ(wave.FileName(), fs::absolute(wavePath).string()) << "a missing file changes nothing";
    // A region file that names a wave which does not exist is refused and leaves the wave closed
    // and empty.
    writeText(dir / "nowave.cut", "[General]\r\nValidate=Diskwave Region-File\r\nVersion=1.00\r\n"
                                  "[Sample]\r\nFileName=" + (dir / "gone.wav").string() + "\r\n");
    EXPECT_FALSE(readInto(dir / "nowave.cut"));
    expectClosedAndEmpty();
}

TEST_F(RegionFileTest, AKeyWithoutItsSemicolonAddsNothingAndStopsAtTheFirstEmptyKey) {
    // NumFades=9 is not enforced. Fades1's entry without a closing semicolon is not added, Fades2
    // adds (7,200), and reading stops at the absent Fades3, so Fades4 is never read.
    ASSERT_TRUE(readInto(regionWith("NumFades=9\r\nFades1=(0,16384);(5,100)\r\nFades2=(7,200);\r\n"
                                    "Fades4=(9,300);\r\n")));
    EXPECT_EQ(points(wave.VolumeFades()), (std::vector<PosLevel>{{0, 16384}, {7, 200}}));
    EXPECT_EQ(wave.GetStartPos(), 10);
    EXPECT_EQ(wave.GetEndPos(), 900);
}

TEST_F(RegionFileTest, MarkerSectionsTakeTheirDefaultsAndEndAtTheFirstMissingOne) {
    // The huge NumMarkers is not trusted. Reading stops at the absent Marker_2, so Marker_3 is
    // ignored. The list orders by offset, putting Marker_1 at 20 first. Missing keys default to
    // colour 65535, visible, not fixed and RemoteCode 0.
    ASSERT_TRUE(readInto(regionWith("NumMarkers=2000000000\r\n[Marker_0]\r\nName=bare\r\nOffset=40\r\n"
                                    "[Marker_1]\r\nOffset=20\r\nVisible=0\r\nColor=255\r\n"
                                    "[Marker_3]\r\nOffset=30\r\n")));
    ASSERT_EQ(markerList.Count(), 2);
    const TMMMarker& first = markerList.Markers(0);
    EXPECT_EQ(first.Offset, 20);
    EXPECT_FALSE(first.Visible);
    EXPECT_EQ(first.Color, 255u);
    const TMMMarker& bare = markerList.Markers(1);
    EXPECT_EQ(bare.Name.str(), "bare");
    EXPECT_EQ(bare.Color, 65535u);
    EXPECT_TRUE(bare.Visible);
    EXPECT_FALSE(bare.Fixed);
    EXPECT_EQ(bare.RemoteCode, 0u);
}

TEST(RegionEntries, ParsingTakesOneEntryAtATime) {
    // Each call takes one entry from the front of the text and removes it. After two entries only
    // "junk" is left, which fails and stays in place.
    std::string text = "(1,2);(3,4);junk";
    TMMFadePoint p;
    ASSERT_TRUE(ParseFadeEntries(text, p));
    EXPECT_EQ(p.Position, 1);
    EXPECT_EQ(p.Level, 2);
    ASSERT_TRUE(ParseFadeEntries(text, p));
    EXPECT_EQ(p.Level, 4);
    EXPECT_FALSE(ParseFadeEntries(text, p));
    EXPECT_EQ(text, "junk");
    std::string noComma = "(12);";
    EXPECT_FALSE(ParseFadeEntries(noComma, p));
    std::string cuts = "[5,6,0];";
    TMMCut c;
    ASSERT_TRUE(ParseCutEntries(cuts, c)) << "the brackets are not looked at";
    EXPECT_EQ(c.Start, 5);
    EXPECT_EQ(c.Length, 6);
    std::string bad = "(1,x);";
    // A field that is not a number throws EConvertError rather than returning false.
    EXPECT_THROW(ParseFadeEntries(bad, p), EConvertError);
}

TEST_F(RegionFileTest, Python3ConfigParserReadsOurFile) {
    wave.VolumeFades().Clear();
    for (int32_t i = 0; i < 6; ++i)
        wave.VolumeFades().Add(fade(i * 150, 16384 - 1000 * i));
    cutList.AddCut(cut(100, 20));
    TMMMarker m = marker(11, 30, 0, "Caf\xe9 = 100%");
    m.Comment = "line one\nline two; with [brackets]";
    markerList.AddMarker(m);
    const fs::path p = dir / "python.cut";
    WriteRegionFile(wave, p.string());

    const char* script = R"(
import configparser, sys
c = configparser.ConfigParser(interpolation=None, strict=False)
c.optionxform = str
c.read(sys.argv[1], encoding='cp1252')
for s in c.sections():
    for k, v in c.items(s):
        print(s + '|' + k + '|' + v)
)";
    // The script is run with -c and gets the region file as sys.argv[1]; it must exit with 0
    // before its output counts.
    const auto result = platform::testsupport::runProgram({"python3", "-c", script, p.string()});
    ASSERT_EQ(result.exitCode, 0);
    const std::string expected =
        "General|Validate|Diskwave Region-File\nGeneral|Version|1.00\n"
        "Sample|FileName|" + fs::absolute(wavePath).string() +
        "\nSample|StartPos|0\nSample|EndPos|1000\nSample|Position|0\nSample|NumFades|6\n"
        "Sample|Fades1|(0,16384);(150,15384);(300,14384);(450,13384);(600,12384);\n"
        "Sample|Fades2|(750,11384);\nSample|NumCuts|1\nSample|Cuts1|(100,20,0);\n"
        "Sample|NumMarkers|1\nMarker_0|Name|Caf\xc3\xa9 = 100%\n"
        "Marker_0|Comment|line one\\nline two; with [brackets]\nMarker_0|ID|11\n"
        "Marker_0|NextID|0\nMarker_0|Offset|30\nMarker_0|Color|255\nMarker_0|Flags|0\n"
        "Marker_0|Fixed|0\nMarker_0|Visible|1\n";
    EXPECT_EQ(result.out, expected);
}

} // namespace
