// Slide lists printed into PDF files, read back by poppler: pages counted
// by pdfinfo, labels, titles and the header found by pdftotext -bbox where
// the layout puts them, pictures seen by pdftoppm, and no file at all when
// nothing is chosen.
#include "slides/ui/print_form.h"

#include "slides/tests/slide_fixtures.h"

#include "arranger/ui/editor_dialogs.h"
#include "show/language_texts.h"
#include "show/settings.h"
#include "show/slide_pictures.h"
#include "show/ui/dia_cache.h"

#include "platform/testing/run_program.h"

#include <QComboBox>
#include <QImage>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>

namespace {

namespace fs = std::filesystem;
using namespace slides;
using platform::testsupport::runProgram;
using show::Dias;
using show::LightTableTray;
using slides::testing::TSlideEnvironment;

// A word's text and its top left corner as pdftotext gives it, in points.
struct TWord {
    double XMin, YMin;
    std::string Text;
};

/// Every word pdftotext finds on a page, with its top left in points.
std::vector<TWord> words(const fs::path& Pdf, int Page) {
    const auto Result = runProgram({"pdftotext", "-bbox", "-f", std::to_string(Page), "-l", std::to_string(Page),
                                    Pdf.string(), "-"});
    std::vector<TWord> Found;
    // Matches each word element of the -bbox output, skipping the right and bottom edges. -f and
    // -l limit the run to one page, and the trailing - sends the text to standard output.
    const std::regex Word(R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="[0-9.]+" yMax="[0-9.]+">([^<]*)</word>)re");
    for (auto It = std::sregex_iterator(Result.out.begin(), Result.out.end(), Word); It != std::sregex_iterator(); ++It)
        Found.push_back({std::stod((*It)[1]), std::stod((*It)[2]), (*It)[3]});
    return Found;
}

int pageCount(const fs::path& Pdf) {
    const auto Result = runProgram({"pdfinfo", Pdf.string()});
    std::smatch Match;
    // Gives -1 when pdfinfo prints no Pages line, so the comparison fails instead of stoi
    // throwing.
    return std::regex_search(Result.out, Match, std::regex(R"(Pages:\s+(\d+))")) ? std::stoi(Match[1]) : -1;
}

/// Points of a printer pixel at 600 dots per inch.
double points(int32_t Pixels) { return Pixels * 72.0 / 600.0; }

class PrintForm : public ::testing::Test {
protected:
    // Loaded once before the suite's first test.
    static void SetUpTestSuite() { ASSERT_TRUE(show::LoadLanguageLibrary(KL4STR_LIBRARY_FILE)); }
    PrintForm() {
        Dias.Clear();
        show::DefProjector.fill(true);
        // The clock is fixed and TZ is set to UTC, so the date and time printed in the header are
        // the same on every machine.
        TPrintForm::Clock = [] { return std::time_t(1797285550); };
        // No file dialog opens: each ask is counted and answered at once with the fixture's Pdf
        // path, which a test may change before printing.
        TPrintForm::AskPdfFile = [this](QWidget*, std::function<void(QString)> Done) {
            ++Asked;
            Done(QString::fromStdString(Pdf.string()));
        };
        setenv("TZ", "UTC", 1);
        tzset();
    }
    // The hooks and the shared slide table are cleared, so no test sees another's state.
    ~PrintForm() override {
        TPrintForm::Clock = nullptr;
        TPrintForm::AskPdfFile = nullptr;
        Dias.Clear();
    }
    static void put(int32_t Tray, int32_t Slot, const std::string& Title, uint32_t ID = 0) {
        // Without an ID, one is made from tray and slot; tray 0 slot 5 gives 0x21005. The IDs stay
        // distinct for slots below 0x1000.
        auto Dia = std::make_shared<show::TDia>(ID ? ID : 0x20000u + uint32_t(Tray + 1) * 0x1000u + uint32_t(Slot));
        Dia->Title = Title;
        Dias.SetDia(Tray, Slot, Dia);
    }
    /// Prints with the PDF entry chosen.
    int print(TPrintForm& Form) {
        // The PDF entry sends the job to AskPdfFile. LastPages is 0 when nothing was printed.
        Form.ComboBoxPrinter()->setCurrentText(TPrintForm::PdfEntry);
        Form.BtnOk()->click();
        return Form.LastPages();
    }

    TSlideEnvironment Env;
    // Declared after Env, so Env.Folder exists when it is initialised.
    fs::path Pdf = Env.Folder / "list.pdf";
    int Asked = 0;
};

TEST_F(PrintForm, PicturesOfSlots200To210FillOnePage) {
    Env.WritePicture(0x99, {0, 0, 255}); // red
    // Only slot 200 gets picture 0x99; the other ten use the IDs that put makes.
    for (int32_t Slot = 200; Slot <= 210; ++Slot)
        put(0, Slot, "Slide" + std::to_string(Slot), Slot == 200 ? 0x99u : 0u);
    show::TDiaCache Cache(true);
    // The cache is set for the print only and reset before the local cache goes out of scope.
    show::DiaCache = &Cache;
    TPrintForm Form("/shows/tour.kl5");
    Form.Pictures()->setChecked(true);
    // Only tray 0 holds slides, so only its button is enabled.
    EXPECT_TRUE(Form.TrayButton(0)->isEnabled());
    EXPECT_FALSE(Form.TrayButton(1)->isEnabled());
    EXPECT_EQ(print(Form), 1);
    show::DiaCache = nullptr;
    ASSERT_EQ(pageCount(Pdf), 1);

    const TPageGeometry G = PageGeometry(4960, 7016);
    EXPECT_EQ(G.FontHeight, 76);
    const auto Words = words(Pdf, 1);
    // A missing word is reported, but the test goes on with an empty word at 0, 0.
    auto find = [&](const std::string& Text) {
        for (const TWord& W : Words)
            if (W.Text == Text)
                return W;
        ADD_FAILURE() << Text << " not found";
        return TWord{};
    };
    // "A 200 :" sits in column 1, row 0 of block 6 (slot 200 = 192 + 8).
    const TWord Letter = find("200");
    // Rows are checked to within a font height, columns to 2 points.
    EXPECT_NEAR(Letter.YMin, points(G.Y(7, 64) + G.Off), points(G.FontHeight));
    const TWord Title = find("Slide200");
    EXPECT_NEAR(Title.XMin, points(G.X(4, 12) + G.Off), 2.0);
    EXPECT_NEAR(Title.YMin, Letter.YMin, 1.0);
    const TWord Header = find("VELMARK");
    EXPECT_NEAR(Header.XMin, points(G.H / 20), 2.0);
    EXPECT_NEAR(Header.YMin, points(G.W / 20), points(G.FontHeight));
    find("14.December");
    find("21:59:10");
    find("/shows/tour.kl5");

    // The picture of slot 200 is drawn into its cell.
    const auto Png = Env.Folder / "page";
    // Rendered at 60 dpi, one tenth of the 600 dpi layout, hence Scale.
    ASSERT_EQ(runProgram({"pdftoppm", "-r", "60", "-png", "-singlefile", Pdf.string(), Png.string()}).exitCode, 0);
    const QImage Page(QString::fromStdString(Png.string() + ".png"));
    ASSERT_FALSE(Page.isNull());
    const double Scale = 60.0 / 600.0;
    // The middle of the cell between columns X(1, 4) and X(2, 4) and rows Y(0, 8) and Y(7, 64),
    // scaled to the rendering.
    const QPoint Middle(int((G.X(1, 4) + G.X(2, 4)) / 2 * Scale), int((G.Y(0, 8) + G.Y(7, 64)) / 2 * Scale));
    const QColor Seen = Page.pixelColor(Middle);
    // 0x99 was written {0, 0, 255}, which is red in TBgr order, so a red pixel shows the picture
    // was drawn.
    EXPECT_GT(Seen.red(), 200);
    EXPECT_LT(Seen.blue(), 60);
}

TEST_F(PrintForm, LightTableTitlesAt10And300PrintTwoPages) {
    put(LightTableTray, 10, "Ten");
    put(LightTableTray, 300, "Threehundred");
    put(3, 0, "Tray slide");
    TPrintForm Form("");
    // Choosing the light table disables and releases all sixteen tray buttons.
    Form.LightTable()->setChecked(true);
    for (int Tray = 0; Tray < 16; ++Tray)
        EXPECT_FALSE(Form.TrayButton(Tray)->isEnabled() || Form.TrayButton(Tray)->isChecked());
    // Slots 10 and 300 take two pages, and Threehundred is looked for on the second.
    EXPECT_EQ(print(Form), 2);
    ASSERT_EQ(pageCount(Pdf), 2);
    const TPageGeometry G = PageGeometry(4960, 7016);
    const auto Second = words(Pdf, 2);
    bool Found = false;
    for (const TWord& W : Second)
        if (W.Text == "Threehundred") {
            Found = true;
            EXPECT_NEAR(W.XMin, points(G.X(1, 12) + G.Off), 2.0);
            EXPECT_NEAR(W.YMin, points(G.Y(44, 64) + G.Off), points(G.FontHeight));
        }
    EXPECT_TRUE(Found);
}

TEST_F(PrintForm, NothingPressedPrintsNothing) {
    put(2, 5, "Lonely");
    TPrintForm Form("");
    // The click releases tray 2, leaving no page to print.
    Form.TrayButton(2)->click(); // released
    EXPECT_EQ(Form.Model().PageCount(), 0);
    EXPECT_EQ(print(Form), 0);
    EXPECT_EQ(Asked, 0) << "no job, so no file is asked for";
    // With no pages nothing asks for a file, so no PDF exists.
    EXPECT_FALSE(fs::exists(Pdf));
    EXPECT_EQ(Form.ComboBoxPrinter()->itemText(Form.ComboBoxPrinter()->count() - 1), TPrintForm::PdfEntry);
}

/// Records what the dialogs show and answers questions in turn.
class RecordingDialogs : public arranger::TEditorDialogs {
public:
    std::vector<std::string> Errors;
    std::vector<std::string> Questions;
    std::vector<arranger::TAnswer> Answers;
    // Only errors are kept; other messages are dropped.
    void Inform(QWidget*, const std::string& Text, bool Error) override {
        if (Error)
            Errors.push_back(Text);
    }
    void Ask(QWidget*, const std::string& Text, arranger::TButtons,
             std::function<void(arranger::TAnswer)> Done) override {
        Questions.push_back(Text);
        // Answers are used in order, and once they run out every question is answered No.
        const arranger::TAnswer Answer = Answers.empty() ? arranger::TAnswer::No : Answers.front();
        if (!Answers.empty())
            Answers.erase(Answers.begin());
        Done(Answer);
    }
};

TEST_F(PrintForm, AFileThatCannotBeWrittenIsReportedAndTheDialogStays) {
    put(2, 5, "Lonely");
    RecordingDialogs Dialogs;
    arranger::SetEditorDialogs(&Dialogs);
    // The folder does not exist, so the PDF cannot be written. The error must name the file, and
    // the dialog must stay open.
    Pdf = Env.Folder / "missing folder" / "list.pdf";
    TPrintForm Form("");
    Form.show();
    EXPECT_EQ(print(Form), 0);
    arranger::SetEditorDialogs(nullptr);
    ASSERT_EQ(Dialogs.Errors.size(), 1u);
    EXPECT_NE(Dialogs.Errors[0].find("list.pdf"), std::string::npos);
    EXPECT_TRUE(Form.isVisible());
    EXPECT_FALSE(fs::exists(Pdf));
}

TEST_F(PrintForm, PicturesThatCannotBePrintedAreNamedFirstAndNoKeepsTheDialog) {
    Env.WritePicture(0x91, {0, 255, 0});
    Env.WritePicture(0x92, {0, 0, 255});
    // 0x92's picture made garbage, 0x93's gone, 0x94 never had one.
    const fs::path Garbled = show::PictureFileNameOf(0x92);
    // 400 bytes of 0x01 replace the picture so it cannot be read, and 0x93 never gets a file
    // written.
    std::ofstream(Garbled, std::ios::binary | std::ios::trunc) << std::string(400, '\x01');
    // 0x91 to 0x93 are listed as pictured. 0x94 is not, so it must not be reported.
    show::PicturedSlideIDs = {0x91, 0x92, 0x93};
    put(0, 1, "Fine", 0x91);
    put(0, 2, "Garbled", 0x92);
    put(0, 3, "Gone", 0x93);
    put(0, 4, "Title only", 0x94);
    show::TDiaCache Cache(true);
    show::DiaCache = &Cache;
    RecordingDialogs Dialogs;
    arranger::SetEditorDialogs(&Dialogs);
    TPrintForm Form("");
    Form.show();

    // A list of titles prints no pictures: nothing to say.
    EXPECT_EQ(print(Form), 1);
    EXPECT_TRUE(Dialogs.Questions.empty());
    fs::remove(Pdf);

    // Printing closed the form, so it is shown again before pictures are chosen.
    Form.show(); // the print closed it
    Form.Pictures()->setChecked(true);
    // Answering No cancels before a file is asked for. Asked stays at the 1 from the titles print,
    // and no PDF is made.
    Dialogs.Answers = {arranger::TAnswer::No};
    EXPECT_EQ(print(Form), 0);
    ASSERT_EQ(Dialogs.Questions.size(), 1u);
    const std::string& Question = Dialogs.Questions.front();
    EXPECT_NE(Question.find("A  2  Garbled: the picture cannot be read (" + Garbled.string()),
              std::string::npos)
        << Question;
    EXPECT_NE(Question.find("A  3  Gone: the picture is missing"), std::string::npos) << Question;
    EXPECT_EQ(Question.find("Fine"), std::string::npos) << Question;
    EXPECT_EQ(Question.find("Title only"), std::string::npos) << Question;
    EXPECT_EQ(Asked, 1) << "no file was asked for";
    EXPECT_FALSE(fs::exists(Pdf));
    EXPECT_TRUE(Form.isVisible()) << "the dialog stays for another choice";

    // Yes prints in spite of the unreadable pictures.
    Dialogs.Answers = {arranger::TAnswer::Yes};
    EXPECT_EQ(print(Form), 1);
    EXPECT_EQ(pageCount(Pdf), 1);
    arranger::SetEditorDialogs(nullptr);
    show::DiaCache = nullptr;
    show::PicturedSlideIDs.clear();
}

} // namespace
