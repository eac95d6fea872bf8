// The recorder over a wave the show plays: Yes to the question keeps the
// wave until a take replaces it, Close without a take leaves it byte for
// byte, and a take that replaces it is read anew by the sample that plays
// it (its length on the lane at once), as the main window reads it
// (arranger/replaced_wave.h).
#include "mainwin/tests/recorder_fixtures.h"

#include "mainwin/recorder_command.h"
#include "mainwin/testing/recorder_host_stub.h"

#include "arranger/audio_panel_model.h"
#include "arranger/replaced_wave.h"
#include "arranger/tests/mixer_fixtures.h"
#include "platform/testing/file_contents.h"
#include "platform/testing/part_files.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>

namespace {

using namespace recordertest;
using namespace mainwin;
using platform::testsupport::readFile;

struct TPlacedWave {
    std::array<std::unique_ptr<arranger::TAudioPanelModel>, 8> lanes;
    TPlacedWave() {
        for (auto& lane : lanes)
            lane = std::make_unique<arranger::TAudioPanelModel>();
    }
    /// What the main window does when the recorder reports a replaced wave.
    void replaced(const std::string& File) {
        arranger::ReadReplacedWave([this](int32_t N) -> arranger::TAudioPanelModel& { return *lanes[size_t(N)]; },
                                   File, {});
    }
};

TEST(RecorderReplaces, YesAndCloseWithoutATakeLeaveThePlacedWaveAsItWas) {
    const fs::path dir = wavetest::scratchDir("recorder-keeps");
    const fs::path rec = dir / "rec1.wav";
    soxMake(rec, {"synth", "11", "sine", "440"});
    const std::string before = readFile(rec);
    TPlacedWave show;
    mixtest::addSample(*show.lanes[0], rec, 0);

    FakeDialogs dialogs;
    dialogs.names = {rec.string()};
    dialogs.answers = {true}; // Yes: replace it
    mainwin::testing::TRecorderHostStub host;
    host.placedFile = rec.string();
    host.placedUse = "audio lane A (1 sample)";
    TRecordCommand command(host, dialogs);
    const std::optional<std::string> file = command.Begin();
    ASSERT_EQ(file, rec.string());
    ASSERT_EQ(dialogs.questions.size(), 1u);
    EXPECT_NE(dialogs.questions[0].find("audio lane A (1 sample)"), std::string::npos);
    EXPECT_TRUE(readFile(rec) == before) << "the answer changed the wave";

    RecorderBench bench("virtual");
    TRecorderModel& model = bench.open();
    model.OnFileReplaced = [&](const std::string& File) { show.replaced(File); };
    bench.target(rec);
    ASSERT_TRUE(model.InputRunning());
    EXPECT_TRUE(readFile(rec) == before) << "the input's start changed the wave";
    bench.run(500);
    model.BtnExitClick(false);
    model.FormClose();
    command.Finish(model.InsertFileName());
    EXPECT_TRUE(readFile(rec) == before) << "Close without a take changed the wave";
    EXPECT_EQ(platform::testsupport::PartFilesOf(rec).size(), 0u);
    EXPECT_EQ(show.lanes[0]->GetSample(0)->GetEndTime(), 11000);
}

TEST(RecorderReplaces, AShorterTakeOverAPlacedWaveShowsItsLengthOnTheLaneAtOnce) {
    const fs::path dir = wavetest::scratchDir("recorder-shorter");
    const fs::path rec = dir / "rec1.wav";
    soxMake(rec, {"synth", "11.099", "sine", "440"});
    soxMake(dir / "source.wav", {"synth", "10", "sine", "300"});
    TPlacedWave show;
    mixtest::addSample(*show.lanes[0], rec, 2000);
    ASSERT_EQ(show.lanes[0]->GetSample(0)->GetEndTime(), 2000 + 11099);

    RecorderBench bench("virtual:source=" + (dir / "source.wav").string());
    TRecorderModel& model = bench.open();
    model.OnFileReplaced = [&](const std::string& File) { show.replaced(File); };
    bench.target(rec);
    ASSERT_TRUE(model.InputRunning());
    model.BtnStartClick();
    bench.run(6000);
    model.BtnStopClick();
    const int64_t takeMs = model.DataSizeMs();
    ASSERT_GT(takeMs, 5000);
    // At the stop, with the recorder still open, the lane holds the take.
    const show::TSample& sample = *show.lanes[0]->GetSample(0);
    EXPECT_NEAR(sample.GetEndTime() - sample.Start(), takeMs, 1);
    EXPECT_EQ(sample.Start(), 2000);
    EXPECT_FALSE(sample.PlaysPastWaveEnd());
    EXPECT_EQ(soxi(rec).samples, int64_t(model.Switch().WrittenBytes() / 4));
    model.BtnExitClick(false);
    model.FormClose();
    EXPECT_EQ(platform::testsupport::PartFilesOf(rec).size(), 0u);
}

} // namespace
