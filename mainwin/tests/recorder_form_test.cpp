// The recorder window on the offscreen platform: the record button's whole
// round (SYNC off, file asked, window open, recording by hand, insert, the
// main window's button and SYNC back), and the controls following the model.
#include "mainwin/tests/recorder_fixtures.h"
#include "mainwin/testing/recorder_host_stub.h"
#include "mainwin/ui/recorder_form.h"
#include "mainwin/ui/recorder_launch.h"

#include "show/language_texts.h"

#include "engine/ui/mm_displays.h"
#include "engine/ui/mm_slider.h"
#include "engine/ui/mm_speed_button.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

namespace {
using namespace mainwin;
using namespace recordertest;
using mainwin::testing::TRecorderHostStub;
using mainwin::ui::TRecordForm;

// Finds the child widget of type T by its object name; a missing or differently typed child fails
// the test with that name and yields null.
template <typename T>
T* child(QWidget* Form, const char* Name) {
    T* w = Form->findChild<T*>(Name);
    EXPECT_NE(w, nullptr) << Name;
    return w;
}

/// Moves the clock in 10 ms steps and lets the window's loop run; each step
/// waits until the input has handed on what is due since From (in clock
/// microseconds) and the writer is idle, as real time would let them.
void run(platform::ManualClock& Clock, platform::VirtualWaveDevice& Device, TRecordForm& Form, int64_t From,
         int Ms) {
    for (int t = 0; t < Ms; t += 10) {
        Clock.advance(10000);
        Device.settle();
        // Bytes the input must have offered by now, counted as in RecorderBench::dueBytes: 500 ms
        // after From give 22050 frames, that is 88200 bytes, rounded down to whole input buffers.
        const int64_t due = (Clock.microseconds() - From) * 44100 / 1000000 * 4 /
                            TRecorderModel::InputBufferSize * TRecorderModel::InputBufferSize;
        // Real time is polled until the input has caught up and the ring buffer's writer is idle;
        // the manual clock alone would race far ahead of both threads.
        ASSERT_TRUE(pollFor([&] {
            return Form.Model().Switch().OfferedBytes() >= due && !Form.Model().WavRingBuffer().Busy();
        }));
        // Lets the window's queued Qt events run once per step.
        QApplication::processEvents();
    }
}

// Runs the deletions queued by deleteLater, which a plain processEvents outside an event loop
// leaves pending, so a QPointer to a closed form turns null.
void deleteLater() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
}

TEST(RecordForm, TheRecordButtonsRoundFromSyncOffToTheArranger) {
    ASSERT_TRUE(show::LoadLanguageLibrary());
    const fs::path dir = wavetest::scratchDir("record-form");
    wavetest::writeWave(dir / "source.wav", 16, 2, 44100, wavetest::randomBytes(4 * 44100 * 4, 31));
    platform::ManualClock clock;
    platform::ScopedClock scopedClock(clock);
    platform::ScopedWaveDevices devices("virtual:source=" + (dir / "source.wav").string());
    TRecorderHostStub host;
    // With SYNC mode and output both on, the round must switch SYNC off first and back on at the
    // end.
    host.syncOutput = host.syncMode = true;
    FakeDialogs dialogs;
    // One queued name: the save dialog answers take.wav once and would cancel after that.
    dialogs.names = {(dir / "take.wav").string()};

    QPointer<TRecordForm> form = mainwin::ui::BtnRecordClick(host, dialogs, nullptr);
    // The input starts as the form opens, so the due bytes in run are counted from this instant.
    const int64_t started = clock.microseconds();
    ASSERT_TRUE(form);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->windowModality(), Qt::ApplicationModal);
    EXPECT_EQ(host.calls, (std::vector<std::string>{"sync off", "button down"}));
    EXPECT_EQ(form->windowTitle(), " KALEON Recorder");
    EXPECT_EQ(form->size(), QSize(371, 256));
    EXPECT_EQ(child<QLabel>(form, "PanelFileName")->toolTip().toStdString(), form->Model().PanelFileName());
    EXPECT_TRUE(child<QLabel>(form, "PanelFileName")->text().endsWith("TAKE.WAV"));
    EXPECT_FALSE(form->Model().PanelFileName().empty());

    auto* start = child<engine::TMMSpeedButton>(form, "BtnStart");
    auto* stop = child<engine::TMMSpeedButton>(form, "BtnStop");
    auto* insert = child<QPushButton>(form, "BtnInsert");
    auto* exit = child<QPushButton>(form, "BtnExit");
    auto* led = child<engine::TMMLight>(form, "MMLED1");
    EXPECT_EQ(start->Caption(), "Start");
    EXPECT_EQ(insert->text(), "Insert into the arranger");
    EXPECT_TRUE(start->isEnabled());
    EXPECT_FALSE(stop->isEnabled());
    EXPECT_FALSE(insert->isEnabled());

    // The source holds 705600 bytes, 4 s of 16-bit stereo at 44100 Hz, and the 500 + 1500 + 1500
    // ms moved here and below stay inside it; these first 500 ms only run the input before Start
    // is clicked.
    run(clock, *devices.virtualDevice(), *form, started, 500);
    start->Click();
    EXPECT_TRUE(start->Down());
    EXPECT_TRUE(stop->isEnabled());
    EXPECT_TRUE(led->Lit());
    EXPECT_FALSE(exit->isEnabled());
    run(clock, *devices.virtualDevice(), *form, started, 1500);
    stop->Click();
    EXPECT_FALSE(start->Down());
    EXPECT_FALSE(led->Lit());
    run(clock, *devices.virtualDevice(), *form, started, 1500);
    // Called by hand so the time panel shows the recorded length.
    form->Timer1Timer();
    EXPECT_NE(child<QLabel>(form, "PanelTime")->text(), " 0:00");
    ASSERT_TRUE(insert->isEnabled());

    insert->click();
    deleteLater();
    EXPECT_FALSE(form) << "the window goes once closed";
    // The host sees the old name replaced and the take inserted before the button comes up and
    // SYNC goes back on.
    EXPECT_EQ(host.calls, (std::vector<std::string>{"sync off", "button down", "replaced " + (dir / "take.wav").string(),
                                                    "insert " + (dir / "take.wav").string(), "button up", "sync on"}));
    // More than 44100 samples means over one second of the 1.5 s recorded reached the file.
    EXPECT_GT(soxi(dir / "take.wav").samples, 44100);
    EXPECT_TRUE(dialogs.warnings.empty());
}

TEST(RecordForm, TheControlsFollowTheModelAndTheCloseIsRemembered) {
    ASSERT_TRUE(show::LoadLanguageLibrary());
    const fs::path dir = wavetest::scratchDir("record-form-controls");
    // Resets the shared memory of the last close, so the slider opens at its first-opening value.
    RecorderMemory() = {}; // as the program starts
    platform::ManualClock clock;
    platform::ScopedClock scopedClock(clock);
    platform::ScopedWaveDevices devices("virtual");
    TRecorderHostStub host;
    FakeDialogs dialogs;

    // With no name queued the save dialog cancels and no form opens; SYNC mode being off, only the
    // button goes down and up.
    EXPECT_EQ(mainwin::ui::BtnRecordClick(host, dialogs, nullptr), nullptr) << "no file chosen";
    EXPECT_EQ(host.calls, (std::vector<std::string>{"button down", "button up"}));

    dialogs.names = {(dir / "take.wav").string()};
    QPointer<TRecordForm> form = mainwin::ui::BtnRecordClick(host, dialogs, nullptr);
    ASSERT_TRUE(form);
    auto* slider = child<engine::TMMSlider>(form, "AutoSlider");
    auto* level = child<QLabel>(form, "LblLevel");
    auto* box = child<QCheckBox>(form, "CBAutoStart");
    EXPECT_EQ(slider->Min(), -90);
    EXPECT_EQ(slider->Max(), -24);
    EXPECT_EQ(slider->Position(), -24) << "the first opening";
    EXPECT_EQ(level->text(), "- 24 dB");
    EXPECT_FALSE(box->isChecked());
    EXPECT_EQ(box->text(), "Start recording above the level");

    // OnChange is called by hand after SetPosition so the form's handler updates label and
    // threshold; -60 dB gives 33, as in ThresholdOf's table.
    slider->SetPosition(-60);
    slider->OnChange(slider);
    EXPECT_EQ(level->text(), "- 60 dB");
    EXPECT_EQ(form->Model().RecordThreshold(), 33);
    box->click();
    EXPECT_TRUE(form->Model().AutoStartChecked());

    auto* group = child<QGroupBox>(form, "SampleRateGroup");
    auto* rate48 = child<QRadioButton>(form, "SampleRate48");
    EXPECT_EQ(group->title(), " Sample rate ");
    EXPECT_EQ(rate48->text(), "48 kHz");
    ASSERT_TRUE(group->isEnabled());
    rate48->click();
    EXPECT_EQ(form->Model().RecordRate(), 48000);
    EXPECT_TRUE(rate48->isChecked());

    // Closing without recording writes slider and box into RecorderMemory and leaves no take file.
    form->reject(); // the window's close box
    deleteLater();
    EXPECT_FALSE(form);
    EXPECT_EQ(RecorderMemory().RecTriggerLevel, -60);
    EXPECT_TRUE(RecorderMemory().RecAutoStart);
    EXPECT_FALSE(fs::exists(dir / "take.wav")) << "nothing was recorded";
    EXPECT_EQ(host.calls.back(), "button up");
}

} // namespace
