/*
 * The print dialog for the slide list. It offers a choice of printer or a PDF entry, titles or
 * pictures, trays or the light table, and tray toggle buttons, all mirrored into a TSlideListPrint
 * model that counts pages. OK recounts, warns about slides whose pictures cannot be read, and then
 * prints. The PDF path first asks for a file, through the AskPdfFile hook or a file dialog, and
 * draws only after that dialog has returned. printTo lays the pages out for the device's pixel
 * size and draws them with PrintPages. The dialog is accepted only when printing succeeded, so a
 * failure or a cancelled file choice leaves it open for another try.
 */
#include "slides/ui/print_form.h"

#include "arranger/ui/editor_dialogs.h"
#include "show/language_texts.h"
#include "show/slide_pictures.h"
#include "show/ui/dia_cache.h"

#include "engine/ui/font_substitutes.h"
#include "platform/qt_after_return.h"
#include "platform/qt_modal.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <memory>

namespace slides {

namespace {

// Shorthand for a language text by number.
QString text(int32_t Number) { return QString::fromStdString(show::LLStr(Number)); }

} // namespace

bool PrintPages(QPagedPaintDevice& Device, const std::vector<TPrintPage>& Pages, const TPageGeometry& G) {
    // An empty page list succeeds without opening a painter, so no blank page is produced.
    if (Pages.empty())
        return true;
    QPainter Painter;
    if (!Painter.begin(&Device))
        return false;
    std::unique_ptr<show::TDiaCache> OwnCache;
    // The shared slide cache is used when it exists. Otherwise a cache of its own lives only for
    // this call.
    show::TDiaCache* Cache = show::DiaCache;
    if (!Cache) {
        OwnCache = std::make_unique<show::TDiaCache>(true);
        Cache = OwnCache.get();
    }
    Painter.setFont(engine::SubstituteFontPixels(G.FontHeight));
    bool First = true;
    for (const TPrintPage& Page : Pages) {
        // Every page after the first starts with newPage, so N pages need N−1 page breaks.
        if (!First)
            Device.newPage();
        First = false;
        // Pen width 0 is Qt's cosmetic one-device-pixel line. Five vertical lines bound the four
        // columns, and GridRows+1 horizontal lines bound the rows.
        Painter.setPen(QPen(Qt::black, 0));
        for (int K = 0; K <= 4; ++K)
            Painter.drawLine(G.X(K, 4), G.Top, G.X(K, 4), G.Bottom);
        for (int K = 0; K <= Page.GridRows; ++K)
            Painter.drawLine(G.Left, G.Y(K, Page.GridRows), G.Right, G.Y(K, Page.GridRows));
        for (const TPrintPicture& Picture : Page.Pictures) {
            const engine::TRect& R = Picture.Rect;
            Cache->DrawPicture(Picture.Dia.get(), Painter, QRect(R.Left, R.Top, R.Width(), R.Height()));
        }
        // Each text is boxed G.W wide and two font heights tall from its top-left point.
        for (const TPrintText& Text : Page.Texts)
            Painter.drawText(QRect(Text.X, Text.Y, G.W, G.FontHeight * 2), Qt::AlignLeft | Qt::AlignTop,
                             QString::fromStdString(Text.Text));
    }
    // The result of ending the painter is the success reported to the caller.
    return Painter.end();
}

TPrintForm::TPrintForm(std::string ProjectFileName, QWidget* Parent)
    : QDialog(Parent), m_project(std::move(ProjectFileName)) {
    setObjectName("PrintForm");
    setWindowTitle(text(364));
    auto* Layout = new QVBoxLayout(this);
    m_printers = new QComboBox(this);
    m_printers->setObjectName("ComboBoxPrinter");
    // The PDF entry is always last. Without a matching default printer, that last entry is
    // selected, which is the PDF entry when no printers exist.
    m_printers->addItems(QPrinterInfo::availablePrinterNames());
    m_printers->addItem(PdfEntry);
    const int Default = m_printers->findText(QPrinterInfo::defaultPrinterName());
    m_printers->setCurrentIndex(Default >= 0 ? Default : m_printers->count() - 1);
    Layout->addWidget(m_printers);

    // Only the first button's toggled signal is connected: the two auto-exclusive radios flip
    // together, so every change fires it.
    auto Group = [this, Layout](const char* Name, int32_t A, int32_t B, QRadioButton*& First, QRadioButton*& Second) {
        auto* Box = new QGroupBox(this);
        Box->setObjectName(Name);
        auto* Inner = new QVBoxLayout(Box);
        First = new QRadioButton(text(A), Box);
        Second = new QRadioButton(text(B), Box);
        First->setChecked(true);
        Inner->addWidget(First);
        Inner->addWidget(Second);
        Layout->addWidget(Box);
        QObject::connect(First, &QRadioButton::toggled, this, [this] { countPages(); });
    };
    Group("RG1", 365, 366, m_titles, m_pictures);
    Group("RG2", 367, 368, m_trays, m_lightTable);

    auto* Buttons = new QWidget(this);
    // Buttons are 24 px squares in rows of four, shifted 16 px right. Tray index 5 sits at (40,
    // 24).
    Buttons->setFixedSize(4 * 24 + 32, 4 * 24);
    for (int I = 0; I < TSlideListPrint::Trays; ++I) {
        auto* Button = new QPushButton(QString(QChar('A' + I)), Buttons);
        Button->setObjectName(QString("Tray%1").arg(QChar('A' + I)));
        Button->setCheckable(true);
        Button->setGeometry((I % 4) * 24 + 16, (I / 4) * 24, 24, 24);
        Button->setStyleSheet("QPushButton:checked { background: silver; }");
        QObject::connect(Button, &QPushButton::toggled, this, [this, I](bool Down) {
            // Only a real change is pushed to the model, so re-checking an unchanged button does
            // nothing.
            if (Down != m_model.TrayPressed(I))
                m_model.SetTrayPressed(I, Down);
        });
        m_trayButtons[std::size_t(I)] = Button;
    }
    Layout->addWidget(Buttons);

    auto* Row = new QHBoxLayout;
    m_ok = new QPushButton("OK", this);
    m_ok->setObjectName("BtnOk");
    auto* Cancel = new QPushButton(text(19), this);
    Cancel->setObjectName("BtnCancel");
    Row->addWidget(m_ok);
    Row->addWidget(Cancel);
    Layout->addLayout(Row);
    QObject::connect(m_ok, &QPushButton::clicked, this, [this] { BtnOkClick(); });
    QObject::connect(Cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The first count runs before the dialog is shown, so the tray buttons start with the model's
    // states.
    countPages();
}

void TPrintForm::countPages() {
    m_model.Pictures = m_pictures->isChecked();
    m_model.LightTable = m_lightTable->isChecked();
    m_model.CountPages();
    // The signal blocker keeps setChecked from feeding back into SetTrayPressed. Slots without a
    // button are skipped.
    for (int I = 0; I < TSlideListPrint::Trays; ++I) {
        QPushButton* Button = m_trayButtons[std::size_t(I)];
        if (!Button)
            continue;
        const QSignalBlocker Quiet(Button);
        Button->setChecked(m_model.TrayPressed(I));
        Button->setEnabled(m_model.TrayEnabled(I));
    }
}

std::string TPrintForm::header() const {
    // The Clock hook, when set, replaces the current time in the header.
    const std::time_t Now = Clock ? Clock() : std::time(nullptr);
    return PrintHeader("Kaleon", m_project, Now);
}

bool TPrintForm::printTo(QPagedPaintDevice& Device, const QString& Target) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The page layout is computed from the device's own pixel size, so printer and PDF resolutions
    // each get their own geometry.
    const QSize Page = QSize(Device.width(), Device.height());
    const TPageGeometry Geometry = PageGeometry(Page.width(), Page.height());
    const std::vector<TPrintPage> Pages = m_model.LayOut(Geometry, header());
    const bool Printed = PrintPages(Device, Pages, Geometry);
    // m_lastPages holds the page count only after a successful print and stays 0 otherwise.
    m_lastPages = Printed ? int(Pages.size()) : 0;
    // The wait cursor is restored before any message appears.
    QApplication::restoreOverrideCursor();
    if (!Printed) // the dialog stays for another printer or file
        arranger::EditorDialogs().Inform(this, "The slide list could not be printed on " + Target.toStdString() + ".",
                                         true);
    return Printed;
}

void TPrintForm::BtnOkClick() {
    countPages();
    m_lastPages = 0;
    // The count is refreshed first so the check uses the current radio and tray choices.
    if (m_model.PageCount() == 0) {
        accept(); // nothing to print: no job at all
        return;
    }
    // Slides whose pictures are gone or damaged would print as empty cells:
    // the user hears of them first and may go back to the dialog.
    const std::vector<show::TSlidePictureFault> Faults =
        show::PictureFaults(m_model.PictureSlides());
    if (!Faults.empty()) {
        QPointer<TPrintForm> Self(this);
        // The question is answered asynchronously. "No", or a dialog closed before the answer,
        // prints nothing and leaves the dialog as it is.
        arranger::EditorDialogs().Ask(
            this,
            show::PictureFaultText(Faults, "Slides whose pictures are missing or cannot be read "
                                           "print without their pictures:") +
                "\nPrint all the same?",
            platform::TButtons::YesNo, [Self](platform::TAnswer Answer) {
                if (Self && Answer == platform::TAnswer::Yes)
                    Self->print();
            });
        return;
    }
    print();
}

void TPrintForm::print() {
    // For a real printer, the dialog closes only if printTo succeeds.
    if (m_printers->currentText() != PdfEntry) {
        QPrinter Printer(QPrinterInfo::printerInfo(m_printers->currentText()), QPrinter::HighResolution);
        if (printTo(Printer, m_printers->currentText()))
            accept();
        return;
    }
    QPointer<TPrintForm> Self(this);
    // The guarded pointer keeps a late file choice from touching a closed dialog.
    auto Print = [Self](QString File) {
        if (!Self)
            return;
        if (File.isEmpty())
            return; // the dialog stays for another choice
        QPrinter Printer(QPrinter::HighResolution);
        Printer.setOutputFormat(QPrinter::PdfFormat);
        Printer.setOutputFileName(File);
        // The sheet is A4 at 600 dpi with full-page coordinates, so the geometry spans the whole
        // sheet.
        Printer.setPageSize(QPageSize(QPageSize::A4));
        Printer.setFullPage(true);
        Printer.setResolution(600);
        if (Self->printTo(Printer, File))
            Self->accept();
    };
    // When the AskPdfFile hook is set, it supplies the file name instead of the file dialog.
    if (AskPdfFile) {
        AskPdfFile(this, Print);
        return;
    }
    auto* Dialog = new QFileDialog(this, text(364), QString(), "PDF (*.pdf)");
    Dialog->setAcceptMode(QFileDialog::AcceptSave);
    Dialog->setDefaultSuffix("pdf");
    // The file dialog frees itself when closed.
    Dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The pages are drawn and this window closes after the dialog returned.
    QObject::connect(Dialog, &QFileDialog::fileSelected, this,
                     [this, Print](const QString& File) { platform::runAfterDialogReturns(this, [Print, File] { Print(File); }); });
    // The dialog opens modally and returns at once, and a chosen file is handled through the
    // fileSelected connection above.
    platform::openModal(*Dialog);
}

} // namespace slides
