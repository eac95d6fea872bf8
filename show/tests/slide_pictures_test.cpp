// Slides whose pictures cannot be shown: a picture file made garbage, cut
// short or of another size cannot be read, exactly when the picture reader
// refuses it; a picture whose folder is gone is missing when the slide had
// one, which a project's settings file remembers from save to opening; a
// slide that never had a picture is no fault.
#include "show/slide_pictures.h"

#include "show/av_picture.h"
#include "show/tests/picture_fixtures.h"

#include "platform/ini_file.h"

#include <gtest/gtest.h>

#include <functional>

using namespace show;
using namespace show::testing;
namespace fs = std::filesystem;

namespace {

class SlidePictures : public PictureFolderTest {
protected:
    /// A slide in tray A at Slot, its picture imported from a bitmap.
    TDiaRef slideWithPicture(int32_t Slot, uint32_t ID, const std::string& Title) {
        auto dia = std::make_shared<TDia>(ID);
        dia->Title = Title;
        const fs::path bitmap = home / "scans" / (Title + ".bmp");
        writeBytes(bitmap, bitmapFile24(192, 128, patternPixels(SlidePixelBytes, uint8_t(Slot))));
        std::string error;
        EXPECT_TRUE(dia->ImportPicture(bitmap, &error)) << error;
        Dias.SetDia(0, Slot, dia);
        return dia;
    }
};

TEST_F(SlidePictures, APictureIsAFaultExactlyWhenTheViewsCannotShowIt) {
    struct Case {
        const char* what;
        std::function<void(TDia&)> change;
        TPictureFault want;
    } cases[] = {
        {"a picture imported from a bitmap", [](TDia&) {}, TPictureFault::None},
        {"a picture file made garbage",
         [](TDia& Dia) {
             writeBytes(Dia.GetPictureFileName(), patternPixels(size_t(SlidePictureFileSize), 9));
         },
         TPictureFault::Unreadable},
        {"a picture file cut short",
         [](TDia& Dia) {
             Bytes file = readBytes(Dia.GetPictureFileName());
             file.pop_back();
             writeBytes(Dia.GetPictureFileName(), file);
         },
         TPictureFault::Unreadable},
        {"a picture of another size",
         [](TDia& Dia) {
             Bytes file = readBytes(Dia.GetPictureFileName());
             putInt32LE(file, 8, 96);
             writeBytes(Dia.GetPictureFileName(), file);
         },
         TPictureFault::Unreadable},
        {"a picture whose folder was removed", [&](TDia&) { fs::remove_all(pics); },
         TPictureFault::Missing},
        {"a picture removed on purpose", [](TDia& Dia) { Dia.RemovePictureFile(); },
         TPictureFault::None},
    };
    uint32_t id = 0x100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::create_directories(pics);
        const TDiaRef dia = slideWithPicture(1, ++id, "SUNSET");
        c.change(*dia);
        std::string reason;
        EXPECT_EQ(PictureFaultOf(*dia, TPictureSource::PictureFile, &reason), c.want) << reason;
        // The views' own reader agrees: a fault is a picture they show black.
        TAVPicture picture;
        const bool shown = picture.LoadByID(dia->ID);
        EXPECT_EQ(shown, c.want == TPictureFault::None && !dia->GetPictureFileName().empty());
        if (c.want == TPictureFault::Unreadable) {
            EXPECT_NE(reason.find(dia->GetPictureFileName().string()), std::string::npos) << reason;
        }
    }
    // A slide that never had a picture shows none and misses none.
    EXPECT_EQ(PictureFaultOf(TDia(0x999), TPictureSource::PictureFile), TPictureFault::None);
}

TEST_F(SlidePictures, WhereTheMixerTakesSourceBitmapsTheirFilesCount) {
    const TDiaRef dia = slideWithPicture(1, 0x200, "HARBOUR");
    const fs::path bitmap = dia->SourceFile;
    EXPECT_EQ(PictureFaultOf(*dia, TPictureSource::SourceBitmap), TPictureFault::None);
    writeBytes(bitmap, Bytes(4000, 0x41));
    std::string reason;
    EXPECT_EQ(PictureFaultOf(*dia, TPictureSource::SourceBitmap, &reason),
              TPictureFault::Unreadable);
    EXPECT_NE(reason.find("not a Windows bitmap file"), std::string::npos) << reason;
    fs::remove(bitmap);
    EXPECT_EQ(PictureFaultOf(*dia, TPictureSource::SourceBitmap), TPictureFault::Missing);
    // A picture from a picture file has no bitmap to be enlarged from; a
    // slide of a title only has nothing to miss.
    dia->SourceFile.clear();
    EXPECT_EQ(PictureFaultOf(*dia, TPictureSource::SourceBitmap, &reason), TPictureFault::Missing);
    EXPECT_EQ(reason, "no source bitmap for pictures larger than 192 x 128");
    EXPECT_EQ(PictureFaultOf(TDia(0x201), TPictureSource::SourceBitmap), TPictureFault::None);
}

TEST_F(SlidePictures, TheSettingsFileTellsTheNextOpeningWhichSlidesHadPictures) {
    const TDiaRef bitmap = slideWithPicture(1, 0x301, "FROM BITMAP");
    // A picture from a picture file keeps no source bitmap.
    auto fromFile = std::make_shared<TDia>(0x302);
    TAVPicture picture;
    ASSERT_TRUE(picture.SaveToFile(home / "old.klc"));
    ASSERT_TRUE(fromFile->ImportPicture(home / "old.klc"));
    Dias.SetDia(0, 2, fromFile);
    auto titleOnly = std::make_shared<TDia>(0x303);
    titleOnly->Title = "TITLE ONLY";
    Dias.SetDia(0, 3, titleOnly);
    const fs::path cfg = home / "show.cfg";
    {
        platform::IniFile settings(cfg);
        WritePicturedSlides(settings, Dias);
        settings.updateFile();
    }

    // The next run opens the project without its picture folder.
    PicturedSlideIDs.clear();
    fs::remove_all(pics);
    const auto missing = [] {
        std::vector<uint32_t> ids;
        for (const TSlidePictureFault& fault : PictureFaults(SlidesInStore(Dias))) {
            EXPECT_EQ(fault.Fault, TPictureFault::Missing);
            ids.push_back(fault.Dia->ID);
        }
        return ids;
    };
    ReadPicturedSlides(platform::IniFile(cfg), Dias);
    EXPECT_EQ(missing(), (std::vector<uint32_t>{0x301, 0x302}));
    // Saved again without them, the project still knows they are missing.
    {
        platform::IniFile settings(cfg);
        WritePicturedSlides(settings, Dias);
        settings.updateFile();
    }
    PicturedSlideIDs.clear();
    ReadPicturedSlides(platform::IniFile(cfg), Dias);
    EXPECT_EQ(missing(), (std::vector<uint32_t>{0x301, 0x302}));

    // A settings file from before the list counts the bitmaps' slides.
    PicturedSlideIDs.clear();
    ReadPicturedSlides(platform::IniFile(home / "older.cfg"), Dias);
    EXPECT_EQ(missing(), (std::vector<uint32_t>{0x301}));

    // A list that is no list of this project's slides names none of them.
    {
        platform::IniFile settings(home / "damaged.cfg");
        settings.writeString("Pictures", "Slides", "zz,,123456789,00000303x,1234,-302, 302");
        settings.updateFile();
    }
    ReadPicturedSlides(platform::IniFile(home / "damaged.cfg"), Dias);
    EXPECT_TRUE(missing().empty());
}

TEST_F(SlidePictures, TheMessageNamesEachSlideAndWhatIsWrongWithItsPicture) {
    std::vector<TSlidePictureFault> faults;
    for (int32_t slot = 1; slot <= 14; ++slot) {
        auto dia = std::make_shared<TDia>(uint32_t(0x400 + slot));
        dia->Title = slot == 1 ? "GR\xDC\xDF"
                                 "E"
                               : "SLIDE";
        Dias.SetDia(1, slot, dia);
        faults.push_back({dia, slot == 1 ? TPictureFault::Unreadable : TPictureFault::Missing,
                          slot == 1 ? "/p/00000401.klc: not a slide picture file" : "/p/x.klc"});
    }
    const std::string text = PictureFaultText(faults, "Lead:");
    EXPECT_EQ(text.rfind("Lead:\nB  1  GR\xC3\x9C\xC3\x9F"
                         "E: the picture cannot be read "
                         "(/p/00000401.klc: not a slide picture file)\nB  2  SLIDE: the picture is "
                         "missing (/p/x.klc)",
                         0),
              0u)
        << text;
    EXPECT_NE(text.find("\nand 2 more slides\nPicture folders: " + pics.string()),
              std::string::npos)
        << text;
}

} // namespace
