// The AVI export's frames from the real picture mixer: a dissolve between
// two slides on the board, every frame of the file the mixer's picture at
// the frame's time (K x 1000 div fps).
#include "mainwin/mixdown/picture_mixer_frames.h"
#include "mainwin/mixdown/tests/mixdown_fixture.h"

#include "engine/tests/avi_fixtures.h"
#include "slides/picture_mixer.h"
#include "slides/tests/slide_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {
using namespace mixdowntest;

/// Slide 101 fades out and 102 in over the first six seconds, both on
/// screen 0.
class DissolveCollector : public slides::TSlideCollector {
public:
    void CollectVisibleSlides(slides::TVisibleSlideTable& Table, int32_t T, bool) override {
        Table.Clear();
        const int32_t in = std::clamp(T / 6, 0, 1000);
        slides::testing::AddEntry(Table, 101, 0, 1000 - in);
        slides::testing::AddEntry(Table, 102, 0, in);
    }
    void CollectSingleSlide(slides::TVisibleSlideTable& Table, const show::TDia*) override { Table.Clear(); }
};

using PictureFrames = RenderTest;

TEST_F(PictureFrames, EveryFrameIsThePictureMixersPictureAtItsTime) {
    slides::testing::TSlideEnvironment slidesAround;
    slidesAround.WritePicture(101, {200, 40, 0});
    slidesAround.WritePicture(102, {0, 90, 220});
    DissolveCollector dissolve;
    slides::SetSlideCollector(&dissolve);
    show::Settings.AviRate = 10;
    host->ShowEndMs = 1000; // the render ends at 6000: 60 frames
    const fs::path avi = dir() / "dissolve.avi";
    {
        mixdown::TPictureMixerFrames frames;
        host->FrameSourceOverride = &frames;
        host->SaveAnswers.push_back(avi);
        host->Mixdowns->MergetoAVIClick();
        host->WaitForRenders();
        host->FrameSourceOverride = nullptr;
    }
    EXPECT_EQ(slides::PictureMixer(), nullptr); // released with the export
    ASSERT_TRUE(host->Errors.empty()) << host->Errors.front();

    auto v = avitest::probe(avi, "v:0", "width,height,nb_read_frames", true);
    EXPECT_EQ(v["width"], "192");
    EXPECT_EQ(v["height"], "128");
    EXPECT_EQ(v["nb_read_frames"], "60");
    std::vector<uint8_t> expected;
    mixdown::TPictureMixerFrames mixer;
    for (int32_t k = 0; k < 60; ++k) {
        const engine::TPackedDIB dib = mixer.FrameAt(k * 1000 / 10);
        const std::vector<uint8_t> pixels = avitest::topDownPixels(dib.get());
        expected.insert(expected.end(), pixels.begin(), pixels.end());
    }
    const std::vector<uint8_t> decoded = avitest::decodePictures(avi);
    EXPECT_TRUE(decoded == expected);
    // The dissolve moves: the first and the last frame differ.
    ASSERT_EQ(decoded.size(), size_t(60 * 192 * 128 * 3));
    EXPECT_FALSE(std::equal(decoded.begin(), decoded.begin() + 192 * 128 * 3, decoded.end() - 192 * 128 * 3));
    slides::SetSlideCollector(nullptr);
}

} // namespace
