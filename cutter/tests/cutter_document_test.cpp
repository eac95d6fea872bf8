// The cutter's edits on ramp waves, checked against sox cutting and
// joining the same file; the lists that ride along; undo through a seeded
// run of every kind of edit, with the cutter folder holding exactly the
// files that the wave and the undo records need; disk full and Cancel
// leaving every byte as it was; the clipboard surviving the cutter.
#include "cutter/cutter_document.h"
#include "cutter/region_file.h"

#include "cutter/tests/cutter_fixtures.h"

#include "engine/wave_display_data.h"
#include "platform/clock.h"
#include "platform/main_thread.h"
#include "platform/testing/run_program.h"
#include "platform/testing/test_home.h"
#include "platform/volume.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <random>
#include <set>

namespace {

using namespace engine;
using namespace cutter;
using namespace cuttertest;
namespace fs = std::filesystem;
using platform::testsupport::runProgram;

/// Records what the document shows; cancels at a chosen percentage (of the
/// step with a chosen caption, when one is chosen).
class RecordingView : public TCutterDocumentView {
public:
    // Errors and questions are only recorded, never shown. Confirm answers with the confirm field,
    // so a test can refuse an overwrite.
    void ErrorBox(const std::string& Text) override { errors.push_back(Text); }
    bool Confirm(const std::string& Text) override {
        questions.push_back(Text);
        return confirm;
    }
    void ShowProgress(const std::string& Caption) override { caption = Caption; }
    void Progress(int32_t Percent) override {
        // Cancel is sent only when a threshold is set, the percentage has reached it and a
        // document is attached. When cancelIn is set, the current caption must also match it, so
        // one named step of a longer edit can be stopped alone.
        if (cancelAt >= 0 && Percent >= cancelAt && document && (cancelIn.empty() || caption == cancelIn))
            document->Cancel();
    }
    // This width is the floor the document enforces: an edit may not leave fewer than 100 samples.
    int32_t ScreenWidth() const override { return 100; }

    std::vector<std::string> errors, questions;
    bool confirm = true;
    int32_t cancelAt = -1;
    std::string cancelIn;
    // The caption of the last ShowProgress, compared against cancelIn.
    std::string caption;
    // Set by makeDocument; while it is null Progress never cancels.
    TCutterDocument* document = nullptr;
};

/// The state a snapshot compares: samples, range, markers, cuts, envelope.
struct Snapshot {
    wavetest::Bytes pcm;
    int32_t start = 0;
    int32_t end = 0;
    std::vector<TMMMarker> markers;
    std::vector<StartLength> cutList;
    std::vector<TEnvelopeXY> envelope;
    // The defaulted equality compares every field. One changed sample, bound, marker, cut or
    // envelope point makes two snapshots differ.
    bool operator==(const Snapshot&) const = default;
};

class CutterDocumentTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::testsupport::useFreshHome();
        platform::setMainThread();
        // Overviews lie beside their waves, as on a fixed disk.
        platform::setVolumeHooks({{}, [](const fs::path&) { return platform::VolumeKind::Fixed; }});
        dir = wavetest::scratchDir("cutter-doc");
        // The ramp's frame i holds i and -i. Each sample shows which source frame it came from, so
        // a misplaced byte shows up in a comparison.
        original = writeRamp(dir / "ramp.wav", Frames);
        makeDocument();
    }
    void TearDown() override {
        document.reset();
        platform::setVolumeHooks({});
    }

    // The old document is destroyed before the new one is built, so its temporary files are gone
    // first. The view is pointed at the new document so Progress can cancel it.
    void makeDocument() {
        document.reset();
        document = std::make_unique<TCutterDocument>(envelope);
        document->SetView(&view);
        view.document = document.get();
        document->OpenFile(original.string());
    }

    Snapshot snapshot() {
        Snapshot s;
        // The samples are read back from the wave's current file on disk, so a snapshot checks
        // what the edits wrote.
        s.pcm = waveData(document->Wave().FileName());
        s.start = document->Wave().GetStartPos();
        s.end = document->Wave().GetEndPos();
        s.markers = MarkersOf(document->Markers());
        s.cutList = cuts(document->Cuts());
        for (int32_t i = 0; i < envelope.PointCount(); ++i)
            s.envelope.push_back({envelope.Point(i).X, envelope.Point(i).Y});
        return s;
    }

    /// Every file of the cutter folder with its bytes.
    static std::map<std::string, wavetest::Bytes> folderFiles() {
        // Names with their full contents: a failed or cancelled edit must leave every byte of the
        // folder as it found it.
        std::map<std::string, wavetest::Bytes> files;
        for (const auto& e : fs::directory_iterator(CutterFolder()))
            files[e.path().filename().string()] = wavetest::readBytes(e.path());
        return files;
    }
    static std::set<std::string> folderNames() {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(CutterFolder()))
            names.insert(e.path().filename().string());
        return names;
    }

    /// sox's cut of the original: the samples From .. To - 1 (To < 0: to the end).
    fs::path soxPart(const std::string& Name, int32_t From, int32_t To) {
        // sox's trim takes the start and, after "=", an absolute end, both in samples ("s"). So
        // From 3000, To 7000 keeps samples 3000 to 6999.
        const fs::path out = dir / Name;
        std::vector<std::string> args{"sox", original.string(), out.string(), "trim", std::to_string(From) + "s"};
        if (To >= 0)
            args.push_back("=" + std::to_string(To) + "s");
        EXPECT_EQ(runProgram(args).exitCode, 0);
        return out;
    }
    fs::path soxJoin(const std::string& Name, const std::vector<fs::path>& Parts) {
        // sox given several inputs and one output concatenates the inputs in order.
        const fs::path out = dir / Name;
        std::vector<std::string> args{"sox"};
        for (const fs::path& p : Parts)
            args.push_back(p.string());
        args.push_back(out.string());
        EXPECT_EQ(runProgram(args).exitCode, 0);
        return out;
    }

    static constexpr int32_t Frames = 20000;
    fs::path dir;
    fs::path original;
    TMMEnvelopeModel envelope;
    RecordingView view;
    std::unique_ptr<TCutterDocument> document;
};

// Delete(3000, 7000) must equal the original's 0 to 2999 followed by 7000 onward, so an edit's end
// is exclusive. Each edit is undone before the next, so every sox cut is taken from the untouched
// original.
TEST_F(CutterDocumentTest, EditsEqualSoxCuttingAndJoiningTheOriginal) {
    ASSERT_TRUE(document->Delete(3000, 7000));
    EXPECT_EQ(waveData(document->Wave().FileName()),
              waveData(soxJoin("del.wav", {soxPart("a.wav", 0, 3000), soxPart("b.wav", 7000, -1)})));
    ASSERT_TRUE(document->Undo());

    ASSERT_TRUE(document->Trim(1234, 5678));
    EXPECT_EQ(waveData(document->Wave().FileName()), waveData(soxPart("trim.wav", 1234, 5678)));
    ASSERT_TRUE(document->Undo());

    ASSERT_TRUE(document->Copy(500, 2500));
    ASSERT_TRUE(document->Paste(9000));
    EXPECT_EQ(waveData(document->Wave().FileName()),
              waveData(soxJoin("paste.wav", {soxPart("c.wav", 0, 9000), soxPart("d.wav", 500, 2500),
                                             soxPart("e.wav", 9000, -1)})));
    // Paste as New opens a wave of the clip alone, samples 500 to 2499. It is unsaved and has no
    // undo history.
    ASSERT_TRUE(document->PasteAsNew());
    EXPECT_EQ(waveData(document->Wave().FileName()), waveData(soxPart("new.wav", 500, 2500)));
    EXPECT_EQ(document->Title(), "NEW.WAV");
    EXPECT_TRUE(document->Modified());
    EXPECT_TRUE(document->UndoStack().Empty());
    EXPECT_TRUE(view.errors.empty());
}

// The region is 1000 to 8000 and the deleted span is 500 to 1500, so the region's start is deleted
// and both its markers go. The plain marker at 9000 moves back by 1000 to 8000, and the cut moves
// to 10000.
TEST_F(CutterDocumentTest, ListsFollowThePastedAndDeletedAudio) {
    // A region half inside a Delete goes whole; a cut around the paste point
    // is split so that the pasted audio plays.
    document->Markers().AddMarker(marker(1, 1000, 2));
    document->Markers().AddMarker(marker(2, 8000, 1));
    document->Markers().AddMarker(marker(3, 9000));
    TMMCut c = cut(11000, 2000);
    document->Cuts().AddCut(c);
    ASSERT_TRUE(document->Delete(500, 1500));
    EXPECT_EQ(MarkersOf(document->Markers()).size(), 1u);
    EXPECT_EQ(document->Markers().Markers(0).Offset, 8000);

    // A clip holding one marker of a region gets a plain marker.
    document->Markers().AddMarker(marker(4, 12000, 5));
    document->Markers().AddMarker(marker(5, 15000, 4));
    // The clip 11500 to 13000 holds only marker 4, at 12000, so the clip gets a plain marker at
    // 12000 - 11500 = 500.
    ASSERT_TRUE(document->Copy(11500, 13000));
    ASSERT_EQ(document->Clip().MarkerList()->Count(), 1);
    EXPECT_EQ(document->Clip().MarkerList()->Markers(0).NextID, 0);
    EXPECT_EQ(document->Clip().MarkerList()->Markers(0).Color, 65535u);
    EXPECT_EQ(document->Clip().MarkerList()->Markers(0).Offset, 500);

    // The 1500-sample clip goes in at 10500, inside the cut 10000 to 12000. The cut splits into
    // 10000+500 and the remaining 1500 moved past the clip, starting at 12000.
    ASSERT_TRUE(document->Paste(10500));
    EXPECT_EQ(cuts(document->Cuts()), (std::vector<StartLength>{{10000, 500}, {12000, 1500}}));
    EXPECT_EQ(document->Wave().DataSize(), Frames - 1000 + 1500);

    // Paste at 0: every marker after 0 moves by the clip's length.
    document->Markers().AddMarker(marker(6, 0));
    const int32_t before = document->Markers().Markers(1).Offset;
    ASSERT_TRUE(document->Paste(0));
    EXPECT_EQ(document->Markers().Markers(0).Offset, 0);
    EXPECT_EQ(document->Markers().Markers(0).ID, 6);
    EXPECT_EQ(document->Markers().Markers(1).Offset, 500) << "the clip's marker";
    EXPECT_EQ(document->Markers().Markers(2).Offset, before + 1500);
}

// Deleting 0 to 19901 would leave 99 samples, one under the view's width of 100, so it is refused
// with an error. Trim(0, 99) keeps 99 and is refused too. Leaving exactly 100 is allowed.
TEST_F(CutterDocumentTest, DeletingAllButTheScreensWidthIsRefused) {
    EXPECT_FALSE(document->Delete(0, Frames - 99));
    ASSERT_EQ(view.errors.size(), 1u);
    EXPECT_EQ(view.errors[0], "The remaining file must contain at least 100 samples");
    EXPECT_FALSE(document->Trim(0, 99));
    EXPECT_TRUE(document->Delete(0, Frames - 100));
}

TEST_F(CutterDocumentTest, UndoWalksBackASeededRunAndTheFolderHoldsOnlyWhatIsNeeded) {
    // The two decoys are foreign files in the cutter folder, one with a name like the cutter's
    // temporary files. The cleanup checks further down must neither delete nor change them.
    wavetest::writeBytes(CutterFolder() / "wDECOY.TMP", {1, 2, 3});
    wavetest::writeBytes(CutterFolder() / "notes.txt", {4, 5});
    ASSERT_TRUE(document->Copy(100, 900));
    const auto decoys = [] {
        return std::make_pair(wavetest::readBytes(CutterFolder() / "wDECOY.TMP"),
                              wavetest::readBytes(CutterFolder() / "notes.txt"));
    };
    const auto decoyBytes = decoys();

    // The folder must hold exactly these files and no others: the decoys, the clipboard pair, and
    // the cutter-folder files of the current wave and of each wave undo record, each with its
    // overview file. A leaked or early-deleted file fails this.
    const auto expectFolderHoldsOnlyWhatIsNeeded = [&] {
        std::set<std::string> expected{"wDECOY.TMP", "notes.txt", "clip.tmp", "clipcut.tmp"};
        std::vector<std::string> needed{document->Wave().FileName()};
        for (const TUndoRecord& r : document->UndoStack().Records())
            if (r.Type == utWave)
                needed.push_back(r.Wave.FileName);
        for (const std::string& f : needed)
            if (fs::path(f).parent_path() == CutterFolder()) {
                expected.insert(fs::path(f).filename().string());
                expected.insert(fs::path(MakeDisplayFileName(f)).filename().string());
            }
        EXPECT_EQ(folderNames(), expected);
        EXPECT_EQ(decoys(), decoyBytes);
    };

    // A fixed seed makes the run repeat exactly. It continues until more changes are recorded than
    // the undo stack holds, so the oldest records must drop off along with their files.
    std::mt19937 random(43);
    std::vector<Snapshot> history{snapshot()};
    for (int step = 0; history.size() <= TUndoStack::MaxRecords + 5; ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        const int32_t length = document->Wave().DataSize();
        // s lies in the first half of the wave, and e is at least 50 samples after it and below
        // about three quarters. Every edit therefore targets a span inside the current wave.
        const int32_t s = int32_t(random() % uint32_t(length / 2));
        const int32_t e = s + 50 + int32_t(random() % uint32_t(length / 4));
        bool changed = true;
        switch (random() % 7) {
        case 0:
            changed = document->Delete(s, e);
            break;
        case 1:
            changed = document->Trim(s, std::min(e + 200, length));
            break;
        case 2:
            changed = document->Paste(s);
            break;
        case 3:
            document->SkipSelection(s, e);
            break;
        // The play-range change has no edit method of its own, so its markers record is pushed by
        // hand first. The end is moved to the wave's length before the start, so the new start is
        // set while the range still reaches the wave's end.
        case 4: {
            document->PushUndo(document->MarkersRecord(utMarkers, document->Wave().GetStartPos(),
                                                       document->Wave().GetEndPos()));
            document->Wave().SetEndPos(length);
            document->Wave().SetStartPos(s);
            document->Wave().SetEndPos(e);
            break;
        }
        case 5:
            document->PushUndo(document->EnvelopeRecord());
            envelope.InsertPoint(TMMEnvelopePoint(s, int32_t(random() % 32768), false), false);
            break;
        default:
            document->PushUndo(document->MarkerListRecord());
            document->Markers().AddMarker(marker(1000 + step, s));
            break;
        }
        // A refused edit (for example, one that would leave under 100 samples) records no
        // snapshot. history then keeps exactly one entry per recorded change.
        if (!changed)
            continue;
        history.push_back(snapshot());
        expectFolderHoldsOnlyWhatIsNeeded();
    }
    EXPECT_TRUE(view.errors.empty());
    ASSERT_EQ(document->UndoStack().Count(), TUndoStack::MaxRecords);

    // Each undo must step back to the matching earlier snapshot, with the folder cleaned as it
    // goes. After MaxRecords undos the stack is spent, so one more Undo fails.
    for (int32_t k = 0; k <= TUndoStack::MaxRecords; ++k) {
        const size_t depth = history.size() - 1 - size_t(k);
        SCOPED_TRACE("depth " + std::to_string(depth));
        EXPECT_TRUE(snapshot() == history[depth]);
        expectFolderHoldsOnlyWhatIsNeeded();
        if (k < TUndoStack::MaxRecords) {
            ASSERT_TRUE(document->Undo());
        }
    }
    EXPECT_FALSE(document->Undo());
}

TEST_F(CutterDocumentTest, UndoAfterDeleteBringsBackTheOldStateAndDeletesTheNewFile) {
    document->Markers().AddMarker(marker(1, 6000));
    document->Cuts().AddCut(cut(10000, 100));
    envelope.InsertPoint(TMMEnvelopePoint(5000, 1000, false), false);
    // Clearing the modified flag before the edit lets the test prove that Undo also restores the
    // unmodified state.
    document->SetModified(false);
    const Snapshot before = snapshot();
    ASSERT_TRUE(document->Delete(1000, 2000));
    const std::string made = document->Wave().FileName();
    EXPECT_TRUE(fs::exists(made));
    EXPECT_TRUE(document->Modified());
    ASSERT_TRUE(document->Undo());
    EXPECT_TRUE(snapshot() == before);
    EXPECT_FALSE(document->Modified());
    // Undo deletes the file the Delete wrote, and that file's overview.
    EXPECT_FALSE(fs::exists(made));
    EXPECT_FALSE(fs::exists(MakeDisplayFileName(made)));

    // Closing the cutter leaves no edit's file behind.
    ASSERT_TRUE(document->Trim(0, 5000));
    const std::string trimmed = document->Wave().FileName();
    document.reset();
    EXPECT_FALSE(fs::exists(trimmed));
    EXPECT_EQ(folderNames(), (std::set<std::string>{}));
}

TEST_F(CutterDocumentTest, DiskFullAndCancelLeaveEveryByteAsItWas) {
    ASSERT_TRUE(document->Delete(0, 1000));
    ASSERT_TRUE(document->Copy(0, 1000));
    const Snapshot before = snapshot();
    const auto files = folderFiles();

    // This space hook makes the next Delete fail with SDiskFull. The following lines check that it
    // changed nothing, on screen or on disk, and the fixed-disk hooks are restored right after.
    platform::setVolumeHooks({[](const fs::path&) { return std::optional<platform::DiskSpace>({0, 1 << 30}); },
                              [](const fs::path&) { return platform::VolumeKind::Fixed; }});
    EXPECT_FALSE(document->Delete(2000, 4000));
    platform::setVolumeHooks({{}, [](const fs::path&) { return platform::VolumeKind::Fixed; }});
    ASSERT_EQ(view.errors, std::vector<std::string>{SDiskFull});
    EXPECT_TRUE(snapshot() == before);
    EXPECT_EQ(folderFiles(), files);

    // Cancelling halfway through Delete and Paste must roll both back without an error box. The
    // undo stack keeps only the first Delete, since Copy adds no record.
    view.cancelAt = 50;
    EXPECT_FALSE(document->Delete(2000, 4000));
    EXPECT_FALSE(document->Paste(100));
    EXPECT_EQ(view.errors.size(), 1u) << "a cancel shows nothing";
    EXPECT_TRUE(snapshot() == before);
    EXPECT_EQ(folderFiles(), files);
    EXPECT_EQ(document->UndoStack().Count(), 1);
}

// The Delete makes the undo record hold Paste as New's wave. A later failed Paste as New must
// therefore keep both that wave's file and the current one.
TEST_F(CutterDocumentTest, ACancelledOrFailedPasteAsNewLeavesTheFilesOfTheWaveAndItsUndoRecords) {
    // The wave shown is an earlier Paste as New's, edited once: the undo
    // record holds that earlier result.
    ASSERT_TRUE(document->Copy(500, 2500));
    ASSERT_TRUE(document->PasteAsNew());
    const wavetest::Bytes pasted = waveData(document->Wave().FileName());
    ASSERT_TRUE(document->Delete(0, 300));
    ASSERT_TRUE(document->Copy(100, 900)); // another clip
    const Snapshot before = snapshot();
    const auto files = folderFiles();

    struct Case {
        const char* name;
        int32_t cancelAt;
        const char* in;
        bool diskFull;
    };
    // The three failure paths each leave the state and folder unchanged: cancelling in the
    // "Copy..." step, cancelling at 0% of building the overview, and running out of disk space.
    // Only the disk-full case shows an error.
    for (const Case& c : {Case{"cancelled while writing", 50, "Copy...", false},
                          Case{"cancelled while building its overview", 0, "Building Peaks...", false},
                          Case{"disk full", -1, "", true}}) {
        SCOPED_TRACE(c.name);
        view.cancelAt = c.cancelAt;
        view.cancelIn = c.in;
        if (c.diskFull)
            platform::setVolumeHooks({[](const fs::path&) { return std::optional<platform::DiskSpace>({0, 1 << 30}); },
                                      [](const fs::path&) { return platform::VolumeKind::Fixed; }});
        EXPECT_FALSE(document->PasteAsNew());
        platform::setVolumeHooks({{}, [](const fs::path&) { return platform::VolumeKind::Fixed; }});
        EXPECT_TRUE(snapshot() == before);
        EXPECT_EQ(folderFiles(), files);
        EXPECT_EQ(document->UndoStack().Count(), 1);
    }
    EXPECT_EQ(view.errors, std::vector<std::string>{SDiskFull});
    // The earlier Paste as New's file survived all three failures, so undoing the Delete brings
    // back its samples.
    ASSERT_TRUE(document->Undo());
    EXPECT_EQ(waveData(document->Wave().FileName()), pasted) << "the undo record's wave";
}

TEST_F(CutterDocumentTest, ARegionExportedFromAnEditedWaveOpensAfterTheCutterClosed) {
    ASSERT_TRUE(document->Delete(1000, 3000));
    document->Markers().AddMarker(marker(1, 500));
    const wavetest::Bytes edited = waveData(document->Wave().FileName());
    const fs::path region = dir / "part.cut";
    // Exporting an edited wave also writes its samples to part.wav beside the region file. The
    // region therefore does not depend on the cutter's temporary files.
    ASSERT_TRUE(document->ExportSelection(region.string(), 200, 5200));
    EXPECT_TRUE(fs::exists(dir / "part.wav")) << "the edited wave beside the region";
    document.reset(); // the cutter closes and deletes its temporary files

    TMMMarkerList markers;
    TMMEnhancedWave wave;
    wave.SetMarkerList(&markers);
    ASSERT_TRUE(ReadRegionFile(wave, region.string()));
    EXPECT_EQ(waveData(wave.FileName()), edited);
    // The region file keeps the exported selection 200 to 5200 as its play range. The marker keeps
    // its wave offset 500 instead of being moved by the selection's start.
    EXPECT_EQ(wave.GetStartPos(), 200);
    EXPECT_EQ(wave.GetEndPos(), 5200);
    ASSERT_EQ(markers.Count(), 1);
    EXPECT_EQ(markers.Markers(0).Offset, 500);

    // A second export onto that name asks before it replaces the wave.
    makeDocument();
    ASSERT_TRUE(document->Delete(0, 100));
    const wavetest::Bytes kept = wavetest::readBytes(dir / "part.wav");
    // Refusing the confirm question aborts the export and leaves the part.wav already there
    // untouched.
    view.confirm = false;
    EXPECT_FALSE(document->ExportSelection(region.string(), 0, 1000));
    EXPECT_EQ(wavetest::readBytes(dir / "part.wav"), kept);
    EXPECT_EQ(view.questions, std::vector<std::string>{SFileExists});
}

TEST_F(CutterDocumentTest, TheClipboardSurvivesTheCutter) {
    document->Markers().AddMarker(marker(1, 3000, 2));
    document->Markers().AddMarker(marker(2, 3500, 1));
    envelope.InsertPoint(TMMEnvelopePoint(3200, 9000, false), false);
    // The copied span 2500 to 4000 holds the region 3000 to 3500 and the envelope point at 3200.
    // The clip's markers become 500 and 1000, and its fade point 700.
    ASSERT_TRUE(document->Copy(2500, 4000));
    const wavetest::Bytes clip = waveData(ClipFileName());
    makeDocument();
    ASSERT_EQ(document->ClipLength(), 1500);
    // In a new document, pasting at 100 puts the clip's bytes 100 frames of 4 bytes into the data.
    // The markers land at 600 and 1100, still a linked pair, and the fade point lands at 800 with
    // its level.
    ASSERT_TRUE(document->Paste(100));
    const wavetest::Bytes pasted = waveData(document->Wave().FileName());
    EXPECT_TRUE(std::equal(clip.begin(), clip.end(), pasted.begin() + 100 * 4));
    ASSERT_EQ(document->Markers().Count(), 2);
    EXPECT_EQ(document->Markers().Markers(0).Offset, 600);
    EXPECT_EQ(document->Markers().Markers(1).Offset, 1100);
    EXPECT_EQ(document->Markers().PartnerIndex(0), 1);
    EXPECT_EQ(document->Fades().Points(document->Fades().IndexOfPosition(100 + 700)).Level, 9000)
        << "the clip's point at 700";
}

TEST_F(CutterDocumentTest, ABrokenClipboardIsDroppedWhole) {
    ASSERT_TRUE(document->Copy(0, 1000));
    // A damaged clip region file and a clip wave of a different size make RefreshClip drop the
    // clipboard. Both files are deleted and the clip's length becomes 0.
    wavetest::writeBytes(ClipRegionFileName(), {'x'});
    // Another cutter wrote the clip: its size changed.
    wavetest::writeBytes(ClipFileName(), {1, 2, 3});
    document->RefreshClip();
    EXPECT_EQ(document->ClipLength(), 0);
    EXPECT_FALSE(fs::exists(ClipFileName()));
    EXPECT_FALSE(fs::exists(ClipRegionFileName()));
}

// Exporting onto the open wave's own file is refused with SOpenFile. A 100 to 600 selection
// exported elsewhere gives 500 frames of 4 bytes and leaves the undo stack alone.
TEST_F(CutterDocumentTest, ExportsRefuseTheOpenFileAndResetUndoForARecordedOne) {
    ASSERT_TRUE(document->Delete(0, 1000));
    const std::string recorded = document->UndoStack().Records().back().Wave.FileName;
    EXPECT_FALSE(document->ExportSelection(document->Wave().FileName(), 0, 500));
    EXPECT_EQ(view.errors, std::vector<std::string>{SOpenFile});
    ASSERT_TRUE(document->ExportSelection((dir / "part.wav").string(), 100, 600));
    EXPECT_EQ(waveData(dir / "part.wav").size(), 500u * 4);
    EXPECT_EQ(document->UndoStack().Count(), 1);
    // Exporting over the file an undo record uses empties the whole undo stack, and the file then
    // holds the current wave's samples.
    ASSERT_TRUE(document->ExportFile(recorded));
    EXPECT_TRUE(document->UndoStack().Empty());
    EXPECT_EQ(waveData(recorded), waveData(document->Wave().FileName()));
}

} // namespace
