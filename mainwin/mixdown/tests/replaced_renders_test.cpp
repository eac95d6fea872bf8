// A render written over a file that exists: the file stays as it was until
// the whole render takes its place. A kill at any moment, a full volume,
// a stop and a cancel in the AVI options dialog leave the old file byte for
// byte and nothing half-written beside it; a failure names the file and a
// full volume. A file size limit stands for the full volume.
#include "mainwin/mixdown/tests/mixdown_fixture.h"

#include "engine/tests/avi_fixtures.h"
#include "platform/testing/file_contents.h"
#include "platform/testing/file_size_limit.h"
#include "platform/testing/part_files.h"
#include "platform/testing/wait_cap.h"
#include "platform/testing/x_session.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <thread>

namespace {

using namespace mixdowntest;
using platform::testsupport::PartFilesOf;
using platform::testsupport::readFile;

uintmax_t sizeOrZero(const fs::path& File) {
    std::error_code ec;
    const uintmax_t size = fs::file_size(File, ec);
    return ec ? 0 : size;
}

class RendersReplaceWhole : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        m_saved = engine::SetAVISaveOptionsHandler([this](engine::TAVISaveOptionsRequest&) { return !CancelOptions; });
    }
    void TearDown() override {
        engine::SetAVISaveOptionsHandler(m_saved);
        RenderTest::TearDown();
    }
    /// An old file at Name: a second of sox's noise as a wave.
    std::string oldFile(const fs::path& Name) {
        wavetest::writeWave(Name, 16, 2, 44100, wavetest::randomBytes(4 * 44100, 7));
        return readFile(Name);
    }
    /// Renders a minute of show into File by Command with room for Limit
    /// bytes only: the one error shown names File and the full volume.
    void renderWithoutRoom(const fs::path& File, rlim_t Limit, void (mixdown::TMixdowns::*Command)()) {
        host->ShowEndMs = 60000;
        host->SaveAnswers.push_back(File);
        {
            const platform::testsupport::TFileSizeLimit full(Limit);
            (host->Mixdowns.get()->*Command)();
            host->WaitForRenders();
        }
        ASSERT_EQ(host->Errors.size(), 1u);
        EXPECT_NE(host->Errors[0].find(File.string()), std::string::npos) << host->Errors[0];
        EXPECT_NE(host->Errors[0].find("volume is full"), std::string::npos) << host->Errors[0];
    }
    bool CancelOptions = false;

private:
    engine::TAVISaveOptionsHandler m_saved;
};

TEST_F(RendersReplaceWhole, AKillAtManyMomentsLeavesTheOldFileOrTheWholeNewOne) {
    const fs::path mix = dir() / "mix.wav";
    std::string before = oldFile(mix);
    constexpr int32_t ShowMs = 120000; // about 21 MB of mixdown
    const int64_t wholeFrames = int64_t{ShowMs} * 441 / 10;
    const fs::path log = dir() / "child.log";
    int midway = 0; // kills that came while the render was writing
    for (int kill = 0; kill < 10; ++kill) {
        platform::testsupport::StartedProgram child({MIXDOWN_KILL_CHILD, mix.string(), std::to_string(ShowMs)}, {},
                                                    log);
        ASSERT_TRUE(child.started());
        // Killed once its render has written about a tenth more than the
        // last one was let write (or as it ends, on a fast machine).
        const uintmax_t reached = uintmax_t(kill) * 2'000'000 + 1;
        platform::testsupport::untilDone(
            [&] {
                for (const fs::path& part : PartFilesOf(mix))
                    if (sizeOrZero(part) >= reached)
                        return true;
                return readFile(mix) != before;
            },
            [] { std::this_thread::sleep_for(std::chrono::microseconds(200)); });
        std::vector<fs::path> parts = PartFilesOf(mix);
        child.signal(SIGKILL);
        ASSERT_TRUE(child.wait(platform::testsupport::WaitCapMs).has_value());
        midway += !parts.empty() && sizeOrZero(parts.front()) > 0;
        const std::string after = readFile(mix);
        if (after != before) {
            EXPECT_EQ(soxiFrames(mix), wholeFrames) << "kill " << kill << " left a file that is neither";
            before = after;
        }
        EXPECT_LE(PartFilesOf(mix).size(), 1u) << "a part file outlived the next render";
    }
    EXPECT_GT(midway, 0) << "no kill came in the middle of a render";
    // A render let alone ends whole, and clears what the kills left.
    platform::testsupport::StartedProgram child({MIXDOWN_KILL_CHILD, mix.string(), "1000"}, {}, log);
    EXPECT_EQ(child.wait(platform::testsupport::WaitCapMs), 0) << readFile(log);
    EXPECT_EQ(soxiFrames(mix), 6000 * 441 / 10);
    EXPECT_TRUE(PartFilesOf(mix).empty());
}

TEST_F(RendersReplaceWhole, AFullVolumeLeavesTheOldWaveAndNamesTheFileAndTheFullVolume) {
    const fs::path mix = dir() / "mix.wav";
    const std::string before = oldFile(mix);
    renderWithoutRoom(mix, 3'000'000, &mixdown::TMixdowns::MergeAllClick);
    if (HasFatalFailure())
        return;
    EXPECT_EQ(host->Done, std::vector<bool>{false});
    EXPECT_TRUE(readFile(mix) == before) << "the old mixdown was changed";
    EXPECT_TRUE(PartFilesOf(mix).empty());
}

TEST_F(RendersReplaceWhole, AStoppedSectionLeavesItsOldFileAndTheWholeSectionsTakeTheirNames) {
    const fs::path first = dir() / "show01.WAV";
    const fs::path second = dir() / "show02.WAV";
    oldFile(first);
    const std::string secondBefore = oldFile(second);
    host->ShowEndMs = 600000;
    host->HoldSections = true;
    engine::TMMMarker a, b;
    a.ID = 1, a.Offset = 0, a.Flags = mixdown::SectionStartFlag;
    b.ID = 2, b.Offset = 400, b.Flags = mixdown::SectionStartFlag;
    host->Markers.AddMarker(a);
    host->Markers.AddMarker(b);
    host->SaveAnswers.push_back(dir() / "show.wav");
    host->Mixdowns->MergeMarkersItemClick();
    platform::testsupport::untilDone([&] { return bool(host->HeldSection); }, [] {
        platform::waitForPostedTasks(20);
        platform::processPostedTasks();
    });
    ASSERT_TRUE(host->HeldSection);
    EXPECT_EQ(soxiFrames(first), 400 * 441 / 10) << "the whole first section took its name";
    host->HoldSections = false;
    host->HeldSection();
    platform::testsupport::untilDone(
        [&] {
            const std::vector<fs::path> parts = PartFilesOf(second);
            return !host->Rendering() || (!parts.empty() && sizeOrZero(parts[0]) > 0);
        },
                                     [] {
                                         platform::waitForPostedTasks(5);
                                         platform::processPostedTasks();
                                     });
    host->BtnStopClick(); // in the middle of the second section
    host->WaitForRenders();
    EXPECT_TRUE(readFile(second) == secondBefore) << "the stopped section replaced its file";
    EXPECT_TRUE(PartFilesOf(first).empty());
    EXPECT_TRUE(PartFilesOf(second).empty());
}

TEST_F(RendersReplaceWhole, ACancelInTheAviOptionsLeavesTheOldAviByteForByte) {
    const fs::path avi = dir() / "old.avi";
    platform::testsupport::writeFile(avi, std::string(100000, 'A'));
    host->ShowEndMs = 1000;
    CancelOptions = true;
    host->SaveAnswers.push_back(avi);
    host->Mixdowns->MergetoAVIClick();
    host->WaitForRenders();
    EXPECT_TRUE(readFile(avi) == std::string(100000, 'A'));
    EXPECT_TRUE(PartFilesOf(avi).empty());
    EXPECT_TRUE(host->Errors.empty());
}

TEST_F(RendersReplaceWhole, AFullVolumeDuringTheAviExportLeavesTheOldAviAndNamesTheFile) {
    const fs::path avi = dir() / "old.avi";
    platform::testsupport::writeFile(avi, std::string(100000, 'A'));
    renderWithoutRoom(avi, 2'000'000, &mixdown::TMixdowns::MergetoAVIClick);
    if (HasFatalFailure())
        return;
    EXPECT_TRUE(readFile(avi) == std::string(100000, 'A'));
    EXPECT_TRUE(PartFilesOf(avi).empty());

    // The same export with room replaces it by the whole new file.
    host->Errors.clear();
    host->ShowEndMs = 1000;
    host->SaveAnswers.push_back(avi);
    host->Mixdowns->MergetoAVIClick();
    host->WaitForRenders();
    EXPECT_TRUE(host->Errors.empty());
    EXPECT_EQ(avitest::decodeErrors(avi), "");
}

} // namespace
