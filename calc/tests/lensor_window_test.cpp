/*
 * Widget tests for LensorWindow and its info box, run against a Screen.ini in a fresh home folder.
 * The fixture can write the file beforehand, opens the window on it, finds child widgets by object
 * name, and reads label texts and slider thumb colours. Tests then click, focus and move widgets
 * as a user would, and check the labels, the calculator state and, after closing, the stored file.
 * A last test checks the logo's red filter.
 */
#include "calc/lensor_info_dialog.h"
#include "calc/lensor_logo.h"
#include "calc/lensor_texts.h"
#include "calc/lensor_window.h"

#include "platform/ini_file.h"
#include "platform/testing/test_home.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QToolButton>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>

using namespace calc;

// Readable failure messages for label texts.
void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace {

class LensorWindowTest : public ::testing::Test {
protected:
    // Each test gets a new home folder, so Screen.ini starts absent unless writeIni creates it.
    void SetUp() override { m_ini = platform::testsupport::useFreshHome() / "Screen.ini"; }

    // Binary mode writes the text byte for byte, keeping the \n line ends as given.
    void writeIni(const std::string& text) { std::ofstream(m_ini, std::ios::binary) << text; }

    // A second call replaces m_window, and the previous window is destroyed only after the new one
    // is built. Processing events after show and activate lets the window settle before the test
    // inspects it.
    LensorWindow& open(std::string_view language = "ENU") {
        m_window = std::make_unique<LensorWindow>(m_ini, language);
        m_window->show();
        m_window->activateWindow();
        QApplication::processEvents();
        return *m_window;
    }

    template <typename T> T* child(const char* name) {
        // A missing widget is recorded as a failure with its name, and nullptr is returned.
        T* widget = m_window->findChild<T*>(name);
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    QString text(const char* label) { return child<QLabel>(label)->text(); }

    /// The user moves the focus onto a slider with the Tab key.
    void focus(const char* slider) {
        // TabFocusReason gives the window a keyboard focus change. That change makes the slider's
        // quantity the newest input, as FocusingASliderMakesItTheNewestInput shows.
        child<QSlider>(slider)->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
    }

    QColor thumb(const char* slider) {
        // The thumb colour is read from the slider palette's Button role. Tests compare it with
        // the window palette's Button (button face) and Highlight (active caption) colours.
        return child<QSlider>(slider)->palette().color(QPalette::Button);
    }

    std::filesystem::path m_ini;
    std::unique_ptr<LensorWindow> m_window;
};

} // namespace

TEST_F(LensorWindowTest, FirstStartShowsTheComputedWidth) {
    LensorWindow& window = open();
    EXPECT_EQ(window.windowTitle(), " VELMARK AV  Lensor  2.5");
    EXPECT_EQ(text("focalCaption"), "Focal Length");
    EXPECT_EQ(text("distanceCaption"), "Distance");
    EXPECT_EQ(text("widthCaption"), "Screen Width");
    EXPECT_EQ(text("focalValue"), "92 mm");
    EXPECT_EQ(text("distanceValue"), "8.00 m");
    EXPECT_EQ(text("widthValue"), "2.99 m");
    EXPECT_EQ(child<QSlider>("focalSlider")->value(), 92);
    EXPECT_EQ(child<QSlider>("distanceSlider")->value(), 800);
    EXPECT_EQ(child<QSlider>("widthSlider")->value(), 299);
    EXPECT_TRUE(child<QRadioButton>("format348")->isChecked());

    const QColor buttonFace = window.palette().color(QPalette::Button);
    const QColor activeCaption = window.palette().color(QPalette::Highlight);
    EXPECT_EQ(thumb("focalSlider"), activeCaption);
    EXPECT_EQ(thumb("distanceSlider"), activeCaption);
    EXPECT_EQ(thumb("widthSlider"), buttonFace);
    EXPECT_EQ(window.calculator().state().NowChanged, Quantity::Distance)
        << "showing the window must not touch a quantity";
}

TEST_F(LensorWindowTest, WindowHasAFixedSizeAndNoMaximiseButton) {
    LensorWindow& window = open();
    // Equal minimum and maximum sizes keep the user from resizing the window.
    EXPECT_EQ(window.minimumSize(), window.maximumSize());
    EXPECT_FALSE(window.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(window.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(window.windowFlags() & Qt::WindowCloseButtonHint);
}

TEST_F(LensorWindowTest, RowCaptionsFollowTheLanguage) {
    open("DEU");
    EXPECT_EQ(text("focalCaption"), "Brennweite");
    EXPECT_EQ(text("distanceCaption"), "Abstand");
    EXPECT_EQ(text("widthCaption"), "Bildbreite");
}

TEST_F(LensorWindowTest, MovingASliderRecomputesTheThirdQuantity) {
    open();
    // Setting a slider value recomputes at once: distance 10 m gives width 3.74 m, and the
    // computed width also moves its slider to 374.
    child<QSlider>("distanceSlider")->setValue(1000);
    EXPECT_EQ(text("distanceValue"), "10.00 m");
    EXPECT_EQ(text("widthValue"), "3.74 m");
    EXPECT_EQ(child<QSlider>("widthSlider")->value(), 374);

    // Focal length, then width: now the distance is computed.
    focus("focalSlider");
    // With focal length and width as the inputs, the distance slider turns to the button face and
    // the width slider does not.
    child<QSlider>("widthSlider")->setValue(200);
    EXPECT_EQ(text("widthValue"), "2.00 m");
    EXPECT_EQ(text("distanceValue"), "5.37 m");
    EXPECT_EQ(text("focalValue"), "92 mm");
    const QColor buttonFace = m_window->palette().color(QPalette::Button);
    EXPECT_EQ(thumb("distanceSlider"), buttonFace);
    EXPECT_NE(thumb("widthSlider"), buttonFace);
}

TEST_F(LensorWindowTest, FocusingASliderMakesItTheNewestInput) {
    open();
    // Focus alone shifts the pair to distance and width, so focal length becomes the computed
    // quantity and gets the button face.
    focus("widthSlider");
    EXPECT_EQ(m_window->calculator().state().LastChanged, Quantity::Distance);
    EXPECT_EQ(m_window->calculator().state().NowChanged, Quantity::Width);
    EXPECT_EQ(thumb("focalSlider"), m_window->palette().color(QPalette::Button));
    EXPECT_EQ(text("focalValue"), "92 mm") << "a touch alone recomputes nothing";
}

TEST_F(LensorWindowTest, SpinButtonsStepTheValue) {
    open();
    // Spinning focal length up touches a quantity that is already an input beside distance, so the
    // width stays computed: 93 mm gives 2.95 m.
    child<QToolButton>("focalSpinUp")->click();
    EXPECT_EQ(text("focalValue"), "93 mm");
    EXPECT_EQ(text("widthValue"), "2.95 m");

    // Distance 8.00 m steps down to the 5 cm mark below, 7.95 m, and the width follows to 2.94 m.
    child<QToolButton>("distanceSpinDown")->click();
    EXPECT_EQ(text("distanceValue"), "7.95 m");
    EXPECT_EQ(child<QSlider>("distanceSlider")->value(), 795);

    EXPECT_EQ(text("widthValue"), "2.94 m");

    // Width and distance become the inputs; the width snaps to the next 5 cm.
    child<QToolButton>("widthSpinUp")->click();
    // Width 2.94 m steps up to 2.95 m. Focal length, now computed from distance and width, comes
    // back as 92 mm.
    EXPECT_EQ(text("widthValue"), "2.95 m");
    EXPECT_EQ(text("focalValue"), "92 mm");
}

TEST_F(LensorWindowTest, FormatButtonsChangeTheSlideWidth) {
    open();
    // The 540 format gives 4.64 m, the same number the formula test expects.
    child<QRadioButton>("format540")->click();
    EXPECT_EQ(text("widthValue"), "4.64 m");
    EXPECT_EQ(m_window->calculator().state().SlideWidth, 540);
    child<QRadioButton>("format348")->click();
    EXPECT_EQ(text("widthValue"), "2.99 m");
}

TEST_F(LensorWindowTest, InfoBoxSwitchesToFeetAndInches) {
    open();
    // showInfo returns the dialog, so the test can reach its check box and Ok button.
    LensorInfoDialog* info = m_window->showInfo();
    EXPECT_EQ(info->windowTitle(), " Info Lensor 2.5");
    auto* check = info->findChild<QCheckBox*>("feetCheck");
    ASSERT_NE(check, nullptr);
    EXPECT_FALSE(check->isChecked());
    EXPECT_EQ(check->text(), " Check here, to display the results in feet/inch ");

    // Clicking the box switches the display at once: 800 cm shows as 26' 2" while focal length
    // keeps millimetres.
    check->click();
    EXPECT_EQ(check->text(), " Uncheck here, to display the results in m/cm ");
    EXPECT_EQ(text("distanceValue"), "26' 2\"");
    EXPECT_EQ(text("focalValue"), "92 mm");

    // In feet the spin buttons step by an inch.
    child<QToolButton>("distanceSpinUp")->click();
    EXPECT_EQ(text("distanceValue"), "26' 3\"");

    // Processing events after Ok lets the closed box go away before its absence is checked. The
    // feet setting stays in the calculator state.
    info->findChild<QPushButton*>("okButton")->click();
    QApplication::processEvents();
    EXPECT_TRUE(m_window->findChildren<LensorInfoDialog*>().isEmpty()) << "Ok closes the box";
    EXPECT_TRUE(m_window->calculator().state().Feet);
}

TEST_F(LensorWindowTest, ComputedZeroFocalLengthSurvivesBeingUsedAsInput) {
    // LastChanged 1 and NowChanged 2 make distance and width the inputs. Focal length is therefore
    // computed as 0 from 50 cm and 20 m, and its slider stops at 25.
    writeIni("[Status]\nLastChanged=1\nNowChanged=2\nDistance=50\nScreenWidth=2000\n");
    open();
    EXPECT_EQ(text("focalValue"), "0 mm");
    EXPECT_EQ(child<QSlider>("focalSlider")->value(), 25);

    focus("focalSlider");
    // With focal length and distance as the inputs, the width comes from focal length 0 and shows
    // 00 cm.
    child<QSlider>("distanceSlider")->setValue(300);
    EXPECT_EQ(text("widthValue"), "00 cm");
    EXPECT_EQ(text("focalValue"), "0 mm");
}

TEST_F(LensorWindowTest, SettingsRoundTripThroughScreenIni) {
    // SlideWidth 500 is not a known format, so the first format button is checked. The stored
    // position 40, 30 is used as it stands.
    writeIni("[Position]\nLeft=40\nTop=30\n[Options]\nSlideWidth=500\n");
    open();
    EXPECT_TRUE(child<QRadioButton>("format348")->isChecked()) << "500 is no slide width";
    EXPECT_EQ(m_window->pos(), QPoint(40, 30));

    child<QRadioButton>("format675")->click();
    // Moving the focal slider touches focal length, so the saved pair becomes LastChanged 1
    // (distance) and NowChanged 0 (focal length).
    child<QSlider>("focalSlider")->setValue(150);
    m_window->showInfo()->findChild<QCheckBox*>("feetCheck")->click();
    const QString focal = text("focalValue");
    const QString distance = text("distanceValue");
    const QString width = text("widthValue");
    m_window->move(60, 70);
    // Closing writes the settings. The block below reads the file directly, and then a second
    // window must show the same texts and position.
    ASSERT_TRUE(m_window->close());

    {
        const platform::IniFile ini(m_ini);
        EXPECT_EQ(ini.readInteger("Position", "Left", -1), 60);
        EXPECT_EQ(ini.readInteger("Position", "Top", -1), 70);
        EXPECT_EQ(ini.readInteger("Options", "SlideWidth", -1), 675);
        EXPECT_EQ(ini.readString("Options", "Feet", ""), "1");
        EXPECT_EQ(ini.readInteger("Status", "LastChanged", -1), 1);
        EXPECT_EQ(ini.readInteger("Status", "NowChanged", -1), 0);
        EXPECT_EQ(ini.readInteger("Status", "FocalLength", -1), 150);
        EXPECT_EQ(ini.readInteger("Status", "Distance", -1), 800);
    }

    open();
    EXPECT_TRUE(child<QRadioButton>("format675")->isChecked());
    EXPECT_EQ(text("focalValue"), focal);
    EXPECT_EQ(text("distanceValue"), distance);
    EXPECT_EQ(text("widthValue"), width);
    EXPECT_EQ(m_window->pos(), QPoint(60, 70));
}

TEST(LensorLogo, OnlyPureRedSurvivesOnTheButtonFace) {
    QImage image(4, 1, QImage::Format_RGB32);
    image.setPixel(0, 0, qRgb(255, 0, 0));
    image.setPixel(1, 0, qRgb(254, 0, 0));
    image.setPixel(2, 0, qRgb(255, 0, 1));
    image.setPixel(3, 0, qRgb(255, 255, 255));
    const QColor face(0xc0, 0xc0, 0xc0);
    // Every pixel other than exactly 255, 0, 0 becomes the face colour, even 254, 0, 0 and 255, 0,
    // 1.
    keepPureRed(image, face);
    EXPECT_EQ(image.pixel(0, 0), qRgb(255, 0, 0));
    for (int x = 1; x < 4; ++x)
        EXPECT_EQ(image.pixel(x, 0), face.rgb()) << x;

    // The drawn logo may contain only pure red and the face colour.
    const QImage logo = lensorLogo(face);
    int red = 0;
    for (int y = 0; y < logo.height(); ++y)
        for (int x = 0; x < logo.width(); ++x) {
            const QRgb pixel = logo.pixel(x, y);
            ASSERT_TRUE(pixel == qRgb(255, 0, 0) || pixel == face.rgb()) << x << "," << y;
            red += pixel == qRgb(255, 0, 0);
        }
    EXPECT_GT(red, 200) << "the logo is drawn, not just background";
}
