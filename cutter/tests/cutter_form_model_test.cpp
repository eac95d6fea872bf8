// The cutter window's rules on panel models without windows: marks on every
// panel and as the wave's range, mirrored selections, keys, what the menus
// offer, undo records of drags and menu commands, and the save question,
// which closes or lets a load go on only after a save that worked.
#include "cutter/cutter_form_model.h"

#include "cutter/tests/cutter_fixtures.h"

#include "platform/main_thread.h"
#include "platform/testing/test_home.h"
#include "platform/wave_device_list.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>

namespace {

using namespace engine;
using namespace cutter;
using namespace cuttertest;
namespace fs = std::filesystem;

class FormView : public TCutterFormView {
public:
    void ErrorBox(const std::string& Text) override { errors.push_back(Text); }
    int32_t ScreenWidth() const override { return 100; }
    TAnswer AskYesNoCancel(const std::string& Text) override {
        questions.push_back(Text);
        return answer;
    }
    std::optional<std::string> AskRegionFileName() override { return regionName; }
    void CloseWindow(TModalResult Result) override { closed = Result; }
    void PlayRefused() override { ++refused; }
    // Runs duringProgress once: std::exchange clears the hook before the call, so a Progress
    // report raised by the click itself finds it empty and does not re-enter.
    void Progress(int32_t) override {
        // Once, as a click the window takes while an operation runs.
        if (const std::function<void()> click = std::exchange(duringProgress, nullptr))
            click();
    }

    // Each test sets this to the commands it wants issued while an operation is running; the form
    // only calls Progress from inside such an operation.
    std::function<void()> duringProgress;
    std::vector<std::string> errors, questions;
    // Answer to every save question; it stays Cancel unless a test sets it.
    TAnswer answer = TAnswer::Cancel;
    // Returned as the region file name for a save; left empty it stands for a dialog the user
    // cancelled, as the close test shows.
    std::optional<std::string> regionName;
    // Stays mrNone until the form calls CloseWindow; tests reset it to mrNone before they ask
    // again.
    TModalResult closed = mrNone;
    int refused = 0;
};

class CutterFormModelTest : public ::testing::Test {
protected:
    // Each test starts with a fresh home and a scratch directory. The six marker panels are 1002
    // pixels wide and the scroll panel has the same size. The form is built over these panels, the
    // recording view is attached, and a 100000-frame ramp is opened.
    void SetUp() override {
        platform::testsupport::useFreshHome();
        platform::setMainThread();
        dir = wavetest::scratchDir("form");
        // Each panel is cast to the shared base class, because a braced list needs a single
        // element type; this lets one loop set the bounds of all six.
        for (TMMMarkerPanelModel* p : {static_cast<TMMMarkerPanelModel*>(&strip), static_cast<TMMMarkerPanelModel*>(&ruler),
                                       static_cast<TMMMarkerPanelModel*>(&view), static_cast<TMMMarkerPanelModel*>(&volume),
                                       static_cast<TMMMarkerPanelModel*>(&fullRuler), static_cast<TMMMarkerPanelModel*>(&full)})
            p->SetBounds(1002, 60);
        scroll.SetSize(1002);
        // The form then acts on these very panels. The tests read marker, locator and selection
        // state straight from strip, view, volume and the others.
        form = std::make_unique<TCutterFormModel>(
            TCutterPanels{strip, ruler, view, volume, scroll, fullRuler, full});
        form->SetView(&formView);
        form->Document().OpenFile(writeRamp(dir / "ramp.wav", Frames).string());
    }
    // Drops the form while its panels, view and wave devices are all still alive.
    void TearDown() override { form.reset(); }

    // Length of the test ramp. Expected sizes are derived from it: deleting 10000..30000 leaves
    // Frames - 20000 = 80000.
    static constexpr int32_t Frames = 100000;
    platform::ScopedWaveDevices devices{"virtual"};
    fs::path dir;
    TMMMarkerPanelModel strip;
    TCutterTimeRulerModel ruler, fullRuler;
    TMMWaveEditorModel view, full;
    TMMEnvelopeModel volume;
    arranger::TScrollPanelModel scroll;
    FormView formView;
    std::unique_ptr<TCutterFormModel> form;
};

// After the file opens, each panel's range ends at the wave's length. Markers and the locator are
// pushed to all six panels.
TEST_F(CutterFormModelTest, MarksGoToEveryPanelAndSetTheWavesRangeAndPosition) {
    EXPECT_EQ(view.RangeMaxX(), Frames);
    EXPECT_EQ(volume.RangeMaxX(), Frames);
    EXPECT_EQ(scroll.RangeMax(), Frames);
    form->SetMarkers(1000, 50000);
    form->SetLocator(3000, false);
    for (const TMMMarkerPanelModel* p : {static_cast<TMMMarkerPanelModel*>(&strip), static_cast<TMMMarkerPanelModel*>(&ruler),
                                         static_cast<TMMMarkerPanelModel*>(&view), static_cast<TMMMarkerPanelModel*>(&volume),
                                         static_cast<TMMMarkerPanelModel*>(&fullRuler), static_cast<TMMMarkerPanelModel*>(&full)}) {
        EXPECT_EQ(p->MarkerA(), 1000);
        EXPECT_EQ(p->MarkerB(), 50000);
        EXPECT_EQ(p->Locator(), 3000);
    }
    // Marker A and marker B become the wave's start and end positions.
    EXPECT_EQ(form->Document().Wave().GetStartPos(), 1000);
    EXPECT_EQ(form->Document().Wave().GetEndPos(), 50000);
    // The wave's position counts from marker A: locator 3000 minus A 1000 gives 2000.
    EXPECT_EQ(form->Document().Wave().GetPosition(), 2000);
}

TEST_F(CutterFormModelTest, ASelectionInOneViewShowsInTheOther) {
    // Mouse coordinates come from ValueToX, so the drag covers samples 20000..40000 whatever the
    // zoom; y 30 lies inside the 60-pixel panels.
    full.ButtonDown(TMouseButton::mbLeft, 0, full.ValueToX(20000), 30);
    full.ButtonMove(0, full.ValueToX(40000), 30);
    full.ButtonUp(TMouseButton::mbLeft, 0, full.ValueToX(40000), 30);
    EXPECT_TRUE(view.HasSelection());
    EXPECT_EQ(view.SelStart(), full.SelStart());
    EXPECT_EQ(view.SelEnd(), full.SelEnd());
}

// With the locator at 5000 and p samples per pixel: PageUp gives 5000 + 10p, PageDown brings it
// back to 5000, and Left gives 5000 - p.
TEST_F(CutterFormModelTest, PageKeysMoveTheLocatorByTenPixelsWorth) {
    form->SetVisibleRange(0, 10000);
    form->SetLocator(5000, false);
    const int32_t pixel = form->SamplesPerPixel();
    EXPECT_TRUE(form->Key(TCutterKey::PageUp));
    EXPECT_EQ(form->Locator(), 5000 + 10 * pixel);
    EXPECT_TRUE(form->Key(TCutterKey::PageDown));
    EXPECT_TRUE(form->Key(TCutterKey::Left));
    EXPECT_EQ(form->Locator(), 5000 - pixel);
    // End jumps to the last frame, and the scroll slider has to follow it to the end.
    EXPECT_TRUE(form->Key(TCutterKey::End));
    EXPECT_EQ(form->Locator(), Frames);
    EXPECT_GE(scroll.SliderMax(), Frames - 1) << "the view followed the locator";
    EXPECT_TRUE(form->Key(TCutterKey::Enter));
    // Key returns false for a key it does not take.
    EXPECT_FALSE(form->Key(TCutterKey::Other));
}

TEST_F(CutterFormModelTest, TheEditMenuOffersWhatTheSelectionAndClipAllow) {
    TEditMenuState s = form->EditMenuState();
    // The designated initializer leaves every other field false. With no selection and no clip,
    // only Select All is offered.
    EXPECT_EQ(s, TEditMenuState{.SelectAll = true});
    form->SelectAll();
    s = form->EditMenuState();
    EXPECT_TRUE(s.Copy);
    EXPECT_FALSE(s.Cut) << "the whole wave cannot be cut";
    // A 2000-sample copy puts a clip in the document. That is what turns on Paste and Paste New
    // here.
    form->SetSelection(1000, 3000);
    form->CopyCommand();
    s = form->EditMenuState();
    EXPECT_TRUE(s.Cut && s.Delete && s.Trim && s.Paste && s.PasteNew);
    EXPECT_FALSE(s.Mix);
    // Nothing has been edited yet, so there is nothing to undo.
    EXPECT_FALSE(s.Undo);
    form->DeleteCommand();
    EXPECT_TRUE(form->EditMenuState().Undo);
    // Adding a cut straight through the document also takes Select All away.
    form->Document().SkipSelection(10, 20);
    EXPECT_FALSE(form->EditMenuState().SelectAll) << "a wave with cuts";
}

// PanelPressed and PanelReleased bracket the drag, so its two moves make one undo record. The
// envelope's New and Scale commands each push a record of their own, giving three. Undo then goes
// back in reverse order.
TEST_F(CutterFormModelTest, ADragOfMarkerAIsOneUndoRecordAndMenuCommandsPushTheirs) {
    form->SetMarkers(1000, 90000);
    form->PanelPressed();
    // Presses on marker A as drawn if the strip reports a drawn position (0 or more). Otherwise it
    // presses on the pixel computed for sample 1000.
    strip.ButtonDown(TMouseButton::mbLeft, 0, strip.DrawnMarkerAX() >= 0 ? strip.DrawnMarkerAX() : strip.ValueToX(1000), 10);
    strip.ButtonMove(0, strip.ValueToX(5000), 10);
    strip.ButtonMove(0, strip.ValueToX(8000), 10);
    strip.ButtonUp(TMouseButton::mbLeft, 0, strip.ValueToX(8000), 10);
    form->PanelReleased();
    // Only checks that the drag moved A; the exact sample is not asserted.
    ASSERT_NE(form->MarkerA(), 1000);
    EXPECT_EQ(form->Document().UndoStack().Count(), 1);
    EXPECT_TRUE(form->Document().Modified());

    // The menu is opened at sample 50000, which is where New places its point.
    form->OpenEnvelopeMenu(volume.ValueToX(50000), 10);
    form->EnvelopeNew();
    form->EnvelopeScale(true);
    EXPECT_EQ(form->Document().UndoStack().Count(), 3);
    ASSERT_TRUE(form->Undo());
    ASSERT_TRUE(form->Undo());
    // Two undos take back Scale and New, leaving the envelope with its two original points.
    EXPECT_EQ(volume.PointCount(), 2);
    ASSERT_TRUE(form->Undo());
    // The third undo restores the drag's starting value on both the form and the strip.
    EXPECT_EQ(form->MarkerA(), 1000);
    EXPECT_EQ(strip.MarkerA(), 1000);
    // A fourth undo finds an empty stack. It returns false and reports SNoUndo through ErrorBox.
    EXPECT_FALSE(form->Undo());
    EXPECT_EQ(formView.errors, std::vector<std::string>{SNoUndo});
}

TEST_F(CutterFormModelTest, AddingAMarkerCanBeUndoneButEditingCannot) {
    // With false and -1 here, and true and 0 at the second call, the menu switches between
    // off-marker commands (Add, Find, Set A/B) and on-marker commands (Edit, Delete).
    const TMarkerMenuState menu = form->OpenMarkerMenu(false, strip.ValueToX(30000), -1);
    EXPECT_TRUE(menu.Add && menu.Find && menu.SetA && menu.SetB);
    EXPECT_FALSE(menu.Edit || menu.Delete);
    TCutMarkerEditorModel editor;
    form->BeginAddMarker(editor);
    // Ending the editor with true commits it; the added marker pushes one undo record.
    form->EndMarkerEditor(editor, true);
    ASSERT_EQ(form->Document().Markers().Count(), 1);
    EXPECT_EQ(form->Document().UndoStack().Count(), 1);

    const TMarkerMenuState onMarker = form->OpenMarkerMenu(true, 0, 0);
    EXPECT_TRUE(onMarker.Edit && onMarker.Delete);
    EXPECT_FALSE(onMarker.Add || onMarker.Find || onMarker.SetA);
    form->BeginEditMarker(editor);
    editor.Name = "renamed";
    form->EndMarkerEditor(editor, true);
    // The rename leaves the record count at 1, so editing is not undoable.
    EXPECT_EQ(form->Document().UndoStack().Count(), 1);
    form->DeleteMarker();
    EXPECT_EQ(form->Document().Markers().Count(), 0);
    ASSERT_TRUE(form->Undo());
    // The undo after DeleteMarker restores the marker together with its renamed name.
    EXPECT_EQ(form->Document().Markers().Markers(0).Name.str(), "renamed");
}

TEST_F(CutterFormModelTest, YesClosesOnlyAfterASaveThatWorked) {
    form->SkipSelection();
    form->Document().SetModified(true);
    formView.answer = TAnswer::Yes;
    // regionName is empty here, so the save dialog counts as cancelled. RequestClose returns false
    // and the window stays open.
    EXPECT_FALSE(form->RequestClose()) << "the save dialog was cancelled";
    EXPECT_EQ(formView.closed, mrNone);
    // The "missing" subdirectory is never created, so writing there fails. The document stays
    // modified and the window stays open.
    formView.regionName = (dir / "missing" / "x.cut").string();
    EXPECT_FALSE(form->RequestClose()) << "the save failed";
    EXPECT_EQ(formView.closed, mrNone);
    EXPECT_TRUE(form->Document().Modified());
    // Only a save that works closes the window with mrOk.
    formView.regionName = (dir / "saved.cut").string();
    EXPECT_TRUE(form->RequestClose());
    EXPECT_EQ(formView.closed, mrOk);
    EXPECT_TRUE(fs::exists(dir / "saved.cut"));
    // Saving x.cut also writes the wave beside it under the same stem.
    EXPECT_TRUE(fs::exists(dir / "saved.wav"));

    formView.closed = mrNone;
    form->Document().SetModified(true);
    // No closes with mrCancel and saves nothing.
    formView.answer = TAnswer::No;
    EXPECT_TRUE(form->RequestClose());
    EXPECT_EQ(formView.closed, mrCancel);
}

TEST_F(CutterFormModelTest, InArrangerModeYesClosesWithoutSavingAndFileCommandsAreRefused) {
    // Arranger mode: the view draws spikes and the playback device gets the 10 buffers passed as
    // the first argument.
    form->SetupCutterForm(10, -1, true);
    EXPECT_EQ(view.Kind(), TMMWaveEditorKind::ekSpikes);
    EXPECT_EQ(form->Playback().WaveOut().NumBuffers(), 10);
    form->Document().SetModified(true);
    formView.answer = TAnswer::Yes;
    // regionName is still unset, which in normal mode means a cancelled save. The close works here
    // anyway, so no save was attempted.
    EXPECT_TRUE(form->RequestClose());
    EXPECT_EQ(formView.closed, mrOk);
    EXPECT_FALSE(form->OpenFile((dir / "ramp.wav").string()));
    // A default TMarkerMenuState offers nothing at all.
    EXPECT_EQ(form->OpenMarkerMenu(false, 10, -1), TMarkerMenuState{});
}

// While a long edit runs, the window handles the user's clicks: every
// command they reach is refused, so the edit's result is whole and nothing
// else changed. Export Selection would reuse the wave the edit reads.
TEST_F(CutterFormModelTest, WhileAnEditRunsEveryOtherCommandIsRefusedAndTheResultIsWhole) {
    TMMMarkerList& markers = form->Document().Markers();
    // Marker at 90000, after the span to be deleted. The delete of 20000 frames moves it to 70000.
    markers.AddMarker(marker(1, 90000));
    // Clears Modified so that the marker set-up does not count as a change.
    form->Document().SetModified(false);
    // Collects the fade envelope's levels, so the state after the edit can be compared with this
    // snapshot.
    const auto levels = [&] {
        std::vector<int32_t> out;
        for (const PosLevel& p : points(form->Document().Fades()))
            out.push_back(p.Level);
        return out;
    };
    const std::vector<int32_t> fades = levels();
    const fs::path exported = dir / "exported.wav";
    // Each entry pairs a name for SCOPED_TRACE with one command. Some entries check the return
    // value that signals refusal; the rest are judged by the state checked after the edit.
    const std::pair<const char*, std::function<void()>> clicks[] = {
        {"Export Selection", [&] { EXPECT_FALSE(form->ExportSelection(exported.string())); }},
        {"Skip Selection", [&] { form->SkipSelection(); }},
        {"Zoom Selection", [&] { form->ZoomSelection(); }},
        {"Play Selection", [&] { form->PlaySelection(); }},
        {"the marker menu", [&] { EXPECT_FALSE(form->OpenMarkerMenu(false, strip.ValueToX(90000), -1).Offered()); }},
        {"Delete Marker", [&] { form->SetCurrentMarker(0); form->DeleteMarker(); }},
        {"Set A Marker", [&] { form->SetAMarker(); }},
        {"Set B Marker", [&] { form->SetBMarker(); }},
        {"the envelope menu", [&] { EXPECT_FALSE(form->OpenEnvelopeMenu(volume.ValueToX(50000), 10).Open); }},
        {"New point", [&] { form->EnvelopeNew(); }},
        {"Scale Up", [&] { form->EnvelopeScale(true); }},
        {"Clear", [&] { form->EnvelopeClear(); }},
        {"the edit menu", [&] { EXPECT_EQ(form->EditMenuState(), TEditMenuState{}); }},
        {"Copy", [&] { form->CopyCommand(); }},
        {"Trim", [&] { form->TrimCommand(); }},
        {"Undo", [&] { EXPECT_FALSE(form->Undo()); }},
        {"a panel's mouse", [&] { EXPECT_TRUE(form->PanelMouse(TMouseButton::mbRight, true, false, 50000)); }},
        {"a key", [&] { EXPECT_FALSE(form->Key(TCutterKey::Space)); }},
        {"Play", [&] { form->Play(); }},
        {"closing", [&] { EXPECT_FALSE(form->RequestClose()); }},
    };
    // Proves that progress was reported at all; otherwise none of the clicks would have run.
    bool clicked = false;
    formView.duringProgress = [&] {
        // A failing ASSERT inside the lambda only returns from the lambda. The test then fails at
        // the check on clicked.
        ASSERT_TRUE(form->OperationRunning());
        for (const auto& [name, click] : clicks) {
            SCOPED_TRACE(name);
            click();
        }
        clicked = true;
    };
    form->SetSelection(10000, 30000);
    form->DeleteCommand();
    ASSERT_TRUE(clicked) << "the edit reported its progress";
    EXPECT_FALSE(form->OperationRunning());

    // The edit's result: the ramp less 10000..30000, whole.
    wavetest::Bytes expected = rampBytes(10000);
    const wavetest::Bytes rest = rampBytes(Frames - 30000, 30000);
    expected.insert(expected.end(), rest.begin(), rest.end());
    // 100000 - 20000 = 80000 frames are left.
    EXPECT_EQ(form->Document().Wave().DataSize(), Frames - 20000);
    EXPECT_TRUE(waveData(form->Document().Wave().FileName()) == expected) << "the result was cut short";
    // Nothing else happened.
    EXPECT_FALSE(fs::exists(exported));
    EXPECT_EQ(form->Document().Cuts().Count(), 0);
    ASSERT_EQ(markers.Count(), 1);
    // 90000 - 20000 = 70000: the marker shifts back by the deleted length.
    EXPECT_EQ(markers.Markers(0).Offset, 70000);
    EXPECT_EQ(levels(), fades);
    EXPECT_EQ(form->Document().UndoStack().Count(), 1) << "only the edit's own record";
    // A zero clip length shows that the Copy issued during the edit did nothing.
    EXPECT_EQ(form->Document().ClipLength(), 0);
    EXPECT_FALSE(form->Playing());
    EXPECT_EQ(formView.closed, mrNone);
    EXPECT_TRUE(formView.errors.empty());
    // Afterwards the commands work again.
    form->SetSelection(1000, 2000);
    EXPECT_TRUE(form->EditMenuState().Copy);
    form->SkipSelection();
    // A skip made after the edit adds exactly one cut, so commands work again.
    EXPECT_EQ(form->Document().Cuts().Count(), 1);
}

// A shortcut may start an edit while a button is held on a panel: the
// panel still gets the release that ends its drag, and nothing else.
TEST_F(CutterFormModelTest, ADragBegunBeforeAnOperationStillEnds) {
    // PanelPressed opens a drag before the delete starts.
    form->SetSelection(10000, 30000);
    form->PanelPressed();
    bool released = false;
    formView.duringProgress = [&] {
        // PanelMouse returns true when the form swallows the event and false when it lets it
        // through to the panel. During the operation a move is swallowed but the release goes
        // through.
        EXPECT_TRUE(form->PanelMouse(TMouseButton::mbLeft, false, false, 20000)) << "a move is taken";
        EXPECT_FALSE(form->PanelMouse(TMouseButton::mbLeft, false, true, 20000)) << "the release reaches the panel";
        released = true;
    };
    form->DeleteCommand();
    EXPECT_TRUE(released);
    // The delete still ran whole.
    EXPECT_EQ(form->Document().Wave().DataSize(), Frames - 20000);
    // Closes the bracket opened by PanelPressed.
    form->PanelReleased();
}

// Opening a wave builds its overview with progress, the window handling
// clicks meanwhile: the load is an operation like the edits.
TEST_F(CutterFormModelTest, WhileAWaveLoadsItsOverviewCommandsAreRefused) {
    form->SetSelection(1000, 5000);
    // A 300000-frame file, so the load is long enough to report progress.
    const fs::path other = writeRamp(dir / "other.wav", 3 * Frames);
    const fs::path exported = dir / "part.wav";
    bool clicked = false;
    formView.duringProgress = [&] {
        EXPECT_TRUE(form->OperationRunning());
        form->SkipSelection();
        EXPECT_FALSE(form->ExportSelection(exported.string()));
        form->EnvelopeScale(true);
        form->CopyCommand();
        clicked = true;
    };
    // Opens through the form, not the document, so the load runs as an operation.
    ASSERT_TRUE(form->OpenFile(other.string()));
    ASSERT_TRUE(clicked) << "the overview's progress came";
    EXPECT_FALSE(form->OperationRunning());
    EXPECT_EQ(form->Document().Wave().DataSize(), 3 * Frames);
    EXPECT_EQ(form->Document().Cuts().Count(), 0);
    EXPECT_FALSE(fs::exists(exported));
    // A freshly loaded wave has no undo records, no clip, and is not modified. So the skip, scale
    // and copy issued during the load left no trace.
    EXPECT_EQ(form->Document().UndoStack().Count(), 0);
    EXPECT_EQ(form->Document().ClipLength(), 0);
    EXPECT_FALSE(form->Document().Modified());
}

TEST_F(CutterFormModelTest, AWaveThatIsAllCutPopsThePlayButtonUp) {
    // One cut covers frames 0..Frames, so nothing is left to play.
    form->Document().Cuts().AddCut(cut(0, Frames));
    // The cut list is changed directly, then CutsEdited is called before Play.
    form->Document().CutsEdited();
    form->SetPlayEnabled(true);
    form->Play();
    // Play is refused exactly once, which lets the view pop the play button up.
    EXPECT_EQ(formView.refused, 1);
    EXPECT_FALSE(form->Playing());
}

} // namespace
