// The copy window offscreen over image drives and a fake main window: the
// stored drive chosen, captions, the track list as it is drawn, copies run
// through the progress dialog (completed and aborted), the disc taken out and
// another put in, and the drive settings dialog.
#include "cdcopy/tests/cd_fixtures.h"
#include "cdcopy/tests/cd_peers.h"
#include "cdcopy/tests/fake_host.h"
#include "cdcopy/tests/read_gate.h"

#include "cdcopy/cd_copy_settings.h"
#include "cdcopy/ui/cd_config_dlg.h"
#include "cdcopy/ui/cd_form.h"
#include "cdcopy/ui/copy_dlg.h"
#include "cdcopy/ui/track_list_box.h"

#include "engine/reg_value.h"

#include "platform/program_arguments.h"
#include "platform/testing/test_home.h"
#include "platform/user_message.h"

#include "show/language_texts.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>

#include <fstream>
#include <thread>

namespace {

using namespace cdtest;
using cdcopy::ui::TCDConfigDlg;
using cdcopy::ui::TCDForm;
using cdcopy::ui::TCopyDlg;
namespace fs = std::filesystem;

// Texts are looked up by number in the loaded language library, the same source as the form's
// captions.
QString text(int32_t Number) {
    return QString::fromStdString(show::LLStr(Number));
}

// Spins Qt's event loop 10 ms at a time, with a 1 ms sleep so other threads can run. It gives up
// after 20,000 ms, and callers assert afterwards.
void pumpUntil(const std::function<bool()>& Done) {
    QElapsedTimer t;
    t.start();
    while (!Done() && t.elapsed() < 20000) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

class CDForm : public ::testing::Test {
protected:
    void SetUp() override {
        platform::testsupport::useFreshHome();
        show::LoadLanguageLibrary();
        previous = platform::setUserMessageHandler([this](std::string_view Text) { messages.emplace_back(Text); });
        // The save dialog is replaced by a hook that counts each request and returns saveAnswer.
        // No dialog opens, and tests can tell whether one was asked for.
        TCDForm::SetSaveDialogHook([this](QWidget*) -> std::optional<QString> {
            ++saveAsked;
            return saveAnswer;
        });
        disc = standardDisc(testName());
    }
    void TearDown() override {
        // The hook is held by TCDForm itself, so it is cleared here. Arguments set by a test, such
        // as -G, are cleared too, and pending events run before the next test.
        TCDForm::SetSaveDialogHook(nullptr);
        platform::setUserMessageHandler(previous);
        platform::clearProgramArguments();
        QApplication::processEvents();
    }

    std::shared_ptr<image::TImageDrive> addDrive(const fs::path& Sheet) {
        auto d = drives.add();
        std::string error;
        EXPECT_TRUE(d->InsertDisc(Sheet, error)) << error;
        return d;
    }

    // A missing child is reported by its object name and comes back as nullptr.
    template <class T> static T* child(QObject& Parent, const char* Name) {
        T* c = Parent.findChild<T*>(Name);
        EXPECT_NE(c, nullptr) << Name;
        return c;
    }

    /// Clicks Start with the track at Row chosen, into File.
    TCopyDlg* startCopy(TCDForm& Form, int Row, const fs::path& File) {
        // The row is chosen and saveAnswer set before the click, since the click asks the hook.
        // The result is nullptr when the copy is refused.
        child<QListWidget>(Form, "ListBox")->setCurrentRow(Row);
        saveAnswer = QString::fromStdString(File.string());
        child<QPushButton>(Form, "CopyBtn")->click();
        return Form.CopyDialog();
    }

    DriveSet drives{Reach::Direct};
    ScopedCDDriveNodes scoped{drives.nodes()};
    FakeHost host;
    TTestDisc disc;
    std::vector<std::string> messages;
    platform::UserMessageHandler previous;
    std::optional<QString> saveAnswer;
    int saveAsked = 0;
};

TEST_F(CDForm, AStoredDriveBeyondTheListSelectsTheLastAndTheCaptionsComeFromTheTexts) {
    addDrive(disc.Cue);
    addDrive(disc.Cue);
    // With two drives, a stored DeviceID of 5 falls back to index 1, the last.
    engine::RegWriteValue(platform::HKEY_CURRENT_USER, cdcopy::kDACKey, "DeviceID",
                          engine::RegVariant::fromInteger(5));
    TCDForm form(host);
    form.show();
    auto* combo = child<QComboBox>(form, "DevCombo");
    ASSERT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->currentIndex(), 1);
    EXPECT_EQ(combo->itemText(1), "<img1:>  KALEON CD IMAGE");
    EXPECT_EQ(combo->maxVisibleItems(), 6);
    EXPECT_EQ(form.windowTitle(), text(308));
    EXPECT_EQ(child<QPushButton>(form, "CopyBtn")->text(), text(17));
    EXPECT_EQ(child<QToolButton>(form, "btnEject")->toolTip(), text(325));
    auto* header = child<QHeaderView>(form, "Header");
    EXPECT_EQ(header->model()->headerData(3, Qt::Horizontal).toString(), text(313));
    EXPECT_EQ(header->sectionSize(0), 80);
    // Equal minimum and maximum widths fix the window at 438 pixels.
    EXPECT_EQ(form.minimumWidth(), 438);
    EXPECT_EQ(form.maximumWidth(), 438);
    EXPECT_EQ(form.maximumHeight(), 1000);
    EXPECT_EQ(child<QListWidget>(form, "ListBox")->count(), 3);
    EXPECT_EQ(child<QListWidget>(form, "ListBox")->currentRow(), 0);
    // The player buttons wait for the first tick.
    EXPECT_FALSE(child<QToolButton>(form, "btnPlay")->isEnabled());
    form.TimerTimer();
    EXPECT_TRUE(child<QToolButton>(form, "btnPlay")->isEnabled());
    EXPECT_EQ(child<QLabel>(form, "StatusPanel1")->text(), text(315));
}

TEST_F(CDForm, EachLineShowsItsPictureAndItsFieldsUnderTheHeader) {
    // One sector of audio with a gap before the next track makes a track of
    // 4:03.12 without a file of that size.
    const fs::path dir = disc.Cue.parent_path();
    // Two sectors of 0x11 bytes make the whole audio file.
    std::ofstream(dir / "one.bin", std::ios::binary) << std::string(2 * 2352, '\x11');
    // Track 2's INDEX 01 sits one frame into the file, and its PREGAP of 04:03:11 adds to that.
    // Track 1 therefore lasts 04:03:11 + 1 frame = 4:03.12, shown as 40.91 MB.
    std::ofstream(dir / "long.cue") << "FILE \"one.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n"
                                       "TRACK 02 MODE1/2352\nPREGAP 04:03:11\nINDEX 01 00:00:01\n";
    addDrive(dir / "long.cue");
    TCDForm form(host);
    form.show();
    auto* list = child<QListWidget>(form, "ListBox");
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(0)->text(), "01\t0:00:02.00\t0:04:03.12\t40.91 MB");
    QApplication::processEvents();
    // The grab comes after processEvents, once the list has been laid out and drawn.
    const QImage shot = list->viewport()->grab().toImage();
    const QRect first = list->visualItemRect(list->item(0));
    const QRect second = list->visualItemRect(list->item(1));
    // The audio and the data picture differ, at the left of their lines.
    EXPECT_NE(shot.copy(0, first.top(), 16, 16), shot.copy(0, second.top(), 16, 16));
    // The second field (start) stands under the second section: its text
    // begins right of x = 80.
    const auto inkBetween = [&](const QRect& Line, int From, int To) {
        // Counts pixels in the line's rows from From to To whose colour differs from the pixel at
        // (From, top), taken as the background.
        int ink = 0;
        for (int x = From; x < To; ++x)
            for (int y = Line.top(); y <= Line.bottom(); ++y)
                ink += shot.pixelColor(x, y) != shot.pixelColor(From, Line.top());
        return ink;
    };
    // The first section is 80 pixels wide. Ink past x 82 shows the start field under the second
    // section, and blank columns 60 to 79 show the number field ending before it.
    EXPECT_GT(inkBetween(second, 82, 150), 0);
    EXPECT_EQ(inkBetween(second, 60, 79), 0) << "the first field ends before the second section";
}

TEST_F(CDForm, ADataTrackIsNotCopied) {
    addDrive(disc.Cue);
    TCDForm form(host);
    // Row 2 is the data track. It is refused with text 317 before the save hook is asked, so
    // saveAsked stays 0 and no file is made.
    EXPECT_EQ(startCopy(form, 2, disc.Cue.parent_path() / "data.wav"), nullptr);
    EXPECT_EQ(messages, std::vector<std::string>{show::LLStr(317)});
    EXPECT_EQ(saveAsked, 0);
    EXPECT_FALSE(fs::exists(disc.Cue.parent_path() / "data.wav"));
}

TEST_F(CDForm, AScriptedCopyWritesTheTrackAndTheWindowGoesOn) {
    addDrive(disc.Cue);
    TCDForm form(host);
    form.show();
    const fs::path wave = disc.Cue.parent_path() / "Track.wav";
    TCopyDlg* dlg = startCopy(form, 1, wave);
    ASSERT_NE(dlg, nullptr);
    // The save hook was asked exactly once, for the chosen file.
    EXPECT_EQ(saveAsked, 1);
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_EQ(dlg->windowTitle(), "Kopiere...");
    EXPECT_FALSE(form.Model().TimerEnabled()) << "the window's tick rests during the copy";
    // The form drops its dialog pointer when the copy ends, and that is what the wait watches for.
    pumpUntil([&] { return form.CopyDialog() == nullptr; });
    ASSERT_EQ(form.CopyDialog(), nullptr);
    EXPECT_TRUE(form.Model().TimerEnabled());
    EXPECT_EQ(soxSamples(wave), disc.TrackBytes(1));
    // 225 sectors × 588 frames give 132,300 samples, as 16-bit little-endian PCM.
    EXPECT_EQ(ffprobeDescription(wave), "pcm_s16le,44100,2,132300");
    EXPECT_TRUE(messages.empty()) << messages.front();
}

TEST_F(CDForm, AbortStopsTheCopyAndLeavesAShorterValidWave) {
    addDrive(disc.Cue);
    TCDForm form(host);
    form.show();
    ReadGate gate;
    // The gate is attached to the form's own reader, so the copy that the dialog starts is the one
    // held.
    gate.attach(form.Model().Reader(), 5);
    const fs::path wave = disc.Cue.parent_path() / "aborted.wav";
    TCopyDlg* dlg = startCopy(form, 0, wave);
    ASSERT_NE(dlg, nullptr);
    // The copy is held mid-track, so the gauge must stand between 0 and its maximum.
    pumpUntil([&] { return gate.held(); });
    // The 70 ms timer moves the gauge while the copy runs.
    auto* meter = child<QProgressBar>(*dlg, "Meter1");
    pumpUntil([&] { return meter->value() > 0; });
    EXPECT_GT(meter->value(), 0);
    EXPECT_LT(meter->value(), meter->maximum());
    // Abort does not close the dialog. It stays until the held copy is released and stops.
    child<QPushButton>(*dlg, "btnAbort")->click();
    EXPECT_TRUE(dlg->isVisible()) << "the dialog waits for the copy's stop";
    gate.release();
    pumpUntil([&] { return form.CopyDialog() == nullptr; });
    ASSERT_EQ(form.CopyDialog(), nullptr);
    EXPECT_FALSE(shortenedCopy(wave, disc.TrackBytes(0)).empty());
    // Only the rate, channel count and bit depth are compared. The sample count is left out, since
    // the abort ends the copy short.
    EXPECT_EQ(soxiDescription(wave).substr(0, 11), "44100 2 16 ");
}

TEST_F(CDForm, ARemovedDiscEmptiesTheListAndAnotherDiscFillsItAgain) {
    auto drive = addDrive(disc.Cue);
    TCDForm form(host);
    auto* list = child<QListWidget>(form, "ListBox");
    auto* panel = child<QLabel>(form, "StatusPanel1");
    // Removing the disc before any tick leaves the first tick to empty the list, clear the second
    // panel and disable copying.
    drive->RemoveDisc();
    form.TimerTimer();
    EXPECT_EQ(panel->text(), text(316));
    EXPECT_EQ(list->count(), 0);
    EXPECT_FALSE(child<QPushButton>(form, "CopyBtn")->isEnabled());
    EXPECT_EQ(child<QLabel>(form, "StatusPanel2")->text(), "");
    // One audio track of 75 sectors: 1 s, 75 × 2352 = 176,400 bytes, shown as 0.17 MB.
    const TTestDisc other = cdcopy::testing::MakeTestDisc(disc.Cue.parent_path(), "other", {{true, 75}});
    std::string error;
    ASSERT_TRUE(drive->InsertDisc(other.Cue, error));
    form.TimerTimer();
    EXPECT_EQ(panel->text(), text(315));
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->item(0)->text(), "01\t0:00:02.00\t0:00:01.00\t0.17 MB");
    EXPECT_TRUE(child<QPushButton>(form, "CopyBtn")->isEnabled());
}

TEST_F(CDForm, TheDriveSettingsRoundTripThroughTheirDialog) {
    addDrive(disc.Cue);
    // The host holds known values before the form opens, so their return after OK can be checked.
    host.displays = {1, 4, 1, 4, 6, 20};
    {
        TCDForm form(host);
        form.show();
        child<QToolButton>(form, "btnOptions")->click();
        TCDConfigDlg* dlg = form.ConfigDialog();
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(dlg->windowTitle(), text(328));
        EXPECT_EQ(child<QLabel>(*dlg, "PanelCDName")->text(), "<img0:>  KALEON CD IMAGE");
        auto* types = child<QComboBox>(*dlg, "comboDeviceType");
        ASSERT_EQ(types->count(), 24);
        // Item 0 is AutoDetect. The list's index follows the device type value, which is why
        // setCurrentIndex takes dtPLEXTOR below.
        EXPECT_EQ(types->itemText(0), "AutoDetect");
        EXPECT_TRUE(types->isEnabled());
        EXPECT_TRUE(child<QRadioButton>(*dlg, "radioBurst")->isChecked());
        types->setCurrentIndex(dtPLEXTOR);
        child<QRadioButton>(*dlg, "radioSectorsync")->setChecked(true);
        child<QSpinBox>(*dlg, "edBlockCount")->setValue(12);
        // OK applies the values to the form's reader. processEvents lets the dialog finish
        // closing.
        child<QPushButton>(*dlg, "OkBtn")->click();
        QApplication::processEvents();
        EXPECT_EQ(form.Model().Reader().CopyMode(), cmSync);
        // The form's own OK closes the window and gives the host its display values back.
        child<QPushButton>(form, "OkBtn")->click();
        EXPECT_EQ(host.displays, (TLevelDisplaySettings{1, 4, 1, 4, 6, 20}));
    }
    TCDForm again(host);
    child<QToolButton>(again, "btnOptions")->click();
    TCDConfigDlg* dlg = again.ConfigDialog();
    ASSERT_NE(dlg, nullptr);
    // A new form shows the stored type, mode and block count in its dialog. Cancel leaves them as
    // they are.
    EXPECT_EQ(dlg->Values(), (TCDConfigValues{dtPLEXTOR, cmSync, 12}));
    child<QPushButton>(*dlg, "CancelBtn")->click();
}

TEST_F(CDForm, TheCommandSetCannotBeChosenWhenTheKernelsControlsReachTheDrive) {
    addDrive(disc.Cue);
    // With -G the type choice is disabled, and the drive line names the generic device in place of
    // vendor and product.
    platform::setProgramArguments({"-G"});
    TCDForm form(host);
    child<QToolButton>(form, "btnOptions")->click();
    ASSERT_NE(form.ConfigDialog(), nullptr);
    EXPECT_FALSE(child<QComboBox>(*form.ConfigDialog(), "comboDeviceType")->isEnabled());
    EXPECT_EQ(child<QLabel>(*form.ConfigDialog(), "PanelCDName")->text(), "<img0:>  Generic Linux Device");
}

} // namespace
