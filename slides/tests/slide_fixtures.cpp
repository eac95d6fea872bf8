/*
 * Test helpers for slide views. The collector records each question it is asked and answers
 * visible-slide queries with a scene the test fills through Show or AddEntry. The environment's
 * constructor resets settings, recreates a per-test picture folder, installs the collector, clears
 * the selection and captures user messages; the destructor undoes those steps. Pictures are
 * written either through the show picture class for a slide ID or as BMP files made by running
 * ffmpeg.
 */
#include "slides/tests/slide_fixtures.h"

#include "slides/slide_selection.h"

#include "show/dia.h"
#include "show/settings.h"

#include "platform/testing/run_program.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace slides::testing {

namespace fs = std::filesystem;

// The whole scene is copied over the caller's table, so the answer never depends on T or Large;
// tests check those through LastTime and LastLarge.
void TFakeCollector::CollectVisibleSlides(TVisibleSlideTable& Table, int32_t T, bool Large) {
    ++VisibleCalls;
    LastTime = T;
    LastLarge = Large;
    Table = Scene;
}

// Only the ID is recorded here (0 for a null slide); the table's contents come from the arranger's
// own single-slide rule.
void TFakeCollector::CollectSingleSlide(TVisibleSlideTable& Table, const show::TDia* Dia) {
    ++SingleCalls;
    LastSingleID = Dia ? Dia->ID : 0;
    arranger::CollectSingleSlide(Table, Dia);
}

void AddEntry(TVisibleSlideTable& Table, uint32_t ID, int32_t Screen, int32_t Brightness,
              std::string FileName) {
    // A negative count or a full table drops the entry silently, so a test may add more than
    // Capacity entries without writing past the parallel arrays.
    if (Table.Count < 0 || Table.Count >= TVisibleSlideTable::Capacity)
        return;
    // Count is bumped first and its old value gives this entry's slot, which keeps the four arrays
    // aligned by index.
    const auto i = size_t(Table.Count++);
    Table.IDs[i] = ID;
    Table.Screens[i] = Screen;
    Table.Brightness[i] = Brightness;
    Table.FileNames[i] = std::move(FileName);
}

TSlideEnvironment::TSlideEnvironment() {
    show::Settings = show::TSettings{};
    // The folder lies under KALEON_HOME when it is set, else under the system temp directory, and
    // is named after the running gtest test, so the environment must be built while a test is
    // running.
    const char* home = std::getenv("KALEON_HOME");
    Folder = fs::path(home ? home : fs::temp_directory_path().string()) /
             ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // Removing the folder first clears files left by an earlier run of the same test.
    fs::remove_all(Folder);
    fs::create_directories(Folder);
    show::TDia::SetPicFolder(Folder.string());
    show::TDia::SetAltPicFolder(Folder.string());
    SetSlideCollector(&Collector);
    EndSlideSelection();
    SelectSlide(NoSlideSelected, 0);
    // The previous handler is kept so the destructor can restore it before the environment, which
    // the lambda captures, is gone.
    m_previousHandler = platform::setUserMessageHandler(
        [this](std::string_view text) { Messages.emplace_back(text); });
}

TSlideEnvironment::~TSlideEnvironment() {
    platform::setUserMessageHandler(m_previousHandler);
    // The collector is uninstalled before the Collector member itself is destroyed.
    SetSlideCollector(nullptr);
    EndSlideSelection();
    show::Settings = show::TSettings{};
}

void TSlideEnvironment::WritePicture(uint32_t ID, TBgr Colour) {
    WriteSplitPicture(ID, Colour, Colour);
}

void TSlideEnvironment::WriteSplitPicture(uint32_t ID, TBgr Left, TBgr Right) {
    show::TAVPicture picture;
    const auto pixels = picture.Pixels();
    for (size_t i = 0; i < pixels.size(); ++i) {
        // Pixels are packed three bytes each, so i / 3 is the pixel index and its remainder by the
        // width is the column; byte 7, for example, is the second byte of pixel 2.
        const size_t column = i / 3 % show::SlidePictureWidth;
        // Columns left of half the width take Left and the rest take Right; i % 3 picks the blue,
        // green or red byte of the triple.
        pixels[i] = (column < show::SlidePictureWidth / 2 ? Left : Right)[i % 3];
    }
    picture.UpdateStats();
    show::TDia dia(ID);
    // ASSERT_TRUE in a void helper ends only this helper on failure, not the calling test.
    ASSERT_TRUE(picture.SaveToFile(dia.NewPictureFileName()));
}

bool TSlideEnvironment::WriteBitmap(const fs::path& File, int Width, int Height,
                                    const std::string& Left, const std::string& Right) {
    // Each half is Width / 2 wide, so an odd Width loses a column: 101 x 50 gives two 50x50
    // halves.
    const std::string half = std::to_string(Width / 2) + "x" + std::to_string(Height);
    const std::string graph = "color=c=" + Left + ":s=" + half + "[a];color=c=" + Right +
                              ":s=" + half + "[b];[a][b]hstack,format=bgr24";
    const auto result = platform::testsupport::runProgram({"ffmpeg", "-v", "error", "-y", "-f",
                                                           "lavfi", "-i", graph, "-frames:v", "1",
                                                           "-pix_fmt", "bgr24", File.string()});
    // Success needs both a zero exit code and the file on disk.
    return result.exitCode == 0 && fs::exists(File);
}

void TSlideEnvironment::Show(uint32_t ID, int32_t Screen, int32_t Brightness,
                             std::string FileName) {
    AddEntry(Collector.Scene, ID, Screen, Brightness, std::move(FileName));
}

} // namespace slides::testing
