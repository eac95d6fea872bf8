#pragma once
// TPrintForm: the slide list print dialog. The printers of the system and
// a "PDF file" entry, titles or titles with pictures, of the trays (one
// button a tray) or of the light table; OK prints the pages
// TSlideListPrint lays out for the printer's page size, and prints nothing
// at all when the choice has no page. The file name of a PDF and the time
// in the header come through hooks tests set. Main thread only.

#include "slides/slide_list_print.h"

#include <QDialog>

#include <array>
#include <ctime>
#include <functional>

class QComboBox;
class QPagedPaintDevice;
class QPushButton;
class QRadioButton;

namespace slides {

/// Paints the pages on a started paint device (a printer); false when the
/// painter could not begin. The picture cells come from show::DiaCache (a
/// cache of its own when the program has none).
bool PrintPages(QPagedPaintDevice& Device, const std::vector<TPrintPage>& Pages, const TPageGeometry& Geometry);

class TPrintForm : public QDialog {
public:
    /// The entry of the printer list that prints into a PDF file.
    static constexpr const char* PdfEntry = "PDF file";
    /// The time in the header (the system clock unless a test sets it).
    static inline std::function<std::time_t()> Clock;
    /// Asks for the PDF file's name and hands it on (empty: cancelled); the
    /// default is the platform's save dialog, opened without waiting.
    static inline std::function<void(QWidget* Parent, std::function<void(QString)> Done)> AskPdfFile;

    /// ProjectFileName goes into the header.
    explicit TPrintForm(std::string ProjectFileName, QWidget* Parent = nullptr);

    TSlideListPrint& Model() { return m_model; }
    QComboBox* ComboBoxPrinter() const { return m_printers; }
    QRadioButton* Titles() const { return m_titles; }
    QRadioButton* Pictures() const { return m_pictures; }
    QRadioButton* Trays() const { return m_trays; }
    QRadioButton* LightTable() const { return m_lightTable; }
    QPushButton* TrayButton(int Tray) const { return m_trayButtons[std::size_t(Tray)]; }
    QPushButton* BtnOk() const { return m_ok; }

    /// Prints the chosen list to the chosen printer, then closes. A list
    /// with pictures that holds slides whose pictures are missing or cannot
    /// be read names them first and asks whether to print all the same (No
    /// keeps the dialog open).
    void BtnOkClick();
    /// Pages sent by the last print (0: no job started).
    int LastPages() const { return m_lastPages; }

private:
    void countPages();
    /// Prints the chosen list to the chosen printer (a PDF file's name asked
    /// for first), then closes.
    void print();
    /// Prints on the device; a failure is shown, naming Target. False then.
    bool printTo(QPagedPaintDevice& Device, const QString& Target);
    std::string header() const;

    TSlideListPrint m_model;
    std::string m_project;
    QComboBox* m_printers = nullptr;
    QRadioButton* m_titles = nullptr;
    QRadioButton* m_pictures = nullptr;
    QRadioButton* m_trays = nullptr;
    QRadioButton* m_lightTable = nullptr;
    std::array<QPushButton*, TSlideListPrint::Trays> m_trayButtons{};
    QPushButton* m_ok = nullptr;
    int m_lastPages = 0;
};

} // namespace slides
