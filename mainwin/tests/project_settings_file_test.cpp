// The settings file beside a project and the folders the options name, as
// the main window opens and saves projects: a file saved by an editor with
// a byte order mark and CR LF reads as the program's own; one the program
// cannot read is named when the project opens and kept as it is through a
// save the user lets keep it; folders that fall back say so, and a change
// of the picture folders names the pictures missing there.

#include "mainwin/tests/main_fixture.h"

#include "platform/ini_file.h"
#include "platform/testing/file_contents.h"
#include "platform/text_encoding.h"
#include "show/dias.h"
#include "show/picture_ids.h"
#include "show/settings.h"
#include "show/slide_pictures.h"

#include <QImage>

#include <fstream>
#include <functional>

namespace {

using namespace mainwin;
using namespace mainwin::testing;
namespace fs = std::filesystem;
using platform::testsupport::readFile;
using platform::testsupport::writeFile;

/// A file the fake project files take for a project.
fs::path projectFile(const fs::path& Name) {
    fs::create_directories(Name.parent_path());
    std::ofstream(Name) << "KALEON Data-File\n";
    return Name;
}

std::string utf16(const std::string& Utf8, bool BigEndian) {
    std::string Out = BigEndian ? "\xFE\xFF" : "\xFF\xFE";
    const QString Text = QString::fromUtf8(Utf8.c_str());
    for (const QChar C : Text) {
        const char High = char(C.unicode() >> 8), Low = char(C.unicode() & 0xFF);
        Out += BigEndian ? std::string{High, Low} : std::string{Low, High};
    }
    return Out;
}

class ProjectSettingsFile : public MainWindow {
protected:
    /// A project with its settings file as the program writes it: a title
    /// and a screen name beyond ASCII, the picture folder "bilder".
    fs::path savedProject() {
        const fs::path Project = projectFile(Home / "shows" / "show.kl5");
        Pictures = Home / "bilder";
        fs::create_directories(Pictures);
        show::Settings = show::CfgDefaults();
        show::Settings.ProjectTitle = "Gr\xFC\xDF"
                                      "e";
        show::Settings.ScreenSettings[1].ScrName = "B\xFChne";
        show::Settings.PicPath = Pictures.string();
        show::Settings.GridSteps = 7;
        show::WriteOptionsToCfg(Project);
        show::Settings = show::TSettings{};
        return Project;
    }
    void expectProjectsOptions() {
        EXPECT_EQ(show::Settings.ProjectTitle, "Gr\xFC\xDF"
                                               "e");
        EXPECT_EQ(show::Settings.ScreenSettings[1].ScrName, "B\xFChne");
        EXPECT_EQ(show::Settings.PicPath, Pictures.string());
        EXPECT_EQ(show::Settings.GridSteps, 7);
    }

    fs::path Pictures;
};

// Editors on other systems save a settings file with a byte order mark
// (UTF-8, or UTF-16 as "Unicode") and CR LF line ends; its texts are then
// Unicode. The project opens with its title, screens and folders.
TEST_F(ProjectSettingsFile, WithAByteOrderMarkAndCrLfReadsAsWithout) {
    const fs::path Project = savedProject();
    const fs::path Cfg = show::CfgFileName(Project);
    const std::string Plain = readFile(Cfg);
    ASSERT_NE(Plain.find("\r\n"), std::string::npos) << "the program writes CR LF";
    const std::string Unicode = platform::cp1252ToUtf8(Plain);
    struct Case {
        const char* what;
        std::string bytes;
    };
    const Case Cases[] = {{"as written", Plain},
                          {"UTF-8 with its mark", "\xEF\xBB\xBF" + Unicode},
                          {"UTF-16 little-endian with its mark", utf16(Unicode, false)},
                          {"UTF-16 big-endian with its mark", utf16(Unicode, true)}};
    ASSERT_TRUE(create());
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.what);
        writeFile(Cfg, C.bytes);
        View.Messages.clear();
        Model->LoadProject(Project);
        expectProjectsOptions();
        EXPECT_TRUE(View.Messages.empty()) << View.Messages.front();
        // Saved again, it is the program's own file and reads the same.
        ASSERT_TRUE(Model->SaveProject(Project));
        EXPECT_TRUE(View.Questions.empty()) << View.Questions.front();
        Model->LoadProject(Project);
        expectProjectsOptions();
    }
}

// A settings file that is there but cannot be read is named when the
// project opens; the options come from the registry. A save asks before it
// replaces the file: No keeps it byte for byte (also at the next save),
// Cancel saves nothing, Yes writes the options in force.
TEST_F(ProjectSettingsFile, ThatCannotBeReadIsNamedAndKeptThroughASave) {
    const fs::path Project = savedProject();
    const fs::path Cfg = show::CfgFileName(Project);
    const std::string Plain = readFile(Cfg);
    struct Case {
        const char* what;
        std::string bytes;
        const char* reason;
    };
    std::string Utf16WithoutMark = utf16(Plain, false).substr(2);
    const Case Cases[] = {
        {"UTF-16 without its mark", Utf16WithoutMark, "it holds no text"},
        {"a picture", std::string("BM\x36\x00\x00\x00\x00\x00", 8) + std::string(64, '\0'), "it holds no text"},
        {"no validation value", Plain.substr(Plain.find("[Display]")), "no complete set of options"},
    };
    ASSERT_TRUE(create());
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.what);
        writeFile(Cfg, C.bytes);
        View.Messages.clear();
        View.Questions.clear();
        Model->LoadProject(Project);
        ASSERT_EQ(View.Messages.size(), 1u);
        EXPECT_NE(View.Messages[0].find("\"" + Cfg.string() + "\" could not be read"), std::string::npos)
            << View.Messages[0];
        EXPECT_NE(View.Messages[0].find(C.reason), std::string::npos) << View.Messages[0];
        EXPECT_EQ(show::Settings.ProjectTitle, "") << "the registry's options";

        const std::size_t Writes = Files.Writes.size();
        View.Answers = {TAnswer::Cancel};
        EXPECT_FALSE(Model->SaveProject(Project));
        EXPECT_EQ(Files.Writes.size(), Writes) << "Cancel saves nothing";
        View.Answers = {TAnswer::No};
        EXPECT_TRUE(Model->SaveProject(Project));
        EXPECT_EQ(Files.Writes.size(), Writes + 1) << "the show is saved";
        EXPECT_EQ(readFile(Cfg), C.bytes);
        ASSERT_EQ(View.Questions.size(), 2u);
        EXPECT_NE(View.Questions[1].find(Cfg.string()), std::string::npos) << View.Questions[1];
        EXPECT_TRUE(Model->SaveProject(Project));
        EXPECT_EQ(View.Questions.size(), 2u) << "No holds for this opening";
        EXPECT_EQ(readFile(Cfg), C.bytes);

        Model->LoadProject(Project);
        View.Answers = {TAnswer::Yes};
        EXPECT_TRUE(Model->SaveProject(Project));
        EXPECT_NE(readFile(Cfg), C.bytes);
        EXPECT_TRUE(platform::IniFile(Cfg).valueExists("Validate", "Magic"));
        writeFile(Cfg, Plain);
    }
}

// A folder the options named that is gone (deleted, or of another machine)
// is said when the project opens, with the folder used in its place; the
// settings file keeps the folder it named.
TEST_F(ProjectSettingsFile, AFolderThatFallsBackIsNamedWithTheFolderUsed) {
    const fs::path Project = savedProject();
    const fs::path Waves = Home / "Alternative waves";
    fs::create_directories(Waves);
    show::ReadOptionsFromCfg(Project);
    show::Settings.AltWavPath = Waves.string();
    show::WriteOptionsToCfg(Project);
    ASSERT_TRUE(create({Project.string()}));
    EXPECT_TRUE(View.Messages.empty()) << View.Messages.front();

    fs::remove(Waves);
    View.Messages.clear();
    Model->LoadProject(Project);
    ASSERT_EQ(View.Messages.size(), 1u);
    const std::string Said = View.Messages[0];
    EXPECT_NE(Said.find("The folder \"" + Waves.string() + "\" (Alternative waves) does not exist; \"" +
                        show::Settings.AltWavPath + "\" is used in its place."),
              std::string::npos)
        << Said;
    EXPECT_NE(show::Settings.AltWavPath, Waves.string());
    ASSERT_TRUE(Model->SaveProject(Project));
    EXPECT_EQ(platform::IniFile(show::CfgFileName(Project)).readString("Path", "AltWavPath", ""), Waves.string())
        << "the settings file keeps the folder it named";

    // The program-wide folders (a new project's, the start's) say so too.
    show::Settings.PicPath = (Home / "gone pictures").string();
    show::WriteOptionsToRegistry();
    View.Messages.clear();
    Model->LoadProject(fs::path());
    ASSERT_EQ(View.Messages.size(), 1u);
    EXPECT_NE(View.Messages[0].find("\"" + (Home / "gone pictures").string() + "\" (Pictures) does not exist"),
              std::string::npos)
        << View.Messages[0];
}

// Other picture folders chosen in the options: the slides show the pictures
// there, and the slides whose pictures are not there are named at once.
TEST_F(ProjectSettingsFile, OtherPictureFoldersNameThePicturesMissingThere) {
    const fs::path Project = projectFile(Home / "show.kl5");
    ASSERT_TRUE(create({Project.string()}));
    QImage Scan(192, 128, QImage::Format_RGB32);
    Scan.fill(qRgb(200, 40, 40));
    const fs::path Bitmap = Home / "scan.bmp";
    ASSERT_TRUE(Scan.save(QString::fromStdString(Bitmap.string()), "BMP"));
    auto Dia = std::make_shared<show::TDia>(uint32_t(0x6001));
    Dia->Title = "STAGE";
    ASSERT_TRUE(Dia->ImportPicture(Bitmap));
    show::Dias.SetDia(0, 1, Dia);
    const fs::path Picture = Dia->GetPictureFileName();

    const fs::path Empty = Home / "empty", Copied = Home / "copied";
    fs::create_directories(Empty);
    fs::create_directories(Copied);
    fs::copy_file(Picture, Copied / Picture.filename());
    struct Case {
        fs::path folder;
        bool missing;
    };
    for (const Case& C : {Case{Empty, true}, Case{Copied, false}}) {
        SCOPED_TRACE(C.folder.string());
        View.Messages.clear();
        const int32_t Clears = View.DiaCacheClears;
        show::Settings.PicPath = C.folder.string();
        show::Settings.AltPicPath = C.folder.string();
        Model->ApplyOptions();
        EXPECT_GT(View.DiaCacheClears, Clears) << "the thumbnails are read again";
        EXPECT_EQ(Dia->GetPictureFileName(), C.missing ? fs::path() : Copied / Picture.filename());
        if (C.missing) {
            ASSERT_EQ(View.Messages.size(), 1u);
            EXPECT_NE(View.Messages[0].find("A  1  STAGE: the picture is missing"), std::string::npos)
                << View.Messages[0];
        } else {
            EXPECT_TRUE(View.Messages.empty()) << View.Messages.front();
        }
    }
    show::Dias.Clear();
    show::PicturedSlideIDs.clear();
}

} // namespace
