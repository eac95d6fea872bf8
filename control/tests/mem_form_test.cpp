// The controller memory dialog over its model: captions, the grid of places,
// the start caption of the selected place, and what starting and closing
// do. The directory comes from the test; the loading itself is tested on the
// pseudo-terminal with the model (memory_transfer_test.cpp).

#include "control/hardware.h"
#include "control/mem_form.h"
#include "control/testing/memory_entry.h"
#include "control/testing/message_log.h"
#include "show/language_texts.h"
#include "show/settings.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <gtest/gtest.h>

using namespace control;

namespace {

QString text(int number) {
    return QString::fromStdString(show::LLStr(number));
}

// Builds count lamp events at times 0 to count-1, each with mask 1, and packs them into a list.
TKlx3List eventsOf(int count) {
    std::vector<TControllerEvent> events(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        events[size_t(i)].Time = i, events[size_t(i)].Kind = ekLamp, events[size_t(i)].Mask = 1;
    return TKlx3List::FromEvents(events);
}

class MemForm : public ::testing::Test {
protected:
    // Language texts are loaded so that captions can be compared. The settings are saved so that
    // TearDown can undo the changes the tests make to CueSignalMode.
    void SetUp() override {
        show::LoadLanguageLibrary();
        saved = show::Settings;
        // Mode 0 is the mode in which closing the dialog releases sync, as the cancel test checks.
        show::Settings.CueSignalMode = 0;
        // Four places of a model that uses three; the first holds 14 events.
        const std::string reply = "\f" + control::testing::MemoryEntry('1', "PARIS", 0x0000) + control::testing::MemoryEntry('2', "\xC9T\xC9", 0x0070) +
                                  control::testing::MemoryEntry('3', "", 0x4000) + control::testing::MemoryEntry('4', "ROME", 0x8000);
        // The reply is a form feed followed by four entries, which parses as a directory. ASSERT
        // stops SetUp if it does not parse.
        auto directory = ParseMemoryDirectory(std::vector<uint8_t>(reply.begin(), reply.end()), 1);
        ASSERT_TRUE(directory);
        model.UseDirectory(*directory, 1);
        // The fixture's 20 events become the show to be transferred.
        model.SetEvents(&events);
        // Sync releases are only counted here, and the count is what the tests check.
        model.ReleaseSync = [this] { ++syncReleases; };
        // Every question is recorded and answered no.
        model.AskYesNo = [this](const std::string& question) {
            questions.push_back(question);
            return false;
        };
    }
    void TearDown() override { show::Settings = saved; }

    show::TSettings saved;
    THardware link;
    // The fixture holds 20 events.
    TKlx3List events = eventsOf(20);
    TMemTransfer model{link};
    int syncReleases = 0;
    std::vector<std::string> questions;
    control::testing::MessageLog messages;
};

TEST_F(MemForm, ShowsItsCaptionsAndThePlacesOfTheDirectory) {
    TMemForm form(model);
    form.open();
    EXPECT_EQ(form.windowTitle(), text(349));
    EXPECT_EQ(form.OldContentsLabel()->text(), text(350));
    EXPECT_EQ(form.InternalClockBox()->text(), text(351));
    EXPECT_EQ(form.CancelButton()->text(), text(19));

    QTableWidget* grid = form.Grid();
    // This is an ASSERT because the header checks below read columns up to index 6.
    ASSERT_EQ(grid->columnCount(), 7);
    EXPECT_EQ(grid->horizontalHeaderItem(0)->text(), "Nr");
    EXPECT_EQ(grid->horizontalHeaderItem(1)->text(), text(356));
    EXPECT_EQ(grid->horizontalHeaderItem(3)->text(), text(357));
    EXPECT_EQ(grid->horizontalHeaderItem(6)->text(), "Max.");
    ASSERT_EQ(grid->rowCount(), 4);
    EXPECT_EQ(grid->item(1, 0)->text(), "2");
    // Names are padded with spaces to eight characters.
    EXPECT_EQ(grid->item(1, 1)->text(), QString::fromUtf8("ÉTÉ     "));
    EXPECT_EQ(grid->item(1, 5)->text(), "0.3s");
    // The Max column is right-aligned to four characters, so 14 appears as "  14".
    EXPECT_EQ(grid->item(0, 6)->text(), "  14");
    // The first place is selected on opening.
    EXPECT_EQ(grid->currentRow(), 0);
    // The start caption is text 352 followed by the place and the number of cues: place 1 and 20
    // cues here.
    EXPECT_EQ(form.StartButton()->text(),
              QString::fromStdString(show::FormatText(show::LLStr(352) + " (%d Cues)", {1, 20})));
    form.reject();
}

// Opened over a main window that is a strip at the top of the screen, the
// dialog shows every column and every place without scrolling, wholly on
// the screen.
TEST_F(MemForm, OpensWithEveryColumnInSightWhollyOnTheScreen) {
    // The owner is an 800 by 40 strip at the top of the screen.
    QWidget owner;
    owner.setGeometry(0, 0, 800, 40);
    owner.show();
    TMemForm form(model, &owner);
    form.open();
    QTableWidget* grid = form.Grid();
    for (int c = 0; c < grid->columnCount(); ++c) {
        SCOPED_TRACE(c);
        EXPECT_GE(grid->columnViewportPosition(c), 0);
        EXPECT_LE(grid->columnViewportPosition(c) + grid->columnWidth(c),
                  grid->viewport()->width());
    }
    for (int r = 0; r < grid->rowCount(); ++r)
        EXPECT_LE(grid->rowViewportPosition(r) + grid->rowHeight(r), grid->viewport()->height())
            << r;
    ASSERT_NE(form.screen(), nullptr);
    // The stream message prints the frame's position and size when the check fails.
    EXPECT_TRUE(form.screen()->availableGeometry().contains(form.frameGeometry()))
        << form.frameGeometry().x() << "," << form.frameGeometry().y() << " "
        << form.frameGeometry().width() << "x" << form.frameGeometry().height();
    form.reject();
}

TEST_F(MemForm, SelectingAPlaceNamesItOnTheStartButton) {
    show::LoadLanguageLibrary();
    TMemForm form(model);
    form.open();
    // Row 2 is the third place, and the model counts places from 1, so it reports 3; which column
    // is current does not matter.
    form.Grid()->setCurrentCell(2, 3);
    EXPECT_EQ(model.SelectedRow(), 3);
    // The English caption is checked only when the language library is present.
    if (show::LanguageLibraryPresent()) {
        EXPECT_EQ(form.StartButton()->text(), "Transfer to place 3 (20 Cues)");
    }
    form.reject();
}

// The first place is selected by default, and its Max of 14 is less than the 20 events. So message
// 353 is shown, no question is asked, and the dialog closes as accepted with one sync release,
// leaving the link offline.
TEST_F(MemForm, AShowTooLargeForThePlaceIsRefusedAndTheDialogCloses) {
    TMemForm form(model);
    form.open();
    form.StartButton()->click();
    EXPECT_EQ(messages.texts, std::vector<std::string>{show::LLStr(353)});
    EXPECT_TRUE(questions.empty());
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(syncReleases, 1);
    EXPECT_FALSE(link.Online());
}

// Choosing the third place asks question 354 with the number 3. The fixture answers no, yet the
// clock box's state still reaches the model, and no message is shown.
TEST_F(MemForm, StartingAsksForThePlaceAndTakesTheClockBox) {
    TMemForm form(model);
    form.open();
    form.Grid()->setCurrentCell(2, 0);
    form.InternalClockBox()->setChecked(true);
    form.StartButton()->click();
    EXPECT_EQ(questions, std::vector<std::string>{show::LLFormat(354, {3})});
    EXPECT_TRUE(model.InternalClock);
    EXPECT_TRUE(messages.texts.empty());
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(syncReleases, 1);
}

TEST_F(MemForm, CancelClosesOnceAndReleasesSyncOnlyInModeZero) {
    {
        TMemForm form(model);
        form.open();
        form.CancelButton()->click();
        EXPECT_FALSE(form.isVisible());
        // Closing an already closed dialog must not release sync a second time, so the count stays
        // 1.
        form.close();
    }
    EXPECT_EQ(syncReleases, 1);
    // In mode 3, closing releases nothing, so the count is still 1.
    show::Settings.CueSignalMode = 3;
    TMemForm form(model);
    form.open();
    form.close();
    EXPECT_EQ(syncReleases, 1);
    EXPECT_TRUE(questions.empty());
}

TEST_F(MemForm, ProgressFollowsTheBlocksSentAndAShowIsCompiledWhenNoneIsGiven) {
    int compiled = 0;
    // With no events given, opening the dialog compiles a show exactly once through CompileShow.
    model.SetEvents(nullptr);
    model.CompileShow = [&] {
        ++compiled;
        return eventsOf(7);
    };
    TMemForm form(model);
    form.open();
    EXPECT_EQ(compiled, 1);
    EXPECT_EQ(model.EventCount(), 7);
    ASSERT_TRUE(model.OnProgress);
    // A report of 3 blocks sent out of 11 sets the progress bar's maximum and value.
    model.OnProgress(3, 11);
    EXPECT_EQ(form.Progress()->maximum(), 11);
    EXPECT_EQ(form.Progress()->value(), 3);
    form.reject();
    EXPECT_EQ(model.EventCount(), 0); // freed at closing
}

} // namespace
