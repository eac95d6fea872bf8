// The AVI options dialog offscreen: its stream list and pages, greyed rates
// for full frames, and OK and Cancel on the request.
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

int32_t indexOf(const std::vector<WaveFormatBlock>& Choices, const WaveFormatBlock& F) {
    for (size_t i = 0; i < Choices.size(); ++i)
        if (!FormatsDiffer(&Choices[i].Format, &F.Format))
            return int32_t(i);
    return -1;
}

TEST(AviSaveOptionsDialog, ShowsEachStreamsPageAndOkAppliesTheChosenSoundFormat) {
    avitest::TOptionsRequest r;
    TAVISaveOptionsDialog dialog(r.Request);
    dialog.show();
    auto* streams = dialog.findChild<QComboBox*>("streams");
    auto* pages = dialog.findChild<QStackedWidget*>("pages");
    ASSERT_TRUE(streams && pages);
    ASSERT_EQ(streams->count(), 2);
    EXPECT_EQ(streams->itemText(0), "Video: Video");
    EXPECT_EQ(streams->itemText(1), "Audio: Audio");

    auto* compressor = pages->widget(0)->findChild<QComboBox*>("compressor");
    ASSERT_TRUE(compressor);
    EXPECT_EQ(compressor->currentText(), "full frames (uncompressed)");
    auto* keyFrames = pages->widget(0)->findChild<QSpinBox*>("keyFrameEvery");
    auto* dataRate = pages->widget(0)->findChild<QSpinBox*>("dataRateKB");
    ASSERT_TRUE(keyFrames && dataRate);
    EXPECT_EQ(keyFrames->value(), 7);
    EXPECT_EQ(dataRate->value(), 58);
    EXPECT_FALSE(keyFrames->isEnabled()); // full frames take no rates
    EXPECT_FALSE(pages->widget(0)->findChild<QCheckBox*>("dataRate")->isEnabled());

    streams->setCurrentIndex(1);
    EXPECT_EQ(pages->currentIndex(), 1);
    auto* format = pages->widget(1)->findChild<QComboBox*>("soundFormat");
    ASSERT_TRUE(format);
    const auto choices = AVIAudioFormatChoices(avitest::TOptionsRequest::pcm(16, 2, 44100));
    const int32_t u8 = indexOf(choices, avitest::TOptionsRequest::pcm(8, 1, 22050));
    ASSERT_GE(u8, 0);
    format->setCurrentIndex(u8);
    dialog.findChild<QDialogButtonBox*>("buttons")->button(QDialogButtonBox::Ok)->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    const WaveFormatBlock applied = WaveFormatFromBytes(r.Audio.Format);
    const WaveFormatBlock wanted = avitest::TOptionsRequest::pcm(8, 1, 22050);
    EXPECT_FALSE(FormatsDiffer(&applied.Format, &wanted.Format));
    EXPECT_EQ(r.Video.dwBytesPerSecond, 60000u);
}

TEST(AviSaveOptionsDialog, CancelLeavesTheRequestAsItWas) {
    avitest::TOptionsRequest r;
    const std::vector<uint8_t> before = r.Audio.Format;
    TAVISaveOptionsDialog dialog(r.Request);
    dialog.show();
    dialog.findChild<QStackedWidget*>("pages")->widget(1)->findChild<QComboBox*>("soundFormat")->setCurrentIndex(3);
    dialog.findChild<QDialogButtonBox*>("buttons")->button(QDialogButtonBox::Cancel)->click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(r.Audio.Format, before);
}

} // namespace
} // namespace engine
