// The options dialog's window on the offscreen platform: the controls show
// the settings, the user's changes reach the model, and OK, "Vorgabe" and
// Cancel close it with the model's effects.
#include "mainwin/ui/option_form.h"

#include "platform/testing/hidden_texts.h"
#include "platform/testing/test_home.h"
#include "platform/testing/typed_keys.h"
#include "show/language_texts.h"
#include "show/settings.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabBar>
#include <QTableWidget>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {
using namespace mainwin;
using mainwin::ui::TOptionForm;
using mainwin::ui::TOptionFormSetup;

// Looks a widget up by object name anywhere below the form. A missing one is recorded as a failure
// that names it, and the null pointer is still returned to the caller.
template <typename T> T* child(QWidget& form, const char* name) {
    T* w = form.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

// The item of a radio group that is checked, -1 for none.
int checkedItem(QWidget& form, const char* group) {
    // Walks the buttons named <group>Item0, <group>Item1, and so on, stopping at the first index
    // with no button, so the items must be numbered without gaps. One checked button gives its
    // index and none gives -1. A second checked button turns the result into -2, where it stays.
    // With Item2 checked and Item4 missing, the loop returns 2.
    int checked = -1;
    for (int i = 0;; ++i) {
        auto* button = form.findChild<QRadioButton*>(QStringLiteral("%1Item%2").arg(QString::fromLatin1(group)).arg(i));
        if (!button)
            return checked;
        if (button->isChecked())
            checked = checked == -1 ? i : -2;
    }
}

// Each test builds the dialog on the fixture's settings and reads them back afterwards. OK, Cancel
// and "Vorgabe" are judged by what they leave in that one object and by the counters the callbacks
// raise.
class OptionFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The folders the user picks exist: OK puts in force no other.
        home = platform::testsupport::useFreshHome();
        // The folder bilder is created inside the fresh home so that it exists. pickAnswer starts
        // as that folder, so a folder button clicked without other setup fills in a folder that OK
        // accepts.
        bilder = (home / "bilder").string();
        std::filesystem::create_directories(bilder);
        pickAnswer = bilder;
    }
    TOptionFormSetup setup() {
        TOptionFormSetup s;
        // The first action counts modified and the second counts defaultsWritten; the tests assert
        // how often OK, Cancel and "Vorgabe" call each.
        s.Actions = {[this] { ++modified; }, [this] { ++defaultsWritten; }};
        s.RecordingDevices = {"capture"};
        // Two playing devices make DeviceIDPlay 1 a valid index, which the combo box is expected
        // to show.
        s.PlayingDevices = {"out 0", "out 1"};
        s.HardwareModel = "Gildane 4";
        // The folder picker opens no dialog: it records the title and start folder it was given
        // and answers pickAnswer. A test therefore sets pickAnswer before clicking a folder
        // button.
        s.PickFolder = [this](QWidget*, const std::string& title, const std::string& folder) {
            pickedTitle = title;
            pickedFrom = folder;
            return std::optional<std::string>(pickAnswer);
        };
        // Messages are only collected, so a test can compare the exact texts and the dialog never
        // waits on a message box.
        s.Message = [this](QWidget*, const std::string& text) { messages.push_back(text); };
        return s;
    }

    // The form writes into this object, as the checks after OK and Cancel show, so it must outlive
    // every form built on it.
    show::TSettings settings;
    int modified = 0;
    int defaultsWritten = 0;
    std::string pickedTitle, pickedFrom;
    std::filesystem::path home;
    std::string bilder;
    std::string pickAnswer;
    std::vector<std::string> messages;
};

// Worked numbers: AutoSaveTime 600 s shows as 10 minutes, and AviRate 7 falls under the list's
// entry 5. Typing abc into the autosave field stores the 300 s fallback. Fade-up slider 25 counts
// tenths of a second, giving a label of 2.5 s and a stored 2500 ms.
TEST_F(OptionFormTest, ControlsShowTheSettingsAndOkStoresTheChanges) {
    settings.ProjectTitle = "Caf\xE9";
    settings.AutoSaveTime = 600;
    settings.OptionPage = 42;
    settings.AviRate = 7;
    settings.DeviceIDPlay = 1;
    TOptionForm form(settings, setup());
    form.show();

    EXPECT_EQ(child<QTabWidget>(form, "PageControl1")->currentIndex(), 7) << "held to the last page";
    EXPECT_EQ(child<QLineEdit>(form, "EditProjectTitle")->text(), QString::fromUtf8("Café"));
    EXPECT_EQ(child<QLineEdit>(form, "EditAutoSave")->text(), "10");
    EXPECT_EQ(child<QSlider>(form, "SliderMaxArrTime")->value(), 30);
    EXPECT_EQ(child<QComboBox>(form, "AviCombo")->currentText(), "5");
    EXPECT_EQ(child<QComboBox>(form, "ComboPlay")->currentIndex(), 1);
    // This is the text the model gives for pre-roll 10 at 44100 Hz.
    EXPECT_EQ(child<QLabel>(form, "LblSize")->text(), "1.00 MB + 8 x 0.33 MB = 3.69 MB");
    EXPECT_TRUE(child<QLabel>(form, "LblHardware")->text().endsWith("     Gildane 4"));
    EXPECT_EQ(checkedItem(form, "RGCueSignal"), 2);
    EXPECT_FALSE(child<QComboBox>(form, "RGPicMixSize")->isEnabled());

    child<QTabWidget>(form, "PageControl1")->setCurrentIndex(2);
    child<QLineEdit>(form, "EditProjectTitle")->setText(QString::fromUtf8("Été"));
    // Qt emits textEdited only for user edits, and setText does not emit it. The test emits it
    // itself to act as typing; the same holds for the autosave field below.
    emit child<QLineEdit>(form, "EditProjectTitle")->textEdited(QString::fromUtf8("Été"));
    child<QLineEdit>(form, "EditAutoSave")->setText("abc");
    emit child<QLineEdit>(form, "EditAutoSave")->textEdited("abc");
    child<QSlider>(form, "PreRollSlider")->setValue(40);
    // The estimate label follows the pre-roll slider at once; 40 at 44100 Hz gives this text.
    EXPECT_EQ(child<QLabel>(form, "LblSize")->text(), "4.03 MB + 8 x 1.34 MB = 14.80 MB");
    child<QSlider>(form, "SliderFadeUp")->setValue(25);
    EXPECT_EQ(child<QLabel>(form, "SliderFadeUpLabel")->text(), " 2.5 s");
    child<QCheckBox>(form, "CBHints")->setChecked(false);
    child<QRadioButton>(form, "RGCueSignalItem0")->click();
    // DefProjectorP sets the last of the sixteen default projector flags, index 15.
    child<QPushButton>(form, "DefProjectorP")->click();
    child<QPushButton>(form, "BtnPicPath")->click();
    // The picker was asked to start from an empty folder, and its answer, bilder, lands in the
    // field.
    EXPECT_EQ(pickedFrom, "");
    EXPECT_EQ(child<QLineEdit>(form, "EditPicPath")->text().toStdString(), bilder);
    child<QPushButton>(form, "BtnOk")->click();

    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(modified, 1);
    EXPECT_EQ(defaultsWritten, 0);
    EXPECT_EQ(settings.ProjectTitle, "\xC9t\xE9") << "stored as Windows-1252";
    // The unreadable abc falls back to 300 s, five minutes.
    EXPECT_EQ(settings.AutoSaveTime, 300);
    EXPECT_EQ(settings.PreRollSize, 40);
    // A slider value of 25 tenths of a second is stored as 2500 ms.
    EXPECT_EQ(settings.DefFadeUp, 2500);
    EXPECT_FALSE(settings.Hints);
    EXPECT_EQ(settings.CueSignalMode, 0);
    EXPECT_TRUE(settings.DefProjector[15]);
    EXPECT_EQ(settings.PicPath, bilder);
    EXPECT_EQ(settings.AviRate, 5) << "the list showed 5 and OK stores what it shows";
    // The page open at OK, set to 2 above, is stored for the next opening.
    EXPECT_EQ(settings.OptionPage, 2);
}

// The project's title is stored in Windows-1252: the field refuses what it
// lacks as it is typed, and OK stores the title as it showed.
TEST_F(OptionFormTest, TheProjectTitleTakesOnlyWhatItsSettingsFileHolds) {
    // Selecting all first makes the typed text replace the field's content. One typed character
    // has no place in the title's encoding and is dropped as it is typed. That leaves two blanks
    // side by side, both in the field and in the stored bytes.
    TOptionForm form(settings, setup());
    form.show();
    auto* title = child<QLineEdit>(form, "EditProjectTitle");
    title->setFocus(Qt::OtherFocusReason);
    title->selectAll();
    platform::testsupport::TypeCharacters(*title,
                                          QString::fromUtf8("\xC3\x89t\xC3\xA9 \xCE\xA9 1"));
    EXPECT_EQ(title->text(), QString::fromUtf8("\xC3\x89t\xC3\xA9  1"));
    child<QPushButton>(form, "BtnOk")->click();
    EXPECT_EQ(settings.ProjectTitle, "\xC9t\xE9  1");
}

// The folders are file system names: one beyond ASCII is shown and kept as
// it is. One the settings cannot keep as it is (a blank at its end, a line
// break) is refused with a message where it is picked or, typed, at OK and
// "Vorgabe", which wait; so is a typed folder that does not exist (the next
// start would put a fallback in its place without a word). The folder in
// force stays.
TEST_F(OptionFormTest, AFolderIsKeptAsPickedOrRefusedWithAMessage) {
    // The folder's name holds characters beyond ASCII. It is created so that it exists and OK can
    // put it in force.
    const std::string greek = (home / "Gr\xC3\xBC\xC3\x9F"
                                      "e \xCE\xA9")
                                  .string();
    std::filesystem::create_directories(greek);
    settings.PicPath = bilder;
    settings.WavPath = greek;
    TOptionForm form(settings, setup());
    form.show();
    auto* pictures = child<QLineEdit>(form, "EditPicPath");
    EXPECT_EQ(child<QLineEdit>(form, "EditWavPath")->text(), QString::fromUtf8(greek.c_str()));

    // A picked folder with a trailing blank is refused. One message names both the picked folder
    // and the one in force, and the field keeps bilder.
    pickAnswer = bilder + " ";
    child<QPushButton>(form, "BtnPicPath")->click();
    EXPECT_EQ(messages, std::vector<std::string>{show::UnstorableFolderText(bilder + " ", bilder)});
    EXPECT_EQ(pictures->text().toStdString(), bilder);

    pickAnswer = greek;
    // A picked folder beyond ASCII is taken as it is, and no further message is added.
    child<QPushButton>(form, "BtnAltPicPath")->click();
    EXPECT_EQ(child<QLineEdit>(form, "EditAltPicPath")->text(), QString::fromUtf8(greek.c_str()));
    EXPECT_EQ(messages.size(), 1u);

    const std::string missing = (home / "no such folder").string();
    struct Typed {
        std::string folder, message;
        const char* button;
    };
    // Each typed case is tried on a different button: a leading blank is refused at "Vorgabe" and
    // a missing folder at OK. Either way the dialog stays open and writes no defaults. It also
    // puts the folder in force back into the field and turns to the paths page.
    for (const Typed& t : {Typed{" /srv/typed", show::UnstorableFolderText(" /srv/typed", bilder), "BtnVorgabe"},
                           Typed{missing, show::MissingFolderText(missing, bilder), "BtnOk"}}) {
        SCOPED_TRACE(t.folder);
        messages.clear();
        pictures->setText(QString::fromStdString(t.folder));
        child<QPushButton>(form, t.button)->click();
        EXPECT_EQ(messages, std::vector<std::string>{t.message});
        EXPECT_TRUE(form.isVisible()) << "the dialog waits for another try";
        EXPECT_EQ(defaultsWritten, 0);
        EXPECT_EQ(pictures->text().toStdString(), bilder);
        EXPECT_EQ(child<QTabWidget>(form, "PageControl1")->currentIndex(), mainwin::PathsPage);
    }

    // With the field back at bilder, OK is accepted. It stores the kept picture folder along with
    // the picked and the unchanged sound folders.
    child<QPushButton>(form, "BtnOk")->click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(settings.PicPath, bilder);
    EXPECT_EQ(settings.AltPicPath, greek) << "stored as the file system names it";
    EXPECT_EQ(settings.WavPath, greek);
}

// The grid slider is enabled only while snapping is on. Snap and steps reach the settings at once,
// so they outlive Cancel. Draw-grid and the screen scale are dropped, and Cancel never counts as a
// modification.
TEST_F(OptionFormTest, CancelKeepsEverythingButTheGridSettings) {
    const show::TSettings before = settings;
    TOptionForm form(settings, setup());
    form.show();
    auto* slider = child<QSlider>(form, "sliderGridSteps");
    EXPECT_FALSE(slider->isEnabled());
    child<QCheckBox>(form, "CBSnapToGrid")->setChecked(true);
    EXPECT_TRUE(slider->isEnabled()) << "the snap box enables the slider at once";
    slider->setValue(6);
    EXPECT_EQ(child<QLabel>(form, "LblGrid")->text(), "6");
    child<QCheckBox>(form, "CBDrawGrid")->setChecked(true);
    child<QSlider>(form, "ScaleSlider")->setValue(2000);
    child<QPushButton>(form, "BtnCancel")->click();

    EXPECT_EQ(form.result(), QDialog::Rejected);
    show::TSettings expected = before;
    expected.SnapToGrid = true;
    expected.GridSteps = 6;
    EXPECT_EQ(settings, expected);
    EXPECT_EQ(modified, 0);
}

TEST_F(OptionFormTest, ProjectorsPageShowsAlleAndEachProjector) {
    // Projector index 3 alone gets 2500 ms and leaves the carousel. The Alle tab then shows the
    // magazine group with nothing checked. Its cycle slider shows the sixteen cycle times summed
    // in milliseconds and divided by 1600, an average in tenths of a second.
    settings.ProjectorSettings[3].Carousel = false;
    settings.ProjectorSettings[3].CyclusTime = 2500;
    TOptionForm form(settings, setup());
    form.show();
    EXPECT_EQ(checkedItem(form, "RGMagazin"), -1) << "mixed magazines show none";
    EXPECT_EQ(child<QSlider>(form, "SliderCycTime")->value(), 15) << "the average, 25000 ms div 1600";
    EXPECT_EQ(child<QLabel>(form, "LabelCycTime")->text(), "1.5 s");

    child<QRadioButton>(form, "RGMagazinItem1")->click();
    EXPECT_EQ(checkedItem(form, "RGMagazin"), 1);
    child<QTabBar>(form, "TabControl1")->setCurrentIndex(4); // projector D
    // Tab 4 is projector D, index 3; its own 2500 ms shows as 25 tenths.
    EXPECT_EQ(child<QSlider>(form, "SliderCycTime")->value(), 25);
    // A step delay of 3 tenths gives 300 ms for D only, while projector index 2 keeps 700 ms.
    child<QSlider>(form, "SliderStepDelay")->setValue(3);
    EXPECT_EQ(child<QLabel>(form, "LabelStepDelay")->text(), "0.3 s");
    child<QComboBox>(form, "ComboScreen")->setCurrentIndex(4);
    // setCurrentIndex does not emit activated, so the test emits it as a user's choice would.
    emit child<QComboBox>(form, "ComboScreen")->activated(4);

    // The screen grid shows the projector's screen and renames the list's entry.
    auto* grid = child<QTableWidget>(form, "ScrNameGrid");
    // Row 0 holds projector letters and column 1 holds screen names. Column 5 is projector D and
    // row 5 is the screen with index 4, chosen above, so the X marks D's screen.
    EXPECT_EQ(grid->item(5, 5)->text(), "X");
    EXPECT_EQ(grid->item(0, 5)->text(), "D");
    // Editing a name cell renames that screen's entry in the screen list at once.
    grid->item(5, 1)->setText("Rechts");
    EXPECT_EQ(child<QComboBox>(form, "ComboScreen")->itemText(4), "Rechts");
    // Clicking row 1 in D's column moves D to the first screen. The X moves with it, and the
    // screen list follows to index 0.
    emit grid->cellClicked(1, 5);
    EXPECT_EQ(grid->item(1, 5)->text(), "X");
    EXPECT_EQ(grid->item(5, 5)->text(), "");
    EXPECT_EQ(child<QComboBox>(form, "ComboScreen")->currentIndex(), 0);

    child<QPushButton>(form, "BtnOk")->click();
    // Magazine item 1, chosen on the Alle tab, clears Carousel on all sixteen projectors at OK.
    for (const show::TProjectorSettings& p : settings.ProjectorSettings)
        EXPECT_FALSE(p.Carousel);
    EXPECT_EQ(settings.ProjectorSettings[3].StepDelay, 300);
    EXPECT_EQ(settings.ProjectorSettings[2].StepDelay, 700);
    EXPECT_EQ(settings.ProjectorSettings[3].ProScreen, 0);
    EXPECT_EQ(settings.ScreenSettings[4].ScrName, "Rechts");
}

// List index i stands for scale i + 2, with seven entries from 2 to 8. Stored scale 9 has no entry
// and shows 384 x 256, the first entry, while index 4 is stored as 6. Mode item 0 empties and
// disables the list. "Vorgabe" both accepts the dialog and counts one modification and one written
// set of defaults.
TEST_F(OptionFormTest, PictureMixerModeFillsOrEmptiesTheSizeList) {
    settings.PicMixBigMode = true;
    settings.PicMixScale = 9;
    TOptionForm form(settings, setup());
    form.show();
    auto* sizes = child<QComboBox>(form, "RGPicMixSize");
    EXPECT_TRUE(sizes->isEnabled());
    EXPECT_EQ(sizes->count(), 7);
    EXPECT_EQ(sizes->currentText(), "384 x 256");
    child<QRadioButton>(form, "RGPicMixModeItem0")->click();
    EXPECT_FALSE(sizes->isEnabled());
    EXPECT_EQ(sizes->count(), 0);
    child<QRadioButton>(form, "RGPicMixModeItem1")->click();
    sizes->setCurrentIndex(4);
    // setCurrentIndex does not emit activated, so the test emits it as a user's choice would.
    emit sizes->activated(4);
    child<QPushButton>(form, "BtnVorgabe")->click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(defaultsWritten, 1);
    EXPECT_EQ(modified, 1);
    EXPECT_EQ(settings.PicMixScale, 6);
}

// BtnOptionClick opens the dialog modal over the given window and returns without waiting. After
// posted events run, the callback receives whether each close was an accept. The dialog is then
// deleted through deferred delete, which the QPointer shows by turning null.
TEST_F(OptionFormTest, TheOptionsCommandReportsEveryCloseAndFreesTheDialog) {
    QWidget mainWindow;
    mainWindow.show();
    std::vector<bool> closes;
    QPointer<TOptionForm> form =
        mainwin::ui::BtnOptionClick(settings, setup(), &mainWindow, [&](bool accepted) { closes.push_back(accepted); });
    ASSERT_TRUE(form);
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(form->isModal());
    child<QCheckBox>(*form, "CBSnapToGrid")->setChecked(true);
    child<QPushButton>(*form, "BtnCancel")->click();
    QCoreApplication::sendPostedEvents(); // the answer comes from the event loop
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(closes, std::vector<bool>{false}) << "Cancel too: the grid settings changed";
    EXPECT_TRUE(settings.SnapToGrid);
    EXPECT_TRUE(form.isNull());

    form = mainwin::ui::BtnOptionClick(settings, setup(), &mainWindow, [&](bool accepted) { closes.push_back(accepted); });
    // On a second opening over the same settings, OK reports true and brings the first
    // modification, since Cancel raised none.
    child<QPushButton>(*form, "BtnOk")->click();
    QCoreApplication::sendPostedEvents(); // the answer comes from the event loop
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(closes, (std::vector<bool>{false, true}));
    EXPECT_EQ(modified, 1);
}

TEST_F(OptionFormTest, EveryPageShowsItsControlsAndTextsWholeAt9And12Points) {
    // The texts come from the language library at the path the build defines. Loading must
    // succeed, or the whole test stops.
    ASSERT_TRUE(show::LoadLanguageLibrary(std::filesystem::path(KL4STR_LIBRARY_FILE))); // the program's own texts
    const QFont defaultFont = QApplication::font();
    for (int points : {9, 12}) {
        SCOPED_TRACE(points);
        // Each pass applies one font size to the whole application before the dialog is built, so
        // its layout is made at that size.
        QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), points));
        TOptionForm form(settings, setup());
        form.show();
        auto* pages = child<QTabWidget>(form, "PageControl1");
        for (int page = 0; page < pages->count(); ++page) {
            SCOPED_TRACE(pages->tabText(page).toStdString());
            pages->setCurrentIndex(page);
            QCoreApplication::sendPostedEvents(); // the page lays itself out as it shows
            // An empty list means every control and text on the page shows whole at this font
            // size.
            EXPECT_EQ(platform::testsupport::HiddenControls(form), std::vector<std::string>{});
        }
    }
    // The default font and the language library are restored, so later tests run with neither the
    // changed font nor the loaded texts.
    QApplication::setFont(defaultFont);
    show::FreeLanguageLibrary();
}

} // namespace
