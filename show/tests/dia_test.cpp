/*
 * Tests the slide type TDia. New IDs come from a random source that drawNext scripts, and the
 * tests check how a slide finds its picture, preview and source files across the picture folder
 * and the other folder, under eight- and six-digit names. They also cover place texts,
 * upper-casing in the 1252 code page, importing bitmaps and picture files, and removing and
 * duplicating slides. The PictureFolderTest fixture supplies home, pics and alt; several cases
 * reset those folders and the global Dias store before each case so cases do not leak into each
 * other.
 */
#include "show/dia.h"

#include "show/av_picture.h"
#include "show/dias.h"
#include "show/tests/picture_fixtures.h"

#include "platform/paths.h"
#include "platform/testing/test_home.h"

#include <gtest/gtest.h>

#include <deque>

using namespace show;
using namespace show::testing;
namespace fs = std::filesystem;

namespace {

class DiaTest : public PictureFolderTest {
protected:
    void TearDown() override {
        // Clears the random source drawNext may have installed before the base fixture tears down.
        SetDiaIDRandomSource(nullptr);
        PictureFolderTest::TearDown();
    }

    /// The random numbers NewDiaID will draw, in order.
    void drawNext(std::deque<uint32_t> words) {
        // The queue is held by shared_ptr so the lambda stays copyable. When the queue runs dry it
        // throws, so a test that draws more numbers than it scripted fails.
        SetDiaIDRandomSource([queue = std::make_shared<std::deque<uint32_t>>(std::move(words))] {
            if (queue->empty())
                throw std::logic_error("more random numbers drawn than expected");
            const uint32_t word = queue->front();
            queue->pop_front();
            return word;
        });
    }
    // One byte is enough to make the file exist as a regular file.
    static void touch(const fs::path& file) { writeBytes(file, Bytes{1}); }
};

// ---- IDs and file names ------------------------------------------------------------------

TEST_F(DiaTest, NewSlideNeverHasIdZeroAndTakesTheHighHalfFirst) {
    // Two draws of 0 would make ID 0, which is drawn again. The next two draws form the high half
    // 0x00A1 and the low half 0xB2C3, giving 0x00A1B2C3. Its picture name is eight lower-case hex
    // digits plus .klc.
    drawNext({0, 0, 0x00A1, 0xB2C3});
    TDia dia;
    EXPECT_EQ(dia.ID, 0x00A1B2C3u);
    EXPECT_EQ(dia.NewPictureFileName(), pics / "00a1b2c3.klc");
    EXPECT_EQ(dia.Tray, -1);
    EXPECT_EQ(dia.Slot, 0);
    EXPECT_EQ(dia.Screen, 0);
    EXPECT_FALSE(dia.Fixed);
    EXPECT_TRUE(dia.Title.empty());
}

TEST_F(DiaTest, GivenIdIsKeptWithoutDrawing) {
    // The queue is empty, so any draw would throw; constructing with an ID must draw nothing.
    drawNext({});
    EXPECT_EQ(TDia(0xDEADBEEF).ID, 0xDEADBEEFu);
}

TEST_F(DiaTest, NewIdIsDrawnAgainWhileItNamesAnotherSlidesPicture) {
    // Each taken ID is followed by a fresh one; the fresh one must win.
    const struct {
        const char* what;
        std::function<void()> take; // makes 0x00120034 taken
    } cases[] = {
        {"slide in the store", [] { Dias.SetDia(2, 7, std::make_shared<TDia>(0x00120034)); }},
        {"slide on the light table",
         [] { Dias.SetDia(-1, 3999, std::make_shared<TDia>(0x00120034)); }},
        {"picture file", [this] { touch(pics / "00120034.klc"); }},
        {"picture file in the other folder", [this] { touch(alt / "00120034.klc"); }},
        {"preview file", [this] { touch(pics / "00120034.klb"); }},
        {"picture file of an older show", [this] { touch(alt / "120034.klc"); }},
    };
    // Every case first draws the taken 0x00120034 and then 0x00560078. An ID counts as taken when
    // a slide in the store or on the light table has it, or when its picture or preview file
    // exists in either folder, including the six-digit name.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Dias.Clear();
        fs::remove_all(pics);
        fs::remove_all(alt);
        c.take();
        drawNext({0x0012, 0x0034, 0x0056, 0x0078});
        EXPECT_EQ(NewDiaID(), 0x00560078u);
    }
}

// The cases give this order: eight digits in pics, eight digits in alt, then six digits in pics
// and in alt. Six-digit names count only up to 0xFFFFFE. Names must match in lower case, and a
// folder never counts as the file.
TEST_F(DiaTest, PictureLookupTriesBothFoldersThenTheSixDigitNames) {
    const struct {
        const char* what;
        uint32_t id;
        std::vector<fs::path> files; // relative to home
        fs::path found;              // empty: none
        bool folderInTheWay = false; // a folder named like the picture file
    } cases[] = {
        {"eight digits", 0x00A1B2C3, {"pics/00a1b2c3.klc"}, "pics/00a1b2c3.klc"},
        {"six digits of an older show", 0x00123456, {"pics/123456.klc"}, "pics/123456.klc"},
        {"six digits in the other folder", 0x00123456, {"alt/123456.klc"}, "alt/123456.klc"},
        {"eight digits in the other folder beat six in the first",
         0x00123456,
         {"pics/123456.klc", "alt/00123456.klc"},
         "alt/00123456.klc"},
        {"first folder first",
         0x00123456,
         {"alt/00123456.klc", "pics/00123456.klc"},
         "pics/00123456.klc"},
        {"FFFFFF only under eight digits", 0x00FFFFFF, {"pics/ffffff.klc"}, ""},
        {"FFFFFE still under six", 0x00FFFFFE, {"pics/fffffe.klc"}, "pics/fffffe.klc"},
        {"upper-case name is another file", 0x00A1B2C3, {"pics/00A1B2C3.klc"}, ""},
        {"a folder of that name is no file", 0x00A1B2C3, {}, "", true},
        {"nothing", 0x00A1B2C3, {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(pics);
        fs::remove_all(alt);
        fs::create_directories(pics);
        for (const fs::path& file : c.files)
            touch(home / file);
        if (c.folderInTheWay)
            fs::create_directories(pics / "00a1b2c3.klc");
        TDia dia(c.id);
        // An empty path means no picture was found. The free function PictureFileNameOf must agree
        // with the member.
        EXPECT_EQ(dia.GetPictureFileName(), c.found.empty() ? fs::path() : home / c.found);
        EXPECT_EQ(PictureFileNameOf(c.id), dia.GetPictureFileName());
    }
}

// Previews (.klb) follow the same order. The six-digit preview in alt is found until an
// eight-digit one appears in pics, and a preview never counts as the picture.
TEST_F(DiaTest, PreviewLookupUsesTheSameOrder) {
    touch(alt / "123456.klb");
    EXPECT_EQ(TDia(0x00123456).GetBitmapFileName(), alt / "123456.klb");
    touch(pics / "00123456.klb");
    EXPECT_EQ(BitmapFileNameOf(0x00123456), pics / "00123456.klb");
    EXPECT_TRUE(TDia(0x00123456).GetPictureFileName().empty());
}

// GetSourceFileName returns the stored path if that file exists. Otherwise it looks for the same
// file name in pics, then in alt. It is empty when SourceFile is empty or no file exists.
TEST_F(DiaTest, SourceFileIsFoundWhereItWasOrByNameInThePictureFolders) {
    TDia dia(0x10);
    EXPECT_TRUE(dia.GetSourceFileName().empty());
    dia.SourceFile = (home / "scans" / "sunset.bmp").string();
    EXPECT_TRUE(dia.GetSourceFileName().empty());
    touch(alt / "sunset.bmp");
    EXPECT_EQ(dia.GetSourceFileName(), alt / "sunset.bmp");
    touch(pics / "sunset.bmp");
    EXPECT_EQ(dia.GetSourceFileName(), pics / "sunset.bmp");
    touch(home / "scans" / "sunset.bmp");
    EXPECT_EQ(dia.GetSourceFileName(), home / "scans" / "sunset.bmp");

    dia.SourceFile = "C:\\Scans\\sunset.bmp"; // as a project written elsewhere may hold it
    // For a Windows path, only the name after the last backslash is looked up.
    EXPECT_EQ(dia.GetSourceFileName(), pics / "sunset.bmp");
}

TEST_F(DiaTest, FoldersKeepATrailingSeparatorAndTranslateStoredPaths) {
    // Backslashes become slashes and a trailing separator is always added. An empty folder falls
    // back to Pictures under the user data folder.
    TDia::SetPicFolder(pics.string() + "\\");
    EXPECT_EQ(TDia::PicFolder(), fs::path(pics.string() + "/"));
    TDia::SetAltPicFolder(alt.string());
    EXPECT_EQ(TDia::AltPicFolder(), fs::path(alt.string() + "/"));
    TDia::SetPicFolder("");
    EXPECT_EQ(TDia::PicFolder(), platform::userDataDir() / "Pictures" / "");
}

// ---- Texts --------------------------------------------------------------------------------

TEST_F(DiaTest, PlaceTextsNameTheTrayLetterOrTheLightTable) {
    const struct {
        int32_t tray, slot;
        const char* place;
    } cases[] = {
        {-1, 7, "X 007"}, {-1, 3999, "X 3999"}, {2, 5, "C  5"}, {15, 250, "P 250"}, {0, 0, "A  0"}};
    for (const auto& c : cases) {
        TDia dia(1);
        dia.Tray = c.tray;
        dia.Slot = c.slot;
        dia.Title = "Dawn";
        EXPECT_EQ(dia.GetPlaceText(), c.place);
        EXPECT_EQ(dia.GetPlaceTitleText(), std::string(c.place) + "  Dawn");
    }
}

TEST_F(DiaTest, UpperCaseCoversTheAccentedLettersOfTheCodePage) {
    // Works on single code-page bytes, not UTF-8; ASCII letters, digits and punctuation follow the
    // plain rules.
    EXPECT_EQ(Cp1252UpperCase("sunset 1.b"), "SUNSET 1.B");
    EXPECT_EQ(Cp1252UpperCase("caf\xE9 \xF6l \xFF \x9A\x9C\x9E"),
              "CAF\xC9 \xD6L \x9F \x8A\x8C\x8E");
    EXPECT_EQ(Cp1252UpperCase("\xF7\xDF"), "\xF7\xDF"); // division sign and sharp s stay
}

// ---- Import -------------------------------------------------------------------------------

TEST_F(DiaTest, ImportedBitmapBecomesAPictureFileWithItsPixelsByteForByte) {
    // A 192 by 128 24-bit bitmap gives a 73856-byte file: a 128-byte header starting "KLXC", then
    // 192*128*3 = 73728 pixel bytes unchanged.
    const Bytes pixels = patternPixels(SlidePixelBytes, 4);
    const fs::path bitmap = home / "scans" / "sunset.Bmp";
    writeBytes(bitmap, bitmapFile24(192, 128, pixels));
    TDia dia(0x00A1B2C3);
    std::string error;
    ASSERT_TRUE(dia.ImportPicture(bitmap, &error)) << error;

    const Bytes file = readBytes(pics / "00a1b2c3.klc");
    ASSERT_EQ(file.size(), 73856u);
    EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "KLXC");
    EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), file.begin() + 128));
    EXPECT_EQ(file[19], 255); // statistics computed: Max blue
    // The title is the file name's stem, upper-cased, whatever the extension's case; SourceFile
    // keeps the bitmap's path.
    EXPECT_EQ(dia.Title, "SUNSET");
    EXPECT_EQ(dia.SourceFile, bitmap.string());
    EXPECT_EQ(dia.GetPictureFileName(), pics / "00a1b2c3.klc");
}

TEST_F(DiaTest, ImportKeepsATitleAndCreatesThePictureFolder) {
    // The picture folder is removed first, so import has to create it; a title already set is
    // kept.
    fs::remove_all(pics);
    writeBytes(home / "b.BMP", bitmapFile24(192, 128, patternPixels(SlidePixelBytes, 1)));
    TDia dia(0x77);
    dia.Title = "Harbour";
    ASSERT_TRUE(dia.ImportPicture(home / "b.BMP"));
    EXPECT_EQ(dia.Title, "Harbour");
    EXPECT_TRUE(fs::is_regular_file(pics / "00000077.klc"));
}

TEST_F(DiaTest, TitleFromAnAccentedFileNameIsStoredInTheCodePage) {
    // The file name is UTF-8 on disk, but the title is stored as one code-page byte per letter.
    writeBytes(home / "caf\xC3\xA9.bmp", bitmapFile24(192, 128, patternPixels(SlidePixelBytes, 1)));
    TDia dia(0x78);
    ASSERT_TRUE(dia.ImportPicture(home / "caf\xC3\xA9.bmp"));
    EXPECT_EQ(dia.Title, "CAF\xC9");
}

TEST_F(DiaTest, ImportedPictureFileIsCopiedWithItsHeaderAndHasNoSource) {
    TAVPicture picture;
    const Bytes pixels = patternPixels(SlidePixelBytes, 6);
    std::copy(pixels.begin(), pixels.end(), picture.Pixels().begin());
    picture.UpdateStats();
    ASSERT_TRUE(picture.SaveToFile(home / "old.klc"));
    Bytes stored = readBytes(home / "old.klc");
    // A .klc import copies the whole file byte for byte, reserved bytes included, and clears
    // SourceFile.
    stored[100] = 0x5A; // a reserved byte travels along
    writeBytes(home / "old.klc", stored);

    TDia dia(0x99);
    dia.SourceFile = "/somewhere/else.bmp";
    ASSERT_TRUE(dia.ImportPicture(home / "old.klc"));
    EXPECT_EQ(readBytes(pics / "00000099.klc"), stored);
    EXPECT_TRUE(dia.SourceFile.empty());
    EXPECT_EQ(dia.Title, "OLD");
}

TEST_F(DiaTest, FailedImportKeepsTheSlidesPictureAndFields) {
    const Bytes good = bitmapFile24(192, 128, patternPixels(SlidePixelBytes, 3));
    writeBytes(home / "good.bmp", good);
    TDia dia(0x42);
    ASSERT_TRUE(dia.ImportPicture(home / "good.bmp"));
    const Bytes before = readBytes(pics / "00000042.klc");

    writeBytes(home / "cut.bmp", Bytes(good.begin(), good.begin() + 1000));
    writeBytes(home / "photo.png", good);
    // The files are a cut bitmap, a missing file, bitmap bytes under .png, a name with no
    // extension, and a cut .klc. Each must fail with an error and leave the picture file, title
    // and source untouched.
    for (const fs::path& file : {home / "cut.bmp", home / "missing.bmp", home / "photo.png",
                                 home / "noext", home / "cut.klc"}) {
        SCOPED_TRACE(file.string());
        // The cut .klc is written inside the loop, just before its own attempt.
        if (file.extension() == ".klc")
            writeBytes(file, Bytes(100, 'K'));
        std::string error;
        EXPECT_FALSE(dia.ImportPicture(file, &error));
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(readBytes(pics / "00000042.klc"), before);
        EXPECT_EQ(dia.Title, "GOOD");
        EXPECT_EQ(dia.SourceFile, (home / "good.bmp").string());
    }
}

TEST_F(DiaTest, ImportIntoAnUnwritableFolderReportsIt) {
    writeBytes(home / "a.bmp", bitmapFile24(192, 128, patternPixels(SlidePixelBytes, 3)));
    touch(home / "blocker");
    // A file where the folder should be makes creating the folder fail.
    TDia::SetPicFolder((home / "blocker" / "pics").string()); // a file stands in the way
    TDia dia(0x43);
    std::string error;
    EXPECT_FALSE(dia.ImportPicture(home / "a.bmp", &error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(dia.Title.empty());
}

TEST_F(DiaTest, IndependentlyWrittenBitmapImports) {
    // ffmpeg writes the bitmap, so the test does not rely on the project's own bitmap writer.
    ASSERT_TRUE(toolAvailable("ffmpeg")) << "ffmpeg is installed by scripts/install-deps";
    const fs::path bitmap = home / "bars.bmp";
    ASSERT_EQ(runTool({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                       "smptebars=size=192x128:rate=1", "-frames:v", "1", "-pix_fmt", "bgr24",
                       bitmap.string()}),
              0);
    const fs::path raw = home / "bars.raw";
    // The flip puts ffmpeg's top-down rows back into the bitmap's bottom-up order, which the
    // picture file must keep.
    ASSERT_EQ(runTool({"ffmpeg", "-nostdin", "-v", "error", "-y", "-i", bitmap.string(), "-vf",
                       "vflip", "-f", "rawvideo", "-pix_fmt", "bgr24", raw.string()}),
              0);
    const Bytes expected = readBytes(raw);
    ASSERT_EQ(expected.size(), SlidePixelBytes);

    TDia dia(0x00BA5500);
    std::string error;
    ASSERT_TRUE(dia.ImportPicture(bitmap, &error)) << error;
    const Bytes file = readBytes(pics / "00ba5500.klc");
    ASSERT_EQ(file.size(), 73856u);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), file.begin() + 128));
    EXPECT_EQ(dia.Title, "BARS");
}

// ---- Removing and duplicating ----------------------------------------------------------

TEST_F(DiaTest, RemovePictureFileDeletesTheFileTheLookupFinds) {
    touch(alt / "123456.klc");
    TDia dia(0x00123456);
    // Deletes whichever file the lookup finds, here the six-digit name in alt. A second call finds
    // nothing and returns false.
    EXPECT_TRUE(dia.RemovePictureFile());
    EXPECT_FALSE(fs::exists(alt / "123456.klc"));
    EXPECT_FALSE(dia.RemovePictureFile());
}

TEST_F(DiaTest, DuplicateHasANewIdTheSameFieldsAndACopyOfThePicture) {
    writeBytes(alt / "00000500.klc", Bytes(73856, 0x3C));
    TDia dia(0x500);
    dia.Tray = 4;
    dia.Slot = 17;
    dia.Screen = 3;
    dia.Fixed = true;
    dia.Selected = true;
    dia.Title = "Bridge";
    dia.SourceFile = "/x/bridge.bmp";
    drawNext({0x0000, 0x0500, 0x0000, 0x0501}); // the original's ID is taken by its file
    std::string error;
    // The copy takes 0x501 because 0x500 is taken. It keeps place, screen, Fixed and title, but
    // not Selected or SourceFile. Its picture is copied into pics under the new ID, and the copy
    // is not put in the store, so slot 4/17 stays free.
    const TDiaRef copy = dia.Duplicate(&error);
    EXPECT_TRUE(error.empty()) << error;
    EXPECT_EQ(copy->ID, 0x501u);
    EXPECT_EQ(copy->Tray, 4);
    EXPECT_EQ(copy->Slot, 17);
    EXPECT_EQ(copy->Screen, 3);
    EXPECT_TRUE(copy->Fixed);
    EXPECT_FALSE(copy->Selected);
    EXPECT_EQ(copy->Title, "Bridge");
    EXPECT_TRUE(copy->SourceFile.empty());
    EXPECT_EQ(readBytes(pics / "00000501.klc"), Bytes(73856, 0x3C));
    EXPECT_TRUE(Dias.IsFree(4, 17));
}

TEST_F(DiaTest, DuplicateWithoutAPictureHasNoPicture) {
    TDia dia(0x600);
    // The copy still gets its own ID, but no picture file is made for it.
    const TDiaRef copy = dia.Duplicate();
    EXPECT_NE(copy->ID, dia.ID);
    EXPECT_TRUE(copy->GetPictureFileName().empty());
}

} // namespace
