// A wave of the other project rate inserted into a show: sox makes it, the
// arranger converts it into the file the user names (never over the file
// it reads, however that file is spelled) and soxi and sox's own rate
// conversion check the result.
#include "arranger/tests/editing_fixture.h"
#include "platform/testing/run_program.h"

#include <cmath>
#include <cstring>

namespace {

using namespace arranger;
using platform::testsupport::runProgram;
namespace fs = std::filesystem;

int64_t soxi(const fs::path& File, const char* Option) {
    const auto r = runProgram({"soxi", Option, File.string()});
    return r.exitCode == 0 ? std::stoll(r.out) : -1;
}

/// The file's samples as 16-bit stereo, read by sox.
std::vector<int16_t> samplesOf(const fs::path& File) {
    const auto r = runProgram({"sox", File.string(), "-t", "raw", "-e", "signed-integer", "-b",
                               "16", "-c", "2", "-"});
    std::vector<int16_t> samples(r.out.size() / 2);
    std::memcpy(samples.data(), r.out.data(), samples.size() * 2);
    return samples;
}

/// The RMS of the difference of two stereo signals over Frames frames from
/// frame From of A, against B shifted by the whole-frame lag that matches
/// them best, relative to A's RMS there.
double relativeDifference(const std::vector<int16_t>& A, const std::vector<int16_t>& B,
                          std::size_t From, std::size_t Frames) {
    const auto energy = [&](long lag) {
        double sum = 0;
        for (std::size_t f = From; f < From + Frames; ++f)
            for (std::size_t c = 0; c < 2; ++c) {
                const long j = long(f) + lag;
                const double b = j >= 0 && std::size_t(j) * 2 + c < B.size() ? B[std::size_t(j) * 2 + c] : 0;
                const double d = A[f * 2 + c] - b;
                sum += d * d;
            }
        return sum;
    };
    double best = energy(0);
    for (long lag = -600; lag <= 600; ++lag)
        best = std::min(best, energy(lag));
    double signal = 0;
    for (std::size_t i = From * 2; i < (From + Frames) * 2; ++i)
        signal += double(A[i]) * A[i];
    return std::sqrt(best / signal);
}

class WaveInsert : public arrangertest::EditingTest {
protected:
    void SetUp() override {
        EditingTest::SetUp();
        dir = wavetest::scratchDir("wave-insert");
        fs::create_directories(dir / "sub");
        host.answers = {TAnswer::Yes}; // convert
    }
    fs::path dir;
};

TEST_F(WaveInsert, A48000HzWaveIsConvertedTo44100HzIntoTheNameChosenNeverOverItself) {
    const fs::path source = dir / "source.wav";
    const fs::path link = dir / "link.wav";
    const fs::path converted = dir / "converted.wav";
    fs::remove(converted);
    fs::remove(link);
    ASSERT_EQ(runProgram({"sox", "-n", "-r", "48000", "-b", "16", "-c", "2", source.string(),
                          "synth", "1.5", "sine", "1000", "sine", "2500", "gain", "-3"})
                  .exitCode,
              0);
    fs::create_symlink(source, link);
    const int64_t frames = soxi(source, "-s");
    ASSERT_EQ(frames, 72000);

    // The source under another spelling and through a link, then a new name.
    main.saveAnswers = {(dir / "sub" / ".." / "source.wav").string(), link.string(),
                        converted.string()};
    editing->DragDrop().InsertWaveFile(source.string());
    ASSERT_EQ(host.questions.size(), 1u);
    EXPECT_EQ(host.questions[0], show::LLStr(138) + "\n" + show::LLStr(139));
    EXPECT_EQ(main.saveAsked.size(), 3u) << "asked again for each name of the source";
    EXPECT_EQ(host.messages, (std::vector<std::string>{show::LLStr(140), show::LLStr(140)}));
    EXPECT_EQ(host.calls, std::vector<std::string>{"waveDrag"});
    EXPECT_EQ(fs::path(model->DragSample.FileName()), fs::absolute(converted));
    EXPECT_EQ(model->DragSample.Title, "CONVERTED.WAV");
    EXPECT_EQ(soxi(source, "-r"), 48000) << "the source is untouched";

    EXPECT_EQ(soxi(converted, "-r"), 44100);
    EXPECT_EQ(soxi(converted, "-c"), 2);
    // The converter's length: a block of 160 frames in gives 147 out, with
    // one block of its filter's start and one of its tail.
    EXPECT_NEAR(double(soxi(converted, "-s")), double((frames / 160 + 2) * 147), 1.0);

    const fs::path reference = dir / "reference.wav";
    ASSERT_EQ(runProgram({"sox", source.string(), reference.string(), "rate", "44100"}).exitCode, 0);
    const std::vector<int16_t> ours = samplesOf(converted);
    const std::vector<int16_t> theirs = samplesOf(reference);
    ASSERT_GT(ours.size(), 2u * 60000);
    // Matched to the whole frame only: the two filters' delays differ by a
    // fraction of a frame, which alone leaves about 2 % at 2500 Hz.
    EXPECT_LT(relativeDifference(ours, theirs, 20000, 4000), 0.05);
}

TEST_F(WaveInsert, NoOrACancelledNameInsertsNothingAndAFailedConversionSaysSo) {
    const fs::path source = dir / "other.wav";
    ASSERT_EQ(runProgram({"sox", "-n", "-r", "48000", "-b", "16", "-c", "2", source.string(),
                          "synth", "0.2", "sine", "440"})
                  .exitCode,
              0);
    editing->DragDrop().InsertWaveFile(source.string()); // the save dialog is cancelled
    EXPECT_TRUE(host.calls.empty());
    EXPECT_TRUE(model->DragSample.FileName().empty());

    host.answers = {TAnswer::No};
    editing->DragDrop().InsertWaveFile(source.string());
    EXPECT_EQ(main.saveAsked.size(), 1u) << "No asks for no name";
    host.answers = {TAnswer::Yes};
    main.saveAnswers = {(dir / "no-such-folder" / "x.wav").string()};
    editing->DragDrop().InsertWaveFile(source.string());
    EXPECT_EQ(host.messages, std::vector<std::string>{show::LLStr(141)});
    EXPECT_TRUE(host.calls.empty());
    EXPECT_TRUE(model->DragSample.FileName().empty());
}

// Other tools write 16-bit stereo in an extensible record: a wave of the
// show's rate is placed as it is, one of the other rate converted.
TEST_F(WaveInsert, SixteenBitStereoInAnExtensibleRecordIsPlacedOrConverted) {
    wavetest::Bytes tone;
    for (int i = 0; i < 48000; ++i)
        for (int c = 0; c < 2; ++c)
            wavetest::put16(tone, uint16_t(int16_t(8000 * std::sin(i * 0.05))));
    const fs::path same = dir / "extensible44.wav";
    wavetest::writeExtensibleWave(same, 2, 44100, tone);
    editing->DragDrop().InsertWaveFile(same.string());
    EXPECT_TRUE(host.questions.empty());
    ASSERT_EQ(host.calls, std::vector<std::string>{"waveDrag"});
    editing->DragDrop().LaneDragDrop(3, {TDragSourceKind::AudioQuelle}, x(3, 10000), 0);
    ASSERT_EQ(model->AudioLane(3).GetCount(), 1);
    EXPECT_NEAR(model->AudioLane(3).GetSample(0)->GetEndTime() - model->AudioLane(3).GetSample(0)->Start(),
                48000 * 1000 / 44100, 1);

    const fs::path other = dir / "extensible48.wav";
    const fs::path converted = dir / "extensible converted.wav";
    fs::remove(converted);
    wavetest::writeExtensibleWave(other, 2, 48000, tone);
    main.saveAnswers = {converted.string()};
    editing->DragDrop().InsertWaveFile(other.string());
    EXPECT_TRUE(host.messages.empty()) << "the conversion failed";
    EXPECT_EQ(soxi(converted, "-r"), 44100);
    EXPECT_EQ(fs::path(model->DragSample.FileName()), fs::absolute(converted));
}

} // namespace
