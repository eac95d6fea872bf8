// The program's own file dialogs on the real main window, confirmed as a
// user confirms them: a path typed into the name field (its completer's
// list popping up over it) and Enter, each key delivered from the event
// loop as the window system delivers it. The picture import of a tray slot
// and of a light-table place reads the pictures only after its dialog has
// returned, so the dialog outlives its own accept; ten dialogs of the File
// menu in a row each carry out their command.

#include "mainwin/tests/main_form_fixture.h"

#include "show/dias.h"
#include "show/language_texts.h"

#include "slides/ui/dia_pult_form.h"
#include "slides/ui/slide_windows.h"
#include "slides/ui/tray_form.h"

#include <QApplication>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QImage>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace mainwin;

/// Runs Action from a running event loop, as a key from the window system
/// arrives, and returns when it has been handled.
void fromEventLoop(const std::function<void()>& Action) {
    QEventLoop Loop;
    QTimer::singleShot(0, &Loop, [&] {
        Action();
        Loop.quit();
    });
    Loop.exec();
}

/// Where the window system sends a key while Name has the focus: to the
/// completer's list when it is up.
QWidget* keyTarget(QLineEdit* Name) {
    QWidget* Popup = QApplication::activePopupWidget();
    if (!Popup)
        return Name;
    return Popup->focusWidget() ? Popup->focusWidget() : Popup;
}

/// Types Text over the name field of the open file dialog and presses
/// Enter, each key on its own from the event loop.
void typeAndConfirm(QFileDialog& Dialog, const QString& Text) {
    QPointer<QLineEdit> Name = Dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_TRUE(Name);
    Dialog.activateWindow();
    Name->setFocus(Qt::OtherFocusReason);
    const auto Press = [Name](char Key, Qt::KeyboardModifiers Modifiers = Qt::NoModifier) {
        fromEventLoop([Name, Key, Modifiers] {
            if (QWidget* Target = keyTarget(Name))
                QTest::keyClick(Target, Key, Modifiers);
        });
    };
    Press('a', Qt::ControlModifier); // the name shown is replaced
    for (const QChar Char : Text)
        Press(Char.toLatin1());
    fromEventLoop([Name] {
        if (QWidget* Target = keyTarget(Name))
            QTest::keyClick(Target, Qt::Key_Return);
    });
}

QFileDialog* openFileDialog() {
    return qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
}

class FileDialogsTest : public mainwin::testing::MainFormFixture {
protected:
    FileDialogsTest() { CloseFirstToolWindows = true; }
    void SetUp() override {
        MainFormFixture::SetUp();
        if (HasFatalFailure())
            return;
        // The platform's file dialogs; the block is loaded, a changed
        // project is left without saving.
        TMainDialogs Dialogs;
        Dialogs.Ask = [this](QWidget*, const std::string& Text, bool) {
            Questions.push_back(Text);
            return Text.rfind(show::LLStr(386), 0) == 0 ? TAnswer::Yes : TAnswer::No;
        };
        Dialogs.Message = [this](QWidget*, const std::string& Text, TMessageKind) { Messages.push_back(Text); };
        TMainForm::SetDialogs(Dialogs);
        fs::create_directories(Home / "pictures");
        for (const char* Name : {"red.bmp", "green.bmp"}) {
            QImage Picture(192, 128, QImage::Format_RGB888);
            Picture.fill(Name[0] == 'r' ? Qt::red : Qt::green);
            ASSERT_TRUE(Picture.save(QString::fromStdString((Home / "pictures" / Name).string()), "BMP"));
        }
    }

    /// Confirms the open picture dialog with File of the pictures folder,
    /// typed once the dialog lists that folder (its completer offers the
    /// name then); whether the dialog was gone before Enter had been
    /// handled to its end.
    bool importPicture(const char* File) {
        QFileDialog* Dialog = openFileDialog();
        EXPECT_NE(Dialog, nullptr);
        if (!Dialog)
            return false;
        auto* Model = Dialog->findChild<QFileSystemModel*>();
        const QString Folder = QString::fromStdString((Home / "pictures").string());
        QSignalSpy Loaded(Model, &QFileSystemModel::directoryLoaded);
        Dialog->setDirectory(Folder);
        if (Model->rowCount(Model->index(Folder)) == 0) {
            EXPECT_TRUE(Loaded.wait());
        }
        bool Confirming = true;
        bool GoneWhileConfirming = false;
        QObject::connect(Dialog, &QObject::destroyed, [&] { GoneWhileConfirming = Confirming; });
        typeAndConfirm(*Dialog, File);
        Confirming = false;
        settle();
        return GoneWhileConfirming;
    }
};

TEST_F(FileDialogsTest, ThePictureImportOfATraySlotAndOfALightTablePlaceReadsAfterItsDialogReturned) {
    Form->SlideTools().VirtualTrayItem()->trigger();
    Form->SlideTools().VirtualPultItem()->trigger();
    settle();
    ASSERT_NE(slides::TrayForm, nullptr);
    ASSERT_NE(slides::DiaPultForm, nullptr);

    slides::TrayForm->Model().SetCurrentCell(0, 2);
    const auto [Tray, Slot] = slides::TrayForm->Model().CurrentPlace();
    slides::TrayForm->MenuItem("BildImport")->trigger();
    EXPECT_FALSE(importPicture("red.bmp"));
    const show::TDiaRef TraySlide = show::Dias.GetDia(Tray, Slot);
    ASSERT_NE(TraySlide, nullptr);
    EXPECT_TRUE(fs::exists(TraySlide->GetPictureFileName()));

    slides::DiaPultForm->Model().SetCurrentPlace(7);
    slides::DiaPultForm->MenuItem("BildImport")->trigger();
    EXPECT_FALSE(importPicture("green.bmp"));
    const show::TDiaRef TableSlide = show::Dias.GetDia(show::LightTableTray, 7);
    ASSERT_NE(TableSlide, nullptr);
    EXPECT_TRUE(fs::exists(TableSlide->GetPictureFileName()));
    EXPECT_TRUE(Form->Model().ProjectModified);
    EXPECT_TRUE(Messages.empty());
}

/// A File menu item, the path the user types into its dialog, and what
/// the command made of it.
struct FileCommand {
    const char* Item;
    const char* Typed;
    std::function<bool(const fs::path& Home, TMainModel&)> Done;
};

TEST_F(FileDialogsTest, TenFileDialogsOfTheFileMenuInARowEachCarryOutTheirCommand) {
    const auto Exists = [](const char* Name) {
        return [Name](const fs::path& H, TMainModel&) { return fs::exists(H / Name); };
    };
    const auto Opened = [](const char* Name) {
        return [Name](const fs::path& H, TMainModel& M) { return M.ProjectFileName == H / Name && !M.ProjectModified; };
    };
    const FileCommand Commands[] = {
        {"FileSaveAsItem", "show.kl5", Exists("show.kl5")},
        {"FileOpenItem", "show.kl5", Opened("show.kl5")},
        {"SaveBlockMenu", "part.kb5", Exists("part.kb5")},
        {"LoadBlock1", "part.kb5", [](const fs::path&, TMainModel& M) { return M.ProjectModified; }},
        {"ExportItem", "old.klx", Exists("old.klx")},
        {"ExportQNO", "track.qno", Exists("track.qno")},
        {"FileSaveAsItem", "second.kl5", Exists("second.kl5")},
        {"ImportItem", "old.klx", [](const fs::path&, TMainModel& M) { return M.ProjectFileName.empty(); }},
        {"FileOpenItem", "second.kl5", Opened("second.kl5")},
        {"FileOpenItem", "show.kl5", Opened("show.kl5")},
    };
    int Typed = 0;
    for (const FileCommand& Command : Commands) {
        SCOPED_TRACE(Command.Item);
        const QString Path = QString::fromStdString((Home / Command.Typed).string());
        // The dialog runs a loop of its own: the user types once it shows.
        QTimer Watch;
        QObject::connect(&Watch, &QTimer::timeout, &Watch, [&] {
            QFileDialog* Dialog = openFileDialog();
            if (!Dialog)
                return;
            Watch.stop();
            ++Typed;
            typeAndConfirm(*Dialog, Path);
        });
        Watch.start(0);
        Form->MenuItem(Command.Item).trigger();
        Watch.stop();
        settle();
        EXPECT_TRUE(Command.Done(Home, Form->Model()));
        // Enter confirmed the dialog; it started no playback.
        EXPECT_FALSE(Form->Model().Playing());
    }
    EXPECT_EQ(Typed, 10);
    EXPECT_TRUE(Messages.empty()) << Messages.front();
}

} // namespace
