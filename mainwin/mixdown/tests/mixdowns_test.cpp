// The renders' rules: the show's end, the next marker, section files and
// their names, the section chain and the stop that ends it, and renders
// that stop short (a full disk, a start that fails) or never start.
#include "mainwin/mixdown/tests/mixdown_fixture.h"

#include "platform/testing/wait_cap.h"

#include <gtest/gtest.h>

#include <functional>

namespace {
using namespace mixdowntest;
using mixdown::RenderEndOf;
using mixdown::SectionFileName;

TEST(RenderEnd, IsTheLaterOfSamplesAndSlidesRaisedTo200Ms) {
    const struct {
        int32_t SampleEnd, ShowEnd;
        bool Home;
        int32_t End;
    } cases[] = {
        {0, 61000, false, 66000}, // the last slide cue ends at 61000
        {0, 61000, true, 71000},
        {70001, 61000, false, 70200},
        {65999, 61000, false, 66000},
        {0, 0, false, 5000},
        {0, -5200, false, 0}, // nothing to render
    };
    for (const auto& c : cases)
        EXPECT_EQ(RenderEndOf(c.SampleEnd, c.ShowEnd, c.Home), c.End) << c.SampleEnd << " " << c.ShowEnd;
}

TEST(SectionNames, DropOnlyTheFinalExtensionAndCountInTwoDigits) {
    const struct {
        const char* Chosen;
        int32_t Number;
        const char* Name;
    } cases[] = {
        {"/shows/a.wav.d/show.wav", 1, "/shows/a.wav.d/show01.WAV"},
        {"/shows/show", 2, "/shows/show02.WAV"},
        {"/shows/show.WAV", 12, "/shows/show12.WAV"},
        {"/shows/live.2003.wav", 3, "/shows/live.200303.WAV"},
        {"/shows/show.wav", 100, "/shows/show100.WAV"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SectionFileName(c.Chosen, c.Number), fs::path(c.Name)) << c.Chosen;
}

using Renders = RenderTest;

engine::TMMMarker marker(int32_t Offset, uint32_t Flags) {
    engine::TMMMarker m;
    m.ID = Offset * 32 + int32_t(Flags) + 1;
    m.Offset = Offset;
    m.Flags = Flags;
    return m;
}

/// Markers (offset, flags) on the show, then the section render into Name
/// (none: the dialog is cancelled).
void startSections(TRenderHostStandIn& Host, std::initializer_list<std::pair<int32_t, uint32_t>> Markers,
                   const std::optional<fs::path>& Name) {
    for (const auto& [offset, flags] : Markers)
        Host.Markers.AddMarker(marker(offset, flags));
    Host.SaveAnswers.push_back(Name);
    Host.Mixdowns->MergeMarkersItemClick();
}

TEST_F(Renders, NextMarkerIsTheFirstStrictlyLaterOneWithAFlagOfTheMask) {
    EXPECT_EQ(host->Mixdowns->FindNextMarker(-1, 1), -1); // no markers
    for (const auto& [offset, flags] : std::vector<std::pair<int32_t, uint32_t>>{
             {1000, 1}, {2000, 2}, {2000, 1}, {3000, 3}, {4000, 16}})
        host->Markers.AddMarker(marker(offset, flags));
    const struct {
        int32_t T;
        uint32_t Mask;
        int32_t Index;
    } cases[] = {{-1, 1, 0}, {999, 1, 0}, {1000, 1, 2}, {1000, 2, 1}, {2000, 1, 3},
                 {2000, 2, 3}, {3000, 3, -1}, {3000, 16, 4}, {4000, 31, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(host->Mixdowns->FindNextMarker(c.T, c.Mask), c.Index) << c.T << " " << c.Mask;
}

TEST_F(Renders, UnmutedSamplesAndSlidesSetTheShowsEnd) {
    host->ShowEndMs = 3000;
    EXPECT_EQ(host->Mixdowns->ShowRenderEnd(), 8000);
    show::TSample& late = mixtest::addSample(host->Lanes[2], mixtest::noiseWave(44100, 100, 1), 9050);
    EXPECT_EQ(host->Mixdowns->ShowRenderEnd(), 10200);
    late.SetMuted(true);
    EXPECT_EQ(host->Mixdowns->ShowRenderEnd(), 8000);
    show::Settings.HomeMode = 2;
    EXPECT_EQ(host->Mixdowns->ShowRenderEnd(), 13000);
}

TEST_F(Renders, TwoStartMarkersBeforeAnEndMarkerOpenOneSectionAndFilesCountFrom01) {
    // S1 at 1000, S2 at 3000, E at 5000, S3 at 7000; the show ends at
    // 9000 + 5000. S1 runs to S2; S2 opens nothing, so the next section is
    // S3's, up to the show's end.
    host->ShowEndMs = 9000;
    startSections(*host, {{1000, 1}, {3000, 1}, {5000, 2}, {7000, 1}}, dir() / "show.wav");
    host->WaitForRenders();

    EXPECT_EQ(host->DialogFilters.size(), 1u); // only the first section asks
    EXPECT_EQ(soxiFrames(dir() / "show01.WAV"), 2000 * 441 / 10);
    EXPECT_EQ(soxiFrames(dir() / "show02.WAV"), 7000 * 441 / 10);
    EXPECT_FALSE(fs::exists(dir() / "show03.WAV"));
    EXPECT_EQ(host->Starts, 2);
    EXPECT_EQ(host->Locator, 14000);
    EXPECT_EQ(host->SectionEnds, 1);
    EXPECT_FALSE(host->Locked);
    EXPECT_EQ(host->Done, std::vector<bool>{true});
    EXPECT_TRUE(host->Errors.empty());
}

TEST_F(Renders, AStartMarkerWhereAnEndMarkerClosedTheSectionOpensTheNext) {
    // Start 8 s, end and start both at 18 s (two markers, or one marker
    // with both flags), end 24 s: two files, 8-18 s and 18-24 s.
    const struct {
        const char* Name;
        std::vector<std::pair<int32_t, uint32_t>> Markers;
    } cases[] = {
        {"two markers", {{8000, 1}, {18000, 2}, {18000, 1}, {24000, 2}}},
        {"start added first", {{8000, 1}, {18000, 1}, {18000, 2}, {24000, 2}}},
        {"one marker", {{8000, 1}, {18000, 3}, {24000, 2}}},
    };
    host->ShowEndMs = 30000;
    for (const auto& c : cases) {
        host->Markers.Clear();
        const fs::path folder = dir() / c.Name;
        fs::create_directories(folder);
        for (const auto& [offset, flags] : c.Markers)
            host->Markers.AddMarker(marker(offset, flags));
        host->SaveAnswers.push_back(folder / "show.wav");
        host->Mixdowns->MergeMarkersItemClick();
        host->WaitForRenders();
        EXPECT_EQ(soxiFrames(folder / "show01.WAV"), 10000 * 441 / 10) << c.Name;
        EXPECT_EQ(soxiFrames(folder / "show02.WAV"), 6000 * 441 / 10) << c.Name;
        EXPECT_FALSE(fs::exists(folder / "show03.WAV")) << c.Name;
    }
    EXPECT_EQ(host->Done, std::vector<bool>(3, true));
    EXPECT_TRUE(host->Errors.empty());
}

TEST_F(Renders, AStartMarkerPastTheShowsEndOpensNoSection) {
    host->ShowEndMs = 0; // the show ends at 5000
    startSections(*host, {{4000, 1}, {4500, 2}, {6000, 1}}, dir() / "show.wav");
    host->WaitForRenders();
    EXPECT_EQ(soxiFrames(dir() / "show01.WAV"), 500 * 441 / 10);
    EXPECT_FALSE(fs::exists(dir() / "show02.WAV"));
    EXPECT_EQ(host->Done, std::vector<bool>{true});
}

TEST_F(Renders, SectionFilesStayInAFolderWhoseNameHoldsTheExtension) {
    host->ShowEndMs = 0; // the show ends at 5000
    const fs::path folder = dir() / "a.wav.d";
    fs::create_directories(folder);
    startSections(*host, {{0, 1}, {400, 1}}, folder / "show.wav");
    host->WaitForRenders();
    EXPECT_EQ(soxiFrames(folder / "show01.WAV"), 400 * 441 / 10);
    EXPECT_EQ(soxiFrames(folder / "show02.WAV"), 4600 * 441 / 10);
    EXPECT_EQ(host->Done, std::vector<bool>{true});
}

TEST_F(Renders, TheStopButtonEndsASectionRenderWithNoFurtherSection) {
    host->ShowEndMs = 180000;
    startSections(*host, {{0, 1}, {60000, 1}, {120000, 1}}, dir() / "show.wav");
    host->BtnStopClick(); // while the first section renders
    host->WaitForRenders();
    EXPECT_TRUE(fs::exists(dir() / "show01.WAV"));
    EXPECT_FALSE(fs::exists(dir() / "show02.WAV"));
    EXPECT_EQ(host->Starts, 1);
    EXPECT_FALSE(host->Locked);
    EXPECT_EQ(host->Done, std::vector<bool>{false});
    EXPECT_TRUE(host->Errors.empty());
    EXPECT_EQ(host->Mixdowns->Failure(), "") << "a stop is no failure";
}

TEST_F(Renders, AStopBetweenTwoSectionsStartsNoFurtherOne) {
    host->HoldSections = true;
    startSections(*host, {{0, 1}, {400, 1}}, dir() / "show.wav");
    platform::testsupport::untilDone([&] { return bool(host->HeldSection); }, [] {
        platform::waitForPostedTasks(20);
        platform::processPostedTasks();
    });
    ASSERT_TRUE(host->HeldSection); // the first section ended, its successor is posted
    host->SetSectionRender(false);   // what the stop button does meanwhile
    host->HeldSection();
    host->WaitForRenders();
    EXPECT_FALSE(fs::exists(dir() / "show02.WAV"));
    EXPECT_EQ(host->Starts, 1);
    EXPECT_EQ(host->Done, std::vector<bool>{false});
}

TEST_F(Renders, AFullDiskStopsTheRenderShortWithAMessageAndNoBeep) {
    show::Settings.CueSignalMode = 2; // a render with the cue signal beeps when whole
    host->ShowEndMs = 600000;
    int buffers = 0;
    platform::setVolumeHooks({[&buffers](const fs::path&) {
        // Room for three buffers, then none.
        return std::optional<platform::DiskSpace>(
            platform::DiskSpace{++buffers <= 3 ? uint64_t{1} << 30 : 0, uint64_t{1} << 30});
    },
                              {}});
    host->SaveAnswers.push_back(dir() / "full.wav");
    host->Mixdowns->MergeAllClick();
    host->WaitForRenders();

    ASSERT_EQ(host->Errors.size(), 1u);
    EXPECT_EQ(host->Errors[0], "Cannot write " + (dir() / "full.wav").string() +
                                   ": the volume is full (No space left on device). No file was made.");
    EXPECT_EQ(host->Beeps, 0);
    EXPECT_EQ(host->Done, std::vector<bool>{false});
    EXPECT_FALSE(host->RenderWithCue());
    EXPECT_FALSE(host->Locked);
    // No half mixdown takes the name, and the render did not run on to the end.
    EXPECT_FALSE(fs::exists(dir() / "full.wav"));
    EXPECT_LT(host->Mixer.Position(), host->Mixer.EndPosition());
}

// The CompactFlash export says in its own words why its render failed: the
// render leaves the message to it and keeps the reason for it.
TEST_F(Renders, AFullDiskUnderTheExportLeavesTheMessageToTheExport) {
    host->ShowEndMs = 600000;
    int buffers = 0;
    platform::setVolumeHooks({[&buffers](const fs::path&) {
        return std::optional<platform::DiskSpace>(
            platform::DiskSpace{++buffers <= 3 ? uint64_t{1} << 30 : 0, uint64_t{1} << 30});
    },
                              {}});
    host->SetExportPending(true);
    host->ExportName = dir() / "temp.wav";
    host->Mixdowns->MergeAllClick();
    host->WaitForRenders();

    EXPECT_TRUE(host->Errors.empty());
    EXPECT_EQ(host->Done, std::vector<bool>{false});
    EXPECT_EQ(host->Mixdowns->Failure(), "the volume is full (No space left on device)");
    EXPECT_FALSE(host->ExportPending());
}

TEST_F(Renders, AStartThatFailsIsShownAndToldToTheExport) {
    host->ShowEndMs = 1000;
    host->SetExportPending(true);
    host->ExportName = dir() / "no such folder" / "temp.wav";
    host->Mixdowns->MergeAllClick();
    host->WaitForRenders();
    ASSERT_EQ(host->Errors.size(), 1u);
    EXPECT_EQ(host->Done, std::vector<bool>{false});
    EXPECT_FALSE(host->ExportPending());
    EXPECT_FALSE(host->Locked);
    EXPECT_TRUE(host->DialogFilters.empty()); // the export names the file
}

TEST_F(Renders, TheExportsRenderAsksForNoNameAndEndsWhole) {
    show::Settings.CueSignalMode = 2;
    host->ShowEndMs = 1000;
    host->SetExportPending(true);
    host->ExportName = dir() / "temp.wav";
    host->Mixdowns->MergeAllClick();
    host->WaitForRenders();
    EXPECT_TRUE(host->DialogFilters.empty());
    EXPECT_EQ(soxiFrames(host->ExportName), 6000 * 441 / 10);
    EXPECT_EQ(host->Done, std::vector<bool>{true});
    EXPECT_EQ(host->Beeps, 1);
    EXPECT_FALSE(host->ExportPending());
}

TEST_F(Renders, ACancelledDialogRendersNothing) {
    show::Settings.CueSignalMode = 2;
    host->ShowEndMs = 1000;
    host->Mixdowns->MergeAllClick(); // no answer: cancelled
    host->Mixdowns->MergetoAVIClick();
    startSections(*host, {{0, 1}}, {});
    host->WaitForRenders();
    ASSERT_EQ(host->DialogFilters.size(), 3u);
    EXPECT_TRUE(host->DialogFilters[0].ends_with(" (*.wav)|*.wav")); // after the language's "Wave files"
    EXPECT_EQ(host->DialogFilters[1], "AVI-Files (*.avi)|*.avi");
    EXPECT_EQ(host->Starts, 0);
    // Nothing is left set that a later run would take for its own.
    EXPECT_FALSE(host->RenderWithCue());
    EXPECT_FALSE(host->AviRender());
    EXPECT_FALSE(host->SectionRender());
    EXPECT_TRUE(host->Done.empty());
    EXPECT_TRUE(host->Errors.empty());
}

// A render never writes over a wave the show places: the mixer would read
// the file the render empties (the lane plays silence, then cannot open
// its wave) and the wave would become the mix. The name is refused with a
// message that says where the show plays it, and the dialog asks again;
// the section render checks every section file it may write. The wave
// stays byte for byte.
TEST_F(Renders, NoRenderWritesOverAWaveTheShowPlaces) {
    struct Case {
        const char* what;
        std::function<void(TRenderHostStandIn&)> start;
        const char* refused; ///< the name the user chose first
        const char* placed;  ///< how the message names the wave and its lane
        const char* render;  ///< the message's name of the render
        const char* written; ///< what the second name renders
    };
    const Case cases[] = {
        {"whole show", [](TRenderHostStandIn& H) { H.Mixdowns->MergeAllClick(); }, "c_st.wav",
         "c_st.wav on audio lane C (1 sample)", "mixdown", "mix.wav"},
        {"selection", [](TRenderHostStandIn& H) { H.Mixdowns->MergeSelectNoCueClick(); },
         "c_st.wav", "c_st.wav on audio lane C (1 sample)", "mixdown", "mix.wav"},
        // The second section's file would be the wave on lane E.
        {"sections", [](TRenderHostStandIn& H) { H.Mixdowns->MergeMarkersItemClick(); }, "show.wav",
         "show02.WAV on audio lane E (1 sample)", "mixdown", "mix01.WAV"},
        {"AVI", [](TRenderHostStandIn& H) { H.Mixdowns->MergetoAVIClick(); }, "c_st.wav",
         "c_st.wav on audio lane C (1 sample)", "AVI export", "mix.avi"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host = std::make_unique<TRenderHostStandIn>();
        const fs::path folder = dir() / c.what;
        fs::create_directories(folder);
        const fs::path onC = folder / "c_st.wav";
        const fs::path onE = folder / "show02.WAV";
        fs::copy_file(mixtest::noiseWave(3 * 44100, 6000, 31), onC);
        fs::copy_file(onC, onE);
        const wavetest::Bytes bytes = wavetest::readBytes(onC);
        mixtest::addSample(host->Lanes[2], onC, 300).SetSelected(true);
        mixtest::addSample(host->Lanes[4], onE, 0);
        host->Markers.AddMarker(marker(0, 1));
        host->Markers.AddMarker(marker(1000, 1));
        host->ShowEndMs = 1000;
        host->SaveAnswers.push_back(folder / c.refused);
        host->SaveAnswers.push_back(folder /
                                    (std::string(c.written) == "mix.avi" ? "mix.avi" : "mix.wav"));
        c.start(*host);
        host->WaitForRenders();
        ASSERT_EQ(host->Errors.size(), 1u);
        EXPECT_EQ(host->Errors[0], std::string("The show plays ") + c.placed + ". The " + c.render +
                                       " needs a file of its own. Choose another name.");
        EXPECT_EQ(host->DialogFilters.size(), 2u) << "the dialog is asked again";
        EXPECT_EQ(wavetest::readBytes(onC), bytes);
        EXPECT_EQ(wavetest::readBytes(onE), bytes);
        EXPECT_EQ(host->Done, std::vector<bool>{true}) << "the second name renders";
        EXPECT_GT(fs::file_size(folder / c.written), 1000u);
    }
}

} // namespace
