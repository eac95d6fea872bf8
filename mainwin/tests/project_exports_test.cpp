// The picture and wave commands of the main window: the exports copy what
// the show uses (cmp finds the copies identical) and never let two
// different files of one name land on each other; deleting the pictures
// and converting the preview files touch the slides' own files only, and
// a converted project left without saving shows its saved pictures again.

#include "mainwin/project_exports.h"
#include "mainwin/tests/main_fixture.h"

#include "engine/tests/wave_fixtures.h"
#include "show/av_picture.h"
#include "show/dias.h"
#include "show/sample.h"

#include "platform/testing/run_program.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>

namespace mainwin::testing {
namespace {

namespace fs = std::filesystem;

// Records every folder request (title and start folder) and returns Folder, where an empty
// optional acts as a cancelled dialog; it also logs the status text at each progress call and the
// last list of changed picture IDs.
class TTestHost : public TProjectExportsHost {
public:
    explicit TTestHost(TStandInArranger& Arranger) : m_arranger(Arranger) {}

    std::optional<fs::path> PickFolder(const std::string& Title, const fs::path& Start) override {
        Titles.push_back(Title);
        Starts.push_back(Start);
        return Folder;
    }
    // Reads the arranger's hover status panel at the moment of the call, so Progress keeps the
    // text each step put there.
    void ShowProgress() override { Progress.push_back(m_arranger.Status[StatusHover]); }
    void PicturesChanged(const std::vector<uint32_t>& IDs) override {
        ++Changes;
        Changed = IDs;
    }

    std::optional<fs::path> Folder;
    std::vector<std::string> Titles;
    std::vector<fs::path> Starts;
    std::vector<std::string> Progress;
    int32_t Changes = 0;
    std::vector<uint32_t> Changed;

private:
    TStandInArranger& m_arranger;
};

// Reads the whole file as bytes; a file that cannot be opened gives an empty string.
std::string contents(const fs::path& File) {
    std::ifstream In(File, std::ios::binary);
    return {std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
}

void write(const fs::path& File, const std::string& Text) {
    fs::create_directories(File.parent_path());
    // Creates the missing folders first, so a helper can write anywhere below Home.
    std::ofstream(File, std::ios::binary) << Text;
}

/// Every file below Folder with its contents.
std::map<fs::path, std::string> snapshot(const fs::path& Folder) {
    std::map<fs::path, std::string> Files;
    // Keyed by full path, so comparing two snapshots catches any file created, removed or changed
    // below Folder.
    for (const auto& Entry : fs::recursive_directory_iterator(Folder))
        if (Entry.is_regular_file())
            Files[Entry.path()] = contents(Entry.path());
    return Files;
}

bool cmpIdentical(const fs::path& A, const fs::path& B) {
    // cmp -s prints nothing and exits with 0 only for identical files, so the copies are compared
    // byte for byte by a separate program.
    return platform::testsupport::runProgram({"cmp", "-s", A.string(), B.string()}).exitCode == 0;
}

std::string pictureName(uint32_t ID, const char* Extension) {
    char Name[32];
    // Eight lower-case hex digits with leading zeros: 0x0A000001 gives "0a000001.klc".
    std::snprintf(Name, sizeof Name, "%08x.%s", ID, Extension);
    return Name;
}

/// A raw preview file of 192 x 128 words, every word Word.
std::string previewOf(uint32_t Word) {
    // 192 * 128 words of four bytes each, lowest byte first, which is 98304 bytes; Word 1 gives 01
    // 00 00 00 repeated.
    std::string Data;
    for (int32_t I = 0; I < 192 * 128; ++I)
        for (int32_t B = 0; B < 4; ++B)
            Data.push_back(char((Word >> (8 * B)) & 0xFF));
    return Data;
}

class ProjectExports : public MainWindow {
protected:
    void SetUp() override {
        // The project file must exist before create() opens it, and the picture folder is read
        // only once the program has set it.
        MainWindow::SetUp();
        Project = Home / "show" / "show.kl5";
        write(Project, "KALEON Data-File\n");
        ASSERT_TRUE(create({Project.string()}));
        Pictures = show::TDia::PicFolder();
        fs::create_directories(Pictures);
        Target = Home / "export";
        fs::create_directories(Target);
        // Tests that do not choose a folder export into Target.
        Host.Folder = Target;
    }
    void TearDown() override {
        // Clears the global slide store and restores replaced pictures, so slides and pictures of
        // this test do not reach the next one.
        show::Dias.Clear();
        show::RestoreReplacedPictures();
        MainWindow::TearDown();
    }

    /// A slide at a place, with a picture file of Picture unless empty.
    show::TDiaRef slide(int32_t Tray, int32_t Slot, uint32_t ID, const std::string& Picture) {
        // The picture file is named after the slide's ID with the klc extension, in the program's
        // picture folder.
        auto Dia = std::make_shared<show::TDia>(ID);
        show::Dias.SetDia(Tray, Slot, Dia);
        if (!Picture.empty())
            write(Pictures / pictureName(ID, "klc"), Picture);
        return Dia;
    }

    /// A sample of the wave File on audio lane Lane at Start ms.
    void sample(int32_t Lane, const fs::path& File, int32_t Start) {
        show::TSample Sample;
        Sample.SetFileName(File.string());
        Sample.SetTimes(Start, Start, show::UnsetFadeOutStart);
        // A failed ASSERT here only leaves this helper, and the test goes on.
        ASSERT_TRUE(Arranger.AudioLane(Lane).AddSample(Sample));
    }

    void wave(const fs::path& File, uint8_t Fill) {
        fs::create_directories(File.parent_path());
        // 16-bit stereo at 44100 Hz with 4410 * 4 bytes is 4410 frames, a tenth of a second; Fill
        // makes waves of the same name differ in content.
        ASSERT_EQ(wavetest::writeWave(File, 16, 2, 44100, wavetest::Bytes(4410 * 4, Fill)), engine::WaveIOOk);
    }

    TProjectExports& exports() {
        // Built on first use, so everything a test sets up before its first export call is in
        // place when the object is constructed.
        if (!m_exports)
            m_exports = std::make_unique<TProjectExports>(*Model, View, Host);
        return *m_exports;
    }

    fs::path Project;
    fs::path Pictures;
    fs::path Target;
    TTestHost Host{Arranger};

private:
    std::unique_ptr<TProjectExports> m_exports;
};

TEST_F(ProjectExports, ExportAllCopiesWhatTheShowUsesAndReportsTwoDifferentWavesOfOneName) {
    write(show::CfgFileName(Project), "[Options]\n");
    slide(0, 0, 0x0A000001, "tray picture");
    // One slide on the light table and one in the last slot of a tray, so both places are
    // exported.
    slide(show::LightTableTray, 3999, 0x0A000002, "light table picture");
    slide(2, 250, 0x0A000003, ""); // no picture file: skipped
    wave(Home / "a" / "take.wav", 1);
    wave(Home / "b" / "take.wav", 2);       // another wave, the same name
    fs::create_directories(Home / "c");
    // An identical copy under a name differing only in case; with six files allowed in the target,
    // it has to count as the same file, not a second one.
    fs::copy_file(Home / "a" / "take.wav", Home / "c" / "TAKE.wav"); // the same wave again
    wave(Home / "a" / "music.wav", 3);
    sample(0, Home / "a" / "take.wav", 0);
    sample(0, Home / "a" / "take.wav", 5000); // the same file twice
    sample(1, Home / "b" / "take.wav", 0);
    sample(2, Home / "c" / "TAKE.wav", 0);
    sample(7, Home / "a" / "music.wav", 0);
    // A file already in the target is overwritten; the cmp check on music.wav proves it.
    write(Target / "music.wav", "an older export"); // overwritten

    Host.Folder = Target;
    exports().AllExportItemClick();

    EXPECT_EQ(Host.Titles, std::vector<std::string>{show::LLStr(ExportAllTitle)});
    // The folder dialog opens in the project's folder.
    EXPECT_EQ(Host.Starts.at(0), Project.parent_path());
    const std::pair<fs::path, fs::path> Copies[] = {
        {Project, Target / "show.kl5"},
        {show::CfgFileName(Project), Target / "show.cfg"},
        {Pictures / pictureName(0x0A000001, "klc"), Target / pictureName(0x0A000001, "klc")},
        {Pictures / pictureName(0x0A000002, "klc"), Target / pictureName(0x0A000002, "klc")},
        {Home / "a" / "take.wav", Target / "take.wav"},
        {Home / "a" / "music.wav", Target / "music.wav"},
    };
    // Of the two different take.wav files, the one on the first lane is the one exported.
    for (const auto& [Source, Copy] : Copies)
        EXPECT_TRUE(cmpIdentical(Source, Copy)) << Copy;
    std::set<fs::path> Names;
    for (const auto& Entry : fs::directory_iterator(Target))
        Names.insert(Entry.path().filename());
    // Exactly the six copies: no second take.wav, no TAKE.wav, no temporary file.
    EXPECT_EQ(Names.size(), std::size(Copies)) << "a stray or temporary file is left in the folder";

    // The one message is a warning that names the other wave of the same name, but not the
    // identical copy.
    ASSERT_EQ(View.Messages.size(), 1u);
    EXPECT_EQ(View.Kinds[0], TMessageKind::Warning);
    EXPECT_NE(View.Messages[0].find((Home / "b" / "take.wav").string()), std::string::npos)
        << View.Messages[0];
    EXPECT_EQ(View.Messages[0].find((Home / "c" / "TAKE.wav").string()), std::string::npos)
        << "the same wave under one name is no collision";
    // Progress: each file announced before it is written, the panel empty at the end.
    ASSERT_FALSE(Host.Progress.empty());
    // Each progress text is the localised writing text, two spaces and the full source path, and
    // the project file comes first.
    EXPECT_EQ(Host.Progress.front(), show::LLStr(ExportWritingText) + "  " + Project.string());
    EXPECT_NE(std::find(Host.Progress.begin(), Host.Progress.end(),
                        show::LLStr(ExportWritingText) + "  " + (Home / "a" / "music.wav").string()),
              Host.Progress.end());
    // The last progress call shows an empty panel, and the busy state is over.
    EXPECT_EQ(Host.Progress.back(), "");
    EXPECT_EQ(Arranger.Status[StatusHover], "");
    EXPECT_FALSE(View.Busy);
}

TEST_F(ProjectExports, EachExportTakesItsOwnFilesIntoTheFolderThePickerGives) {
    slide(5, 7, 0x0B000001, "picture");
    wave(Home / "w" / "one.wav", 9);
    sample(3, Home / "w" / "one.wav", 100);
    wave(Home / "gone.wav", 1);
    sample(4, Home / "gone.wav", 100);
    // The sample stays on its lane, but its wave file is gone, so the wave export leaves it out
    // and reports nothing.
    fs::remove(Home / "gone.wav"); // its wave went since: skipped

    // With the picker cancelled, neither export writes anything, but each still asked for a
    // folder, which is why four titles are expected below.
    Host.Folder.reset();
    exports().BitmapsExportItemClick();
    exports().WaveExportItemClick();
    EXPECT_TRUE(fs::is_empty(Target)) << "a cancelled folder dialog exports nothing";

    Host.Folder = Target / "pictures";
    fs::create_directories(*Host.Folder);
    exports().BitmapsExportItemClick();
    Host.Folder = Target / "waves";
    fs::create_directories(*Host.Folder);
    exports().WaveExportItemClick();
    EXPECT_EQ((std::vector<std::string>{show::LLStr(ExportBitmapsTitle), show::LLStr(ExportWavesTitle),
                                        show::LLStr(ExportBitmapsTitle), show::LLStr(ExportWavesTitle)}),
              Host.Titles);
    EXPECT_TRUE(cmpIdentical(Pictures / pictureName(0x0B000001, "klc"),
                             Target / "pictures" / pictureName(0x0B000001, "klc")));
    EXPECT_EQ(std::distance(fs::directory_iterator(Target / "pictures"), fs::directory_iterator()), 1);
    EXPECT_TRUE(cmpIdentical(Home / "w" / "one.wav", Target / "waves" / "one.wav"));
    EXPECT_EQ(std::distance(fs::directory_iterator(Target / "waves"), fs::directory_iterator()), 1);
    EXPECT_TRUE(View.Messages.empty()) << View.Messages.front();
}

TEST_F(ProjectExports, AFileThatCannotBeWrittenIsReportedAndTheOthersStillGo) {
    wave(Home / "w" / "blocked.wav", 1);
    wave(Home / "w" / "free.wav", 2);
    sample(0, Home / "w" / "blocked.wav", 0);
    sample(1, Home / "w" / "free.wav", 0);
    // A folder under the wave's name makes that one copy fail.
    fs::create_directories(Target / "blocked.wav"); // a folder holds the name
    exports().WaveExportItemClick();
    ASSERT_EQ(View.Messages.size(), 1u);
    EXPECT_NE(View.Messages[0].find("blocked.wav"), std::string::npos) << View.Messages[0];
    EXPECT_TRUE(fs::is_directory(Target / "blocked.wav"));
    EXPECT_TRUE(cmpIdentical(Home / "w" / "free.wav", Target / "free.wav"));
    // Only the blocking folder and free.wav: the failed copy left nothing of its own.
    EXPECT_EQ(std::distance(fs::directory_iterator(Target), fs::directory_iterator()), 2)
        << "the failed copy left a file behind";
}

// The target is the very folder the source files lie in, and their contents must come out
// unchanged.
TEST_F(ProjectExports, ExportingIntoTheFoldersTheFilesLieInLeavesThemWhole) {
    slide(0, 1, 0x0C000001, "the picture itself");
    wave(Home / "w" / "here.wav", 5);
    const std::string Wave = contents(Home / "w" / "here.wav");
    sample(0, Home / "w" / "here.wav", 0);
    Host.Folder = Pictures;
    exports().BitmapsExportItemClick();
    Host.Folder = Home / "w";
    exports().WaveExportItemClick();
    EXPECT_EQ(contents(Pictures / pictureName(0x0C000001, "klc")), "the picture itself");
    EXPECT_EQ(contents(Home / "w" / "here.wav"), Wave);
    EXPECT_TRUE(View.Messages.empty()) << View.Messages.front();
}

TEST_F(ProjectExports, DeletingThePicturesTouchesOnlyTheSlidesPictureFilesAndOnlyOnYes) {
    slide(0, 0, 0x0D000001, "a");
    slide(15, 250, 0x0D000002, "b");
    slide(show::LightTableTray, 0, 0x0D000003, "c");
    // Besides the slides' pictures, the folder holds a preview, a picture of no slide and an
    // unrelated file; all three must survive.
    write(Pictures / pictureName(0x0D000001, "klb"), previewOf(0)); // a preview stays
    write(Pictures / pictureName(0x0DDDDDDD, "klc"), "no slide of this show");
    write(Pictures / "notes.txt", "other");
    const auto Before = snapshot(Pictures);
    const int32_t Clears = View.DiaCacheClears;
    const int32_t Repaints = Arranger.SlideRepaints;

    // Both No and Cancel leave every file as it was and do not clear the cache.
    for (const TAnswer Answer : {TAnswer::No, TAnswer::Cancel}) {
        View.Answers = {Answer};
        exports().BitmapDeleteItemClick();
        EXPECT_EQ(snapshot(Pictures), Before);
    }
    EXPECT_EQ(View.DiaCacheClears, Clears);

    // On Yes, exactly the three slides' klc files go, the light-table one included.
    View.Answers = {TAnswer::Yes};
    exports().BitmapDeleteItemClick();
    EXPECT_EQ(View.Questions.back(), show::LLStr(DeleteBitmapsWarning));
    auto Expected = Before;
    for (const uint32_t ID : {0x0D000001u, 0x0D000002u, 0x0D000003u})
        Expected.erase(Pictures / pictureName(ID, "klc"));
    EXPECT_EQ(snapshot(Pictures), Expected);
    EXPECT_EQ(View.DiaCacheClears, Clears + 1);
    // The changed IDs are reported in one call, and the cache is cleared and the slides repainted
    // once for the whole run.
    EXPECT_EQ(Host.Changed, (std::vector<uint32_t>{0x0D000001, 0x0D000002, 0x0D000003}));
    EXPECT_EQ(Arranger.SlideRepaints, Repaints + 1);
    // The delete progress puts ":  " between text and path, unlike the export progress.
    EXPECT_EQ(Host.Progress.front(),
              show::LLStr(DeleteText) + ":  " + (Pictures / pictureName(0x0D000001, "klc")).string());
    EXPECT_EQ(Arranger.Status[StatusHover], "");
    EXPECT_FALSE(View.Busy);
}

TEST_F(ProjectExports, TheConversionWritesPicturesOnlyForTheSlidesPreviewsAndKeepsOnesItCannotRead) {
    slide(0, 0, 0x0E000001, "");              // a preview, no picture yet
    slide(1, 2, 0x0E000002, "old picture");   // a preview and a picture
    slide(show::LightTableTray, 9, 0x0E000003, "kept picture"); // a preview cut short
    slide(3, 3, 0x0E000004, "no preview");
    write(Pictures / pictureName(0x0E000001, "klb"), previewOf(0x01F07C1F));
    write(Pictures / pictureName(0x0E000002, "klb"), previewOf(0x00000001));
    // Only 1000 of the 98304 bytes, so this preview cannot be read, and its existing picture is
    // kept.
    write(Pictures / pictureName(0x0E000003, "klb"), previewOf(0).substr(0, 1000));
    write(Pictures / pictureName(0x0EEEEEEE, "klb"), previewOf(0)); // no slide of this show
    write(Pictures / "readme.txt", "other");
    const auto Before = snapshot(Pictures);
    const int32_t Clears = View.DiaCacheClears;
    const int32_t Repaints = Arranger.SlideRepaints;
    // Cleared first, so the test can see that the conversion marks the project as modified.
    Model->ProjectModified = false;

    exports().KlbToKlcFilesClick();

    auto Expected = Before;
    // Each converted picture must match, pixel for pixel, the same preview read directly with
    // LoadFrom192X128File.
    for (const auto& [ID, Word] : {std::pair{0x0E000001u, 0x01F07C1Fu}, std::pair{0x0E000002u, 0x00000001u}}) {
        show::TAVPicture Picture;
        ASSERT_TRUE(Picture.LoadFromFile(Pictures / pictureName(ID, "klc")));
        show::TAVPicture Wanted;
        ASSERT_TRUE(Wanted.LoadFrom192X128File(Pictures / pictureName(ID, "klb")));
        EXPECT_TRUE(std::equal(Picture.Pixels().begin(), Picture.Pixels().end(), Wanted.Pixels().begin()));
        EXPECT_EQ(Picture.Pixels()[2], Word == 1 ? 8 : 248);
        Expected[Pictures / pictureName(ID, "klc")] = contents(Pictures / pictureName(ID, "klc"));
    }
    // Apart from the two written pictures, the folder is the same as before, previews and foreign
    // files included.
    EXPECT_EQ(snapshot(Pictures), Expected) << "a file other than the two pictures changed";
    ASSERT_EQ(View.Messages.size(), 1u);
    EXPECT_NE(View.Messages[0].find(pictureName(0x0E000003, "klb")), std::string::npos) << View.Messages[0];
    // Only the two converted IDs are recorded as new pictures; the unreadable one is not.
    EXPECT_EQ(show::NewPictureIDs, (std::vector<uint32_t>{0x0E000001, 0x0E000002}));
    EXPECT_EQ(Host.Changed, (std::vector<uint32_t>{0x0E000001, 0x0E000002}));
    EXPECT_TRUE(Model->ProjectModified);
    EXPECT_EQ(View.DiaCacheClears, Clears + 1);
    EXPECT_EQ(Arranger.SlideRepaints, Repaints + 1);
    // The progress names the preview being read, not the picture being written.
    EXPECT_EQ(Host.Progress.front(),
              show::LLStr(ExportWritingText) + "  " + (Pictures / pictureName(0x0E000001, "klb")).string());
    EXPECT_EQ(Arranger.Status[StatusHover], "");
    EXPECT_FALSE(View.Busy);
}

TEST_F(ProjectExports, NoAtTheSaveQuestionAfterAConversionShowsTheSavedPicturesAgain) {
    slide(0, 0, 0x0F000001, "saved picture");
    slide(0, 1, 0x0F000002, "");
    ASSERT_TRUE(Model->SaveProject(Project));
    write(Pictures / pictureName(0x0F000001, "klb"), previewOf(0x00000001));
    write(Pictures / pictureName(0x0F000002, "klb"), previewOf(0x00000001));
    // Both previews are converted, so the saved picture of the first slide is replaced and the
    // second slide gets a new one.
    EXPECT_EQ(exports().ConvertPreviews(), 2);
    ASSERT_NE(contents(Pictures / pictureName(0x0F000001, "klc")), "saved picture");

    // Answering No to the save question puts the saved picture back, removes the picture that did
    // not exist at the save, and leaves the previews alone.
    View.Answers = {TAnswer::No};
    EXPECT_TRUE(Model->AskSaveProject());
    EXPECT_EQ(contents(Pictures / pictureName(0x0F000001, "klc")), "saved picture");
    EXPECT_FALSE(fs::exists(Pictures / pictureName(0x0F000002, "klc")));
    EXPECT_TRUE(fs::exists(Pictures / pictureName(0x0F000001, "klb")));
    EXPECT_TRUE(fs::exists(Pictures / pictureName(0x0F000002, "klb")));

    // Converted and saved: the pictures stay.
    EXPECT_EQ(exports().ConvertPreviews(), 2);
    ASSERT_TRUE(Model->SaveProject(Project));
    // Saving empties the list of new pictures, so a later No has nothing to undo.
    EXPECT_TRUE(show::NewPictureIDs.empty());
    // Marks the project as modified again, so AskSaveProject asks its question once more.
    Model->SetProjectModified();
    View.Answers = {TAnswer::No};
    EXPECT_TRUE(Model->AskSaveProject());
    EXPECT_TRUE(fs::exists(Pictures / pictureName(0x0F000001, "klc")));
    EXPECT_TRUE(fs::exists(Pictures / pictureName(0x0F000002, "klc")));
}

} // namespace
} // namespace mainwin::testing
