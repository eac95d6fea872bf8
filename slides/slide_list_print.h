#pragma once
// Slide list printing without a printer: which trays can be chosen, how
// many pages each kind of list takes, and every page as texts, grid lines
// and picture rectangles in the printer's pixels, a pure function of the
// page size. The print dialog draws these pages on the platform's printer.
// Main thread only (it reads the slide store).

#include "show/dias.h"

#include "engine/mm_rect.h"

#include <array>
#include <ctime>
#include <cstdint>
#include <string>
#include <vector>

namespace slides {

/// The geometry of a printed page (W = page width - 1, H = page height - 1).
struct TPageGeometry {
    int32_t W = 0, H = 0;
    /// Pixel height of the "Arial" font.
    int32_t FontHeight = 0;
    int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
    /// Added to every text position; the picture inset.
    int32_t Off = 0;
    /// Left + k x (Right - Left) / n and the same downwards, integer interpolation.
    int32_t X(int32_t K, int32_t N) const;
    int32_t Y(int32_t K, int32_t N) const;
};

TPageGeometry PageGeometry(int32_t PageWidth, int32_t PageHeight);

struct TPrintText {
    int32_t X = 0, Y = 0;
    std::string Text; // UTF-8
};

struct TPrintPicture {
    engine::TRect Rect;
    show::TDiaRef Dia;
};

struct TPrintPage {
    /// Horizontal grid lines: 64 on title pages, 8 on picture pages.
    int32_t GridRows = 64;
    std::vector<TPrintText> Texts; // the header first
    std::vector<TPrintPicture> Pictures;
};

/// "VELMARK <title>    <project>     <date and time>", the date as
/// "dddd d.mmmm yyyy h:nn:ss" in English names.
std::string PrintHeader(const std::string& ProgramTitle, const std::string& ProjectFileName, std::time_t Now);

class TSlideListPrint {
public:
    static constexpr int32_t Trays = show::TDias::TrayCount;

    /// Tray buttons pressed where DefProjector is set; titles of the trays.
    explicit TSlideListPrint(const show::TDias& Dias = show::Dias);

    /// RG1: false titles, true titles with pictures.
    bool Pictures = false;
    /// RG2: false the trays, true the light table.
    bool LightTable = false;

    bool TrayPressed(int32_t Tray) const { return m_pressed.at(std::size_t(Tray)); }
    bool TrayEnabled(int32_t Tray) const { return m_enabled.at(std::size_t(Tray)); }
    void SetTrayPressed(int32_t Tray, bool Pressed);

    /// Counts again: trays without slides (all, for the light table) are
    /// released and disabled, the others enabled.
    void CountPages();
    /// Pages the chosen list takes (what Print would print).
    int32_t TitlePages() const { return m_titlePages; }
    int32_t PicturePages() const { return m_picturePages; }
    int32_t PageCount() const { return Pictures ? m_picturePages : m_titlePages; }

    /// Every page of the chosen list; none when nothing would print.
    std::vector<TPrintPage> LayOut(const TPageGeometry& Page, const std::string& Header) const;
    /// The slides whose pictures the chosen list prints, in page order
    /// (none for a list of titles).
    std::vector<show::TDiaRef> PictureSlides() const;

private:
    bool blockHolds(int32_t Tray, int32_t First, int32_t Count) const;
    void titlePage(std::vector<TPrintPage>& Pages, const TPageGeometry& G, const std::string& Header, int32_t Tray,
                   int32_t First) const;
    void picturePage(std::vector<TPrintPage>& Pages, const TPageGeometry& G, const std::string& Header,
                     int32_t Tray, int32_t First) const;

    const show::TDias& m_dias;
    std::array<bool, Trays> m_pressed{};
    std::array<bool, Trays> m_enabled{};
    int32_t m_titlePages = 0;
    int32_t m_picturePages = 0;
};

} // namespace slides
