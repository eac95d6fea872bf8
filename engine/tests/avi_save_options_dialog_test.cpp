// The AVI options dialog offscreen: its stream list and pages, rows greyed
// for the compressors that take no such value, the sound format by kind and
// attributes, and OK and Cancel on the request.
#include "engine/tests/avi_options_request.h"
#include "engine/ui/avi_save_options_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <gtest/gtest.h>

namespace engine {
namespace {

// The request starts with no video compressor, key frames every 7, 60000 bytes/s, and 16-bit
// stereo 44.1 kHz PCM sound.
TEST(AviSaveOptionsDialog, ShowsEachStreamsPageAndOkAppliesTheChosenSoundFormat) {
    avitest::TOptionsRequest r;
    TAVISaveOptionsDialog dialog(r.Request);
    dialog.show();
    // The dialog's widgets are reached by object name. A renamed widget fails the ASSERT rather
    // than crashing.
    auto* streams = dialog.findChild<QComboBox*>("streams");
    auto* pages = dialog.findChild<QStackedWidget*>("pages");
    ASSERT_TRUE(streams && pages);
    ASSERT_EQ(streams->count(), 2);
    // Each item reads "type: name", in the order of Request.Streams.
    EXPECT_EQ(streams->itemText(0), "Video: Video");
    EXPECT_EQ(streams->itemText(1), "Audio: Audio");

    auto* compressor = pages->widget(0)->findChild<QComboBox*>("compressor");
    ASSERT_TRUE(compressor);
    EXPECT_EQ(compressor->currentText(), "full frames (uncompressed)");
    auto* keyFrames = pages->widget(0)->findChild<QSpinBox*>("keyFrameEvery");
    auto* dataRate = pages->widget(0)->findChild<QSpinBox*>("dataRateKB");
    auto* quality = pages->widget(0)->findChild<QSpinBox*>("quality");
    ASSERT_TRUE(keyFrames && dataRate && quality);
    EXPECT_EQ(keyFrames->value(), 7);
    // 60000 bytes/s is shown in KB: 60000 / 1024 = 58.6, shown as 58.
    EXPECT_EQ(dataRate->value(), 58);
    EXPECT_FALSE(keyFrames->isEnabled()); // full frames take no rates
    // The data-rate check box is greyed along with its spin box.
    EXPECT_FALSE(pages->widget(0)->findChild<QCheckBox*>("dataRate")->isEnabled());
    EXPECT_FALSE(quality->isEnabled());

    // Choosing a stream in the combo box turns the stacked pages to that stream's page.
    streams->setCurrentIndex(1);
    EXPECT_EQ(pages->currentIndex(), 1);
    auto* tag = pages->widget(1)->findChild<QComboBox*>("formatTag");
    auto* attributes = pages->widget(1)->findChild<QComboBox*>("attributes");
    ASSERT_TRUE(tag && attributes);
    EXPECT_EQ(tag->currentText(), "PCM");
    // 44100 Hz x 2 channels x 2 bytes is 176400 bytes/s, shown as 172 KB/s.
    EXPECT_EQ(attributes->currentText(), "44.100 kHz, 16 Bit, Stereo, 172 KB/s");
    const int u8 = attributes->findText("22.050 kHz, 8 Bit, Mono, 22 KB/s");
    ASSERT_GE(u8, 0);
    attributes->setCurrentIndex(u8);
    // OK writes the chosen format into r.Audio.Format through the entry's Options pointer.
    dialog.findChild<QDialogButtonBox*>("buttons")->button(QDialogButtonBox::Ok)->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    const WaveFormatBlock applied = WaveFormatFromBytes(r.Audio.Format);
    const WaveFormatBlock wanted = avitest::TOptionsRequest::pcm(8, 1, 22050);
    // FormatsDiffer returning false means the applied bytes describe 8-bit mono 22.05 kHz PCM.
    EXPECT_FALSE(FormatsDiffer(&applied.Format, &wanted.Format));
    // The video options were not touched, so no handler is set and the byte rate is kept exactly.
    EXPECT_EQ(r.Video.fccHandler, 0u);
    EXPECT_EQ(r.Video.dwBytesPerSecond, 60000u);
}

// Each row lists, for one compressor, which of key frames, data rate and quality the dialog
// enables.
TEST(AviSaveOptionsDialog, RowsComeAliveForTheCompressorsThatUseThemAndOkKeepsTheChoice) {
    avitest::TOptionsRequest r;
    TAVISaveOptionsDialog dialog(r.Request);
    dialog.show();
    QWidget* page = dialog.findChild<QStackedWidget*>("pages")->widget(0);
    auto* compressor = page->findChild<QComboBox*>("compressor");
    auto* keyFrames = page->findChild<QSpinBox*>("keyFrameEvery");
    auto* dataRate = page->findChild<QCheckBox*>("dataRate");
    auto* quality = page->findChild<QSpinBox*>("quality");
    const struct {
        const char* Name;
        bool KeyFrames, DataRate, Quality;
    } rows[] = {{"Motion JPEG (MJPG)", false, false, true},
                {"FFV1 lossless (FFV1)", true, false, false},
                {"H.264 (H264)", true, true, true}};
    // The loop ends on H.264, so the edits below apply to that compressor.
    for (const auto& row : rows) {
        const int at = compressor->findText(row.Name);
        ASSERT_GE(at, 0) << row.Name;
        compressor->setCurrentIndex(at);
        EXPECT_EQ(keyFrames->isEnabled(), row.KeyFrames) << row.Name;
        EXPECT_EQ(dataRate->isEnabled(), row.DataRate) << row.Name;
        EXPECT_EQ(quality->isEnabled(), row.Quality) << row.Name;
    }
    EXPECT_EQ(quality->value(), 54); // H.264's own default
    dataRate->setChecked(false);
    // Quality 70 on the page is stored as dwQuality 7000 on OK.
    quality->setValue(70);
    keyFrames->setValue(25);

    QWidget* sound = dialog.findChild<QStackedWidget*>("pages")->widget(1);
    auto* tag = sound->findChild<QComboBox*>("formatTag");
    // Choosing the IMA ADPCM kind replaces the attribute list with that kind's formats.
    tag->setCurrentIndex(tag->findText("IMA ADPCM"));
    EXPECT_EQ(sound->findChild<QComboBox*>("attributes")->currentText(), "44.100 kHz, 4 Bit, Stereo, 43 KB/s");
    dialog.findChild<QDialogButtonBox*>("buttons")->button(QDialogButtonBox::Ok)->click();

    EXPECT_EQ(r.Video.fccHandler, MakeFOURCC('H', '2', '6', '4'));
    EXPECT_EQ(r.Video.dwQuality, 7000u);
    EXPECT_EQ(r.Video.dwKeyFrameEvery, 25u);
    // Unchecking the data rate clears only its flag. The key-frame flag stays set because key
    // frames are still enabled.
    EXPECT_EQ(r.Video.dwFlags & AVICOMPRESSF_DATARATE, 0u);
    EXPECT_NE(r.Video.dwFlags & AVICOMPRESSF_KEYFRAMES, 0u);
    EXPECT_EQ(WaveFormatFromBytes(r.Audio.Format).Format.wFormatTag, WAVE_FORMAT_IMA_ADPCM);
}

// Changes on both pages, sound kind, attributes and compressor, must not reach the request after
// Cancel.
TEST(AviSaveOptionsDialog, CancelLeavesTheRequestAsItWas) {
    avitest::TOptionsRequest r;
    const std::vector<uint8_t> before = r.Audio.Format;
    TAVISaveOptionsDialog dialog(r.Request);
    dialog.show();
    QWidget* sound = dialog.findChild<QStackedWidget*>("pages")->widget(1);
    sound->findChild<QComboBox*>("formatTag")->setCurrentIndex(2);
    sound->findChild<QComboBox*>("attributes")->setCurrentIndex(3);
    QWidget* video = dialog.findChild<QStackedWidget*>("pages")->widget(0);
    video->findChild<QComboBox*>("compressor")->setCurrentIndex(1);
    dialog.findChild<QDialogButtonBox*>("buttons")->button(QDialogButtonBox::Cancel)->click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    // The format bytes compare equal, so not one byte was rewritten.
    EXPECT_EQ(r.Audio.Format, before);
    EXPECT_EQ(r.Video.fccHandler, 0u);
}

} // namespace
} // namespace engine
