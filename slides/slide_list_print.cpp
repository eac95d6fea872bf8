/*
 * Turns the slide store into printable pages. CountPages scans the trays or the light table in
 * fixed blocks to decide which tray buttons are enabled and how many title and picture pages would
 * print. LayOut walks the same blocks and builds each page as positioned texts and picture
 * rectangles, using a TPageGeometry derived from the page size. Counting and layout both test
 * blocks through blockHolds, so a block without a slide yields neither a count nor a page. The
 * enabled flags and counts are only current after CountPages; after LightTable changes it must run
 * again, or LayOut reads stale enabled flags.
 */
#include "slides/slide_list_print.h"

#include "show/settings.h"

#include "engine/mm_mul_div.h"

#include "platform/text_encoding.h"

#include <cstdio>

namespace slides {

using show::LightTableTray;
using show::TDias;

namespace {

// A title page has 4 columns of 64 lines, so TitleBlock covers 256 places; a picture page has 4
// columns of 8 rows, so PictureBlock covers 32.
constexpr int32_t TitleLines = 64;
constexpr int32_t TitleBlock = 256;
constexpr int32_t PictureBlock = 32;
constexpr int32_t PictureRows = 8;

constexpr const char* DayNames[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
constexpr const char* MonthNames[] = {"January", "February", "March",     "April",   "May",      "June",
                                      "July",    "August",   "September", "October", "November", "December"};

// Light-table places print as "X" and a zero-padded four-digit number, tray places as a letter
// counted from 'A' and a three-wide number: tray 2, place 7 gives "C   7 :"; light-table place 12
// gives "X 0012 :".
std::string placeLabel(int32_t Tray, int32_t Place) {
    char Text[32];
    if (Tray == LightTableTray)
        std::snprintf(Text, sizeof Text, "X %4.4d :", Place);
    else
        std::snprintf(Text, sizeof Text, "%c %3d :", char('A' + Tray), Place);
    return Text;
}

} // namespace

// With Left 100 and Right 900, X(1, 4) is 300 and X(4, 12) is 366.
int32_t TPageGeometry::X(int32_t K, int32_t N) const { return engine::LinearInterpolate(K, 0, N, Left, Right); }

int32_t TPageGeometry::Y(int32_t K, int32_t N) const { return engine::LinearInterpolate(K, 0, N, Top, Bottom); }

// Example for a 1000 x 1501 page: W 999, H 1500, FontHeight 1500*70/64/100 = 16, Left 49, Top 100,
// Right 949, Bottom 1470, and Off ((1370/64 = 21) - 16)/2 = 2, which centres a font line within
// one of the 64 title lines.
TPageGeometry PageGeometry(int32_t PageWidth, int32_t PageHeight) {
    TPageGeometry G;
    G.W = PageWidth - 1;
    G.H = PageHeight - 1;
    // Computed in 64 bits: a page of a large printer at a high resolution
    // would carry H x 70 past 32 bits.
    G.FontHeight = int32_t(int64_t(G.H) * 70 / 64 / 100);
    G.Left = G.W / 20;
    G.Top = G.H / 15;
    G.Right = int32_t(int64_t(G.W) * 95 / 100);
    G.Bottom = int32_t(int64_t(G.H) * 98 / 100);
    G.Off = ((G.Bottom - G.Top) / TitleLines - G.FontHeight) / 2;
    return G;
}

std::string PrintHeader(const std::string& ProgramTitle, const std::string& ProjectFileName, std::time_t Now) {
    std::tm T{};
    localtime_r(&Now, &T);
    char Date[96];
    // The % 7 and % 12 keep the indexes inside the name tables whatever localtime_r left in the
    // fields.
    std::snprintf(Date, sizeof Date, "%s %d.%s %d %d:%02d:%02d", DayNames[T.tm_wday % 7], T.tm_mday,
                  MonthNames[T.tm_mon % 12], T.tm_year + 1900, T.tm_hour, T.tm_min, T.tm_sec);
    return "VELMARK " + ProgramTitle + "    " + ProjectFileName + "     " + Date;
}

// Trays start pressed as DefProjector says; CountPages then releases any tray that holds no slide.
TSlideListPrint::TSlideListPrint(const TDias& Dias) : m_dias(Dias) {
    for (int32_t Tray = 0; Tray < Trays; ++Tray)
        m_pressed[std::size_t(Tray)] = show::DefProjector[std::size_t(Tray)];
    CountPages();
}

void TSlideListPrint::SetTrayPressed(int32_t Tray, bool Pressed) {
    // Out-of-range or disabled trays are ignored, so a tray without slides can never be pressed.
    if (Tray < 0 || Tray >= Trays || !m_enabled[std::size_t(Tray)])
        return;
    m_pressed[std::size_t(Tray)] = Pressed;
    CountPages();
}

// Stops at the first occupied place of [First, First + Count).
bool TSlideListPrint::blockHolds(int32_t Tray, int32_t First, int32_t Count) const {
    for (int32_t Place = First; Place < First + Count; ++Place)
        if (!m_dias.IsFree(Tray, Place))
            return true;
    return false;
}

// In light-table mode Holds is false for every tray, so all tray buttons are disabled and
// released. In tray mode each pressed tray with slides counts one title page plus one picture page
// per 32-slot block that holds a slide. The light table counts one page per 256-place or 32-place
// block that holds a slide, matching what LayOut emits.
void TSlideListPrint::CountPages() {
    m_titlePages = 0;
    m_picturePages = 0;
    for (int32_t Tray = 0; Tray < Trays; ++Tray) {
        const bool Holds = !LightTable && blockHolds(Tray, 0, TDias::TraySlots);
        m_enabled[std::size_t(Tray)] = Holds;
        if (!Holds)
            m_pressed[std::size_t(Tray)] = false;
        if (!Holds || !m_pressed[std::size_t(Tray)])
            continue;
        // Only what will print is counted, so an empty job never starts.
        ++m_titlePages;
        for (int32_t First = 0; First < TDias::TraySlots; First += PictureBlock)
            m_picturePages += blockHolds(Tray, First, PictureBlock) ? 1 : 0;
    }
    if (!LightTable)
        return;
    for (int32_t First = 0; First < TDias::LightTablePlaces; First += TitleBlock)
        m_titlePages += blockHolds(LightTableTray, First, TitleBlock) ? 1 : 0;
    for (int32_t First = 0; First < TDias::LightTablePlaces; First += PictureBlock)
        m_picturePages += blockHolds(LightTableTray, First, PictureBlock) ? 1 : 0;
}

void TSlideListPrint::titlePage(std::vector<TPrintPage>& Pages, const TPageGeometry& G, const std::string& Header,
                                int32_t Tray, int32_t First) const {
    TPrintPage& Page = Pages.emplace_back();
    Page.GridRows = TitleLines;
    Page.Texts.push_back({G.H / 20, G.W / 20, Header});
    for (int32_t Column = 0; Column < 4; ++Column)
        for (int32_t Line = 0; Line < TitleLines; ++Line) {
            const int32_t Place = First + Column * TitleLines + Line;
            const show::TDiaRef Dia = m_dias.GetDia(Tray, Place);
            if (!Dia)
                continue;
            const int32_t Y = G.Y(Line, TitleLines) + G.Off;
            Page.Texts.push_back({G.X(Column, 4) + G.Off, Y, placeLabel(Tray, Place)});
            // The title sits at X(3c + 1, 12), one twelfth of the width right of the label at X(c,
            // 4).
            Page.Texts.push_back({G.X(3 * Column + 1, 12) + G.Off, Y, platform::cp1252ToUtf8(Dia->Title)});
        }
}

void TSlideListPrint::picturePage(std::vector<TPrintPage>& Pages, const TPageGeometry& G, const std::string& Header,
                                  int32_t Tray, int32_t First) const {
    TPrintPage& Page = Pages.emplace_back();
    Page.GridRows = PictureRows;
    Page.Texts.push_back({G.H / 20, G.W / 20, Header});
    for (int32_t Column = 0; Column < 4; ++Column)
        for (int32_t Row = 0; Row < PictureRows; ++Row) {
            const int32_t Place = First + Column * PictureRows + Row;
            const show::TDiaRef Dia = m_dias.GetDia(Tray, Place);
            if (!Dia)
                continue;
            const int32_t LabelY = G.Y(8 * Row + 7, TitleLines);
            Page.Texts.push_back({G.X(Column, 4) + G.Off, LabelY + G.Off, placeLabel(Tray, Place)});
            Page.Texts.push_back(
                {G.X(3 * Column + 1, 12) + G.Off, LabelY + G.Off, platform::cp1252ToUtf8(Dia->Title)});
            Page.Pictures.push_back({{G.X(Column, 4) + G.Off, G.Y(Row, PictureRows) + G.Off,
                                      G.X(Column + 1, 4) - G.Off, LabelY - G.Off},
                                     Dia});
        }
}

std::vector<TPrintPage> TSlideListPrint::LayOut(const TPageGeometry& G, const std::string& Header) const {
    std::vector<TPrintPage> Pages;
    // Each pressed, enabled tray gets one title page from slot 0, or one picture page per 32-slot
    // block that holds a slide.
    if (!LightTable) {
        for (int32_t Tray = 0; Tray < Trays; ++Tray) {
            if (!m_enabled[std::size_t(Tray)] || !m_pressed[std::size_t(Tray)])
                continue;
            if (!Pictures) {
                titlePage(Pages, G, Header, Tray, 0);
                continue;
            }
            for (int32_t First = 0; First < TDias::TraySlots; First += PictureBlock)
                if (blockHolds(Tray, First, PictureBlock))
                    picturePage(Pages, G, Header, Tray, First);
        }
        return Pages;
    }
    // The light table gets one page per non-empty block, 32 places for pictures and 256 for
    // titles.
    const int32_t Block = Pictures ? PictureBlock : TitleBlock;
    for (int32_t First = 0; First < TDias::LightTablePlaces; First += Block) {
        if (!blockHolds(LightTableTray, First, Block))
            continue;
        if (Pictures)
            picturePage(Pages, G, Header, LightTableTray, First);
        else
            titlePage(Pages, G, Header, LightTableTray, First);
    }
    return Pages;
}

std::vector<show::TDiaRef> TSlideListPrint::PictureSlides() const {
    std::vector<show::TDiaRef> Slides;
    if (!Pictures)
        return Slides;
    // The pages' own choice of slides, on a page of any size.
    for (const TPrintPage& Page : LayOut(PageGeometry(4960, 7016), std::string()))
        for (const TPrintPicture& Picture : Page.Pictures)
            Slides.push_back(Picture.Dia);
    return Slides;
}

} // namespace slides
