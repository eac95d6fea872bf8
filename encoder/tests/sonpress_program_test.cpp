// The encoder tool as a show producer meets it: the program started with the
// show program's command line, and the window's start-up forms.
#include "encoder/ui/sonpress_main_form.h"

#include "encoder/kodra_binding.h"
#include "encoder/tests/mpeg_fixtures.h"

#include "platform/testing/wait_cap.h"
#include "platform/testing/x_session.h"
#include "platform/user_message.h"

#include <QApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <fstream>
#include <iterator>
#include <optional>
#include <gtest/gtest.h>

namespace encoder {
namespace {

namespace fs = std::filesystem;

class SonpressProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = mpegtest::scratchDir();
        dest = dir / "card";
        fs::create_directory(dest);
        SetCodecLibraryFile(KODRA_LIBRARY_FILE);
    }
    void TearDown() override { SetCodecLibraryFile({}); }

    fs::path wav(const std::string& name) {
        const fs::path file = dir / name;
        mpegtest::writeWav(file, 44100, 44100, 2);
        return file;
    }
    std::unique_ptr<TMainForm> form() {
        auto f = std::make_unique<TMainForm>(dir / "sonpress.ini", LanguageFile());
        f->show();
        return f;
    }
    // Runs the event loop for about Ms milliseconds.
    static void spin(int Ms) {
        QEventLoop loop;
        QTimer::singleShot(Ms, &loop, &QEventLoop::quit);
        loop.exec();
    }
    static void waitUntil(const std::function<bool()>& done) {
        for (int i = 0; i < 6000 && !done(); ++i)
            spin(10);
    }

    fs::path dir, dest;
};

TEST_F(SonpressProgramTest, ThreeArgumentFormEncodesIndexesAndExits) {
    const fs::path in = wav("temp.wav");
    const mpegtest::ProgramResult r =
        mpegtest::runProgram({SONPRESS_PROGRAM, in.string(), dest.string(), "X"});
    EXPECT_EQ(r.exitCode, 0);
    const fs::path mp3 = dest / "temp.mp3";
    ASSERT_TRUE(fs::exists(mp3));
    const fs::path decoded = dir / "decoded.wav";
    EXPECT_EQ(mpegtest::runProgram({"mpg123", "-q", "-w", decoded.string(), mp3.string()}).exitCode,
              0);
    EXPECT_GT(fs::file_size(decoded), 44100u * 4u);
    const mpegtest::Mfi mfi = mpegtest::readMfi(dest / "temp.mfi");
    EXPECT_TRUE(mfi.complete);
    EXPECT_EQ(std::size_t(mfi.frames), mpegtest::ffprobeFramePositions(mp3).size());
}

TEST_F(SonpressProgramTest, LowerCaseXOpensTheWindowWithoutStarting) {
    auto f = form();
    f->ApplyCommandLine({wav("temp.wav").string(), dest.string(), "x"});
    EXPECT_FALSE(f->Batch().Running());
    EXPECT_TRUE(f->WorkList().empty());
    EXPECT_TRUE(f->isVisible());
    f->close();
    EXPECT_FALSE(fs::exists(dest / "temp.mp3"));
}

TEST_F(SonpressProgramTest, ListFileFormMergesSortsRunsAndCloses) {
    const fs::path a = wav("a.wav");
    const fs::path b = wav("b.wav");
    const fs::path list = dir / "list.txt";
    std::ofstream(list) << b.string() << "\r\n" << a.string() << "\r\n" << a.string() << "\r\n";
    auto f = form();
    f->ApplyCommandLine({list.string(), dest.string()});
    EXPECT_EQ(f->WorkList(), (std::vector<std::string>{a.string(), b.string()}));
    EXPECT_EQ(f->Destination(), dest.string() + "/");
    ASSERT_TRUE(f->Batch().Running());
    EXPECT_FALSE(f->StartButton()->isEnabled());
    EXPECT_TRUE(f->CancelButton()->isEnabled());
    waitUntil([&] { return !f->isVisible(); });
    EXPECT_FALSE(f->isVisible()) << "the batch from the command line closes the window";
    for (const char* name : {"a.mp3", "a.mfi", "b.mp3", "b.mfi"})
        EXPECT_TRUE(fs::exists(dest / name)) << name;
    EXPECT_EQ(f->ExitStatus(), 0);
}

// The show program and scripts start the tool with a command line and see
// only how it ends: a batch that showed an error and was cancelled ends with
// status 1, not as a finished one.
TEST_F(SonpressProgramTest, ACommandLineBatchThatFailedEndsWithStatusOne) {
    std::vector<std::string> shown;
    const platform::UserMessageHandler previous =
        platform::setUserMessageHandler([&](std::string_view Text) { shown.emplace_back(Text); });
    auto f = form();
    f->ApplyCommandLine({(dir / "gone.wav").string(), dest.string(), "X"});
    waitUntil([&] { return !shown.empty(); });
    ASSERT_FALSE(shown.empty()) << "the missing file is named in a box";
    EXPECT_TRUE(f->isVisible()) << "the batch waits for Cancel after an error";
    f->BtnCancelClick();
    waitUntil([&] { return !f->isVisible(); });
    platform::setUserMessageHandler(previous);
    EXPECT_FALSE(f->isVisible());
    EXPECT_EQ(f->ExitStatus(), 1);
}

// Show.wav and show.wav are two files on this system: the list form of the
// command line encodes both, each into its own MP3 file and index.
TEST_F(SonpressProgramTest, TwoNamesDifferingInCaseAreBothEncoded) {
    const fs::path upper = wav("Show.wav");
    const fs::path lower = wav("show.wav");
    const fs::path list = dir / "list.txt";
    std::ofstream(list) << upper.string() << "\n" << lower.string() << "\n";
    const mpegtest::ProgramResult r = mpegtest::runProgram({SONPRESS_PROGRAM, list.string(), dest.string()});
    EXPECT_EQ(r.exitCode, 0);
    for (const char* name : {"Show.mp3", "Show.mfi", "show.mp3", "show.mfi"})
        EXPECT_TRUE(fs::exists(dest / name)) << name;
}

// Started without a display (as over a remote shell), the tool says so and
// ends with status 1 as the show program does, rather than end in Qt's
// abort with a core; it writes nothing.
TEST_F(SonpressProgramTest, WithoutADisplayItSaysSoAndEndsWithStatusOne) {
    const fs::path in = wav("temp.wav");
    const fs::path log = dir / "nodisplay.log";
    platform::testsupport::StartedProgram program({SONPRESS_PROGRAM, in.string(), dest.string(), "X"},
                                                  {{"QT_QPA_PLATFORM", ""},
                                                   {"DISPLAY", ""},
                                                   {"WAYLAND_DISPLAY", ""},
                                                   {"XDG_SESSION_TYPE", ""}},
                                                  log);
    ASSERT_TRUE(program.started());
    EXPECT_EQ(program.wait(platform::testsupport::WaitCapMs), std::optional<int>(1));
    std::ifstream said(log);
    const std::string text{std::istreambuf_iterator<char>(said), std::istreambuf_iterator<char>()};
    EXPECT_NE(text.find("sonpress: there is no display"), std::string::npos) << text;
    EXPECT_FALSE(fs::exists(dest / "temp.mp3"));
}

TEST_F(SonpressProgramTest, EmptyListFromTheCommandLineLeavesTheWindowOpen) {
    const fs::path list = dir / "empty.txt";
    std::ofstream(list) << "";
    auto f = form();
    f->ApplyCommandLine({list.string(), dest.string()});
    EXPECT_FALSE(f->Batch().Running());
    spin(100);
    EXPECT_TRUE(f->isVisible());
    f->close();
}

TEST_F(SonpressProgramTest, RemoveSelectsTheItemNowAtTheSameIndexClampedToTheLast) {
    auto f = form();
    f->AddToWorkList({"/s/a.wav", "/s/b.wav", "/s/c.wav"});
    f->SelectItem(1);
    f->BtnDelClick();
    EXPECT_EQ(f->WorkList(), (std::vector<std::string>{"/s/a.wav", "/s/c.wav"}));
    f->BtnDelClick(); // removes c; a is now selected
    EXPECT_EQ(f->WorkList(), (std::vector<std::string>{"/s/a.wav"}));
    f->SetDestination(dest.string());
    EXPECT_TRUE(f->StartButton()->isEnabled());
    f->BtnDelClick();
    EXPECT_TRUE(f->WorkList().empty());
    EXPECT_FALSE(f->StartButton()->isEnabled()) << "Start needs an item";
    f->close();
}

// Clearing the selection after a batch leaves the list's current row; Remove
// must not take that for a selected item.
TEST_F(SonpressProgramTest, RemoveWithNothingSelectedRemovesNothing) {
    auto f = form();
    f->AddToWorkList({"/s/a.wav", "/s/b.wav", "/s/c.wav"});
    f->SelectItem(2); // the batch selects each item it processes
    f->SelectItem(-1); // and none when it ends
    f->BtnDelClick();
    EXPECT_EQ(f->WorkList(), (std::vector<std::string>{"/s/a.wav", "/s/b.wav", "/s/c.wav"}));
    f->close();
}

// File names and the messages built around them are UTF-8 from end to end;
// only the language file's texts are converted.
TEST_F(SonpressProgramTest, StatusPanelAndErrorBoxShowFileNamesAsTheyAre) {
    auto f = form();
    const std::string status = "Indexing Sch\u00f6ne.mp3";
    f->SetStatus(1, status);
    EXPECT_EQ(f->StatusText(1), QString::fromUtf8(status));

    std::vector<std::string> shown;
    const platform::UserMessageHandler previous =
        platform::setUserMessageHandler([&](std::string_view Text) { shown.emplace_back(Text); });
    // A box the form opened itself would wait for the user: answer it.
    QTimer::singleShot(0, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            shown.push_back(box->text().toStdString());
            box->done(0);
        }
    });
    const std::string error = "Datei /karte/Sch\u00f6ne.mp3 konnte nicht ge\u00f6ffnet werden";
    f->ShowError(error);
    platform::setUserMessageHandler(previous);
    EXPECT_EQ(shown, std::vector<std::string>{error});
    f->close();
}

TEST_F(SonpressProgramTest, OptionsPersistAcrossStarts) {
    {
        auto f = form();
        f->Settings().numChannels = 1;
        f->Settings().MakeMFI = false;
        f->SetDestination(dest.string());
        f->close();
    }
    auto f = form();
    EXPECT_EQ(f->Settings().numChannels, 1);
    EXPECT_FALSE(f->Settings().MakeMFI);
    EXPECT_EQ(f->Destination(), dest.string() + "/");
    f->close();
}

} // namespace
} // namespace encoder
