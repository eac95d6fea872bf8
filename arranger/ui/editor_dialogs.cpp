/*
 * Supplies the editors' dialogs: a replaceable TEditorDialogs service, a converter from
 * pipe-separated filter strings to Qt name filters, and the service's question, message and
 * picture-opening dialogs. Each dialog opens through platform::openModal and reports its outcome
 * to a callback queued by platform::runAfterDialogReturns, so the callback runs after the dialog's
 * own handling is done. The picture dialog adds a preview label that reads the current file with
 * the program's picture readers.
 */
#include "arranger/ui/editor_dialogs.h"

#include "show/av_picture.h"

#include "platform/qt_after_return.h"
#include "platform/qt_question.h"
#include "platform/qt_modal.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPixmap>

#include <filesystem>

namespace arranger {

namespace {

// Null until SetEditorDialogs installs a service; this file never deletes it.
TEditorDialogs*& installed() {
    static TEditorDialogs* service = nullptr;
    return service;
}

/// The picture under the dialog's cursor as a slide would show it, read by
/// the program's own readers (which check a file before decoding it).
QPixmap previewOf(const QString& File) {
    // The reader is chosen by extension, ignoring case. Any other extension, or a failed read,
    // gives an empty pixmap, which clears the preview.
    const std::filesystem::path path = File.toStdString();
    show::TAVPicture picture;
    bool read = false;
    if (File.endsWith(QStringLiteral(".klc"), Qt::CaseInsensitive)) {
        read = picture.LoadFromFile(path);
    } else if (File.endsWith(QStringLiteral(".klb"), Qt::CaseInsensitive)) {
        show::T192X128Picture raw;
        read = raw.LoadFromFile(path) && raw.CopyToPicture(picture);
    } else if (File.endsWith(QStringLiteral(".bmp"), Qt::CaseInsensitive)) {
        read = picture.LoadFromBitmapFile(path);
    }
    return read ? QPixmap::fromImage(picture.toImage()) : QPixmap();
}

} // namespace

TEditorDialogs& EditorDialogs() {
    static TEditorDialogs platformDialogs;
    // Passing nullptr to SetEditorDialogs brings back the built-in service.
    return installed() ? *installed() : platformDialogs;
}

void SetEditorDialogs(TEditorDialogs* Service) {
    installed() = Service;
}

// Entries go in name/pattern pairs, and an unpaired name at the end is dropped. "Pictures
// (*.bmp;*.klb)|*.bmp;*.klb" becomes "Pictures (*.bmp *.klb)": the name's own parentheses are cut
// and the patterns are space-separated.
QStringList FileDialogFilters(const std::string& Filter) {
    QStringList parts = QString::fromStdString(Filter).split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        QString name = parts[i];
        // Qt reads the patterns from the parentheses; a name that shows them
        // already keeps only its words.
        const qsizetype open = name.indexOf(QLatin1Char('('));
        if (open >= 0)
            name = name.left(open).trimmed();
        filters << name + QStringLiteral(" (") + patterns + QLatin1Char(')');
    }
    return filters;
}

// Single-shot, so Done runs once even if the dialog is opened again. It receives whether the
// result was Accepted.
void TEditorDialogs::ShowModal(QDialog& Dialog, std::function<void(bool Accepted)> Done) {
    QObject::connect(
        &Dialog, &QDialog::finished, &Dialog,
        [&Dialog, Done = std::move(Done)](int result) {
            // The editors apply their changes and free the dialog in Done.
            platform::runAfterDialogReturns(&Dialog, [Done, accepted = result == QDialog::Accepted] {
                if (Done)
                    Done(accepted);
            });
        },
        Qt::SingleShotConnection);
    platform::openModal(Dialog);
}

void TEditorDialogs::Ask(QWidget* Parent, const std::string& Text, TButtons Buttons,
                         std::function<void(TAnswer)> Done) {
    // The box deletes itself on close. The clicked button is mapped back to a TAnswer for the
    // button set that was offered.
    auto* box = new QMessageBox(QMessageBox::Question, QApplication::applicationDisplayName(),
                                QString::fromStdString(Text), platform::questionButtons(Buttons), Parent);
    box->setObjectName(QStringLiteral("Question"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(box, &QMessageBox::finished, box, [box, Parent, Buttons, Done = std::move(Done)](int) {
        const TAnswer answer = platform::questionAnswer(box->standardButton(box->clickedButton()), Buttons);
        platform::runAfterDialogReturns(Parent, [Done, answer] {
            if (Done)
                Done(answer);
        });
    });
    platform::openModal(*box);
}

// No callback: the box just shows and deletes itself when closed.
void TEditorDialogs::Inform(QWidget* Parent, const std::string& Text, bool Error) {
    auto* box = new QMessageBox(Error ? QMessageBox::Critical : QMessageBox::Information,
                                QApplication::applicationDisplayName(),
                                QString::fromStdString(Text), QMessageBox::Ok, Parent);
    box->setObjectName(QStringLiteral("Message"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    platform::openModal(*box);
}

void TEditorDialogs::OpenPictures(QWidget* Parent, const std::string& Title,
                                  const std::string& Filter,
                                  std::function<void(std::vector<std::string> Files)> Done,
                                  const TPictureChoice& Choice) {
    auto* dialog = new QFileDialog(Parent, QString::fromStdString(Title));
    dialog->setObjectName(QStringLiteral("NewBmpDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Single allows exactly one existing file; otherwise several may be chosen.
    dialog->setFileMode(Choice.Single ? QFileDialog::ExistingFile : QFileDialog::ExistingFiles);
    // A folder that is empty or no longer exists is ignored, and the dialog keeps its own start
    // folder.
    if (const QString folder = QString::fromStdString(Choice.Folder); !folder.isEmpty() && QDir(folder).exists())
        dialog->setDirectory(folder);
    dialog->setNameFilters(FileDialogFilters(Filter));
    // Our own dialog, so the preview can sit beside the file list.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    auto* preview = new QLabel(dialog);
    preview->setObjectName(QStringLiteral("Preview"));
    preview->setFixedSize(192, 128);
    preview->setAlignment(Qt::AlignCenter);
    preview->setFrameShape(QFrame::Panel);
    // Adds the preview in a new column of row 1 when the dialog's layout is a grid.
    if (auto* grid = qobject_cast<QGridLayout*>(dialog->layout()))
        grid->addWidget(preview, 1, grid->columnCount(), Qt::AlignTop);
    QObject::connect(dialog, &QFileDialog::currentChanged, preview, [preview](const QString& file) {
        const QPixmap picture = previewOf(file);
        preview->setPixmap(picture);
    });
    QObject::connect(dialog, &QFileDialog::finished, dialog,
                     [dialog, Parent, Done = std::move(Done)](int result) {
                         std::vector<std::string> files;
                         // A rejected dialog passes an empty list, which callers treat as cancel.
                         if (result == QDialog::Accepted)
                             for (const QString& file : dialog->selectedFiles())
                                 files.push_back(file.toStdString());
                         // The import processes pending events while it
                         // reads: not inside the dialog's accept.
                         platform::runAfterDialogReturns(Parent, [Done, files = std::move(files)]() mutable {
                             if (Done)
                                 Done(std::move(files));
                         });
                     });
    platform::openModal(*dialog);
}

} // namespace arranger
