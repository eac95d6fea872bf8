#pragma once
// The slide commands the tray window and the light table share: creating,
// deleting, inserting and removing slides and gaps, fixing, selecting,
// standard titles, picture import, and the grid drag protocol between the
// two grids. One object works on one area: the 16 trays (tray 0..15) or
// the light table (tray -1); a place is (tray, slot) as in the slide store.
//
// Every command that changes slides marks the project modified; slides it
// frees are noted for the next save to delete their pictures, pictures it
// writes for a save declined to delete. Questions go through the host and
// the command goes on in their answer. Main thread only.

#include "slides/slide_window_host.h"

#include "show/dias.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace slides {

/// Where a grid drag comes from.
enum class TGridSource : uint8_t { Other, TrayGrid, LightTableGrid };

/// What the pop-up menu offers at a place.
struct TSlideMenuState {
    bool HasSlide = false;
    bool Fixed = false;
    /// The area's last place is free (Diainsert, GapInsert).
    bool LastFree = false;
    /// Some slide of the area is selected.
    bool AnySelected = false;
    /// Language text of DiaCreateDestroy: 281 with a slide, else 280.
    int32_t CreateDestroyText = 280;
    /// The slide's screen, -1 without a slide.
    int32_t Screen = -1;
};

class TSlideCommands {
public:
    /// The picture dialog's filter.
    static constexpr const char* PictureFilter =
        "Windows Bitmaps (*.bmp)|*.bmp|Kaleon 5 Bitmaps (*.klc)|*.klc|"
        "Alle Bitmaps (*.bmp;*.klc)|*.bmp;*.klc";

    /// LightTable: the commands work on the light table, else on the trays.
    TSlideCommands(TSlideWindowHost& Host, bool LightTable, show::TDias& Dias = show::Dias);

    bool LightTable() const { return m_lightTable; }
    show::TDias& Dias() const { return m_dias; }
    TSlideWindowHost& Host() const { return m_host; }

    // --- One place ----------------------------------------------------------

    /// With a slide: deletes it (asking first when cues show it, which then
    /// go too). Without: a new slide with its standard title.
    void CreateDestroy(int32_t Tray, int32_t Slot);
    /// When the last place is free: a gap at the place and a new slide in
    /// it; else the "no free place" information.
    void Insert(int32_t Tray, int32_t Slot);
    /// Deletes the slide (asking as CreateDestroy does) and closes the gap.
    void Remove(int32_t Tray, int32_t Slot);
    /// When the last place is free: an empty place here, the rest moved up.
    void GapInsert(int32_t Tray, int32_t Slot);
    void ToggleFixed(int32_t Tray, int32_t Slot);
    /// The slide gets screen 0..7.
    void AssignScreen(int32_t Tray, int32_t Slot, int32_t Screen);

    // --- The area -------------------------------------------------------------

    void SelectAll();
    void SelectFixed();
    void SelectUnfixed();
    /// Every slot of one tray selected.
    void SelectTray(int32_t Tray);
    /// Every place of the area deselected but (Tray, Slot), which is
    /// selected (a tray click leaves the light table alone and back).
    void SelectOnly(int32_t Tray, int32_t Slot);
    void FixSelected(bool Fixed);
    /// Asks, then deletes the selected slides (see the tray window's rules).
    void DeleteSelected();
    /// Asks, then every selected slide gets its standard title.
    void SetStandardTitle();
    /// Every selected slide gets screen 0..7.
    void AssignSelected(int32_t Screen);
    /// Slides of the area moved together in order, no gaps left.
    void Pack();
    bool AnySelected() const;
    /// The selected slides of the area, in place order.
    std::vector<show::TDiaRef> SelectedSlides() const;

    // --- Trays and light table --------------------------------------------------

    /// Asks (warning); Yes saves first; the unfixed tray slides go to the
    /// light table.
    void DiaToPult();
    /// Asks the same way; the used light-table slides go into trays.
    void PultToTray();
    /// Both of the above after one question.
    void DiaRealign();

    // --- Import -------------------------------------------------------------------

    /// The picture files (sorted by name, case-insensitive) go to the
    /// places from (Tray, Slot) on; files past the area's end are not
    /// read. The number of files placed.
    int32_t ImportPictures(int32_t Tray, int32_t Slot, std::vector<std::string> Files);

    // --- Grid drag ------------------------------------------------------------------

    /// Whether a drag from Source (started at arranger::GridDragTray/Slot)
    /// may drop on (Tray, Slot) of this area.
    bool DragOver(TGridSource Source, int32_t Tray, int32_t Slot) const;
    /// The drop on (Tray, Slot): a copy, a move or a swap.
    void DragDrop(TGridSource Source, int32_t Tray, int32_t Slot);

    // --- What the windows show ------------------------------------------------------

    TSlideMenuState MenuState(int32_t Tray, int32_t Slot) const;
    /// The status bar's three texts for the place (empty without a slide).
    std::array<std::string, 3> StatusTexts(int32_t Tray, int32_t Slot) const;

private:
    /// The trays' or the light table's places, in order.
    template <class F> void forEachPlace(F&& Function) const;
    int32_t lastTray() const { return m_lightTable ? show::LightTableTray : show::TDias::TrayCount - 1; }
    int32_t firstTray() const { return m_lightTable ? show::LightTableTray : 0; }
    /// Frees the slide at the place and notes its picture for deletion.
    void freeSlide(int32_t Tray, int32_t Slot);
    /// A new slide with its standard title at the place.
    void newSlide(int32_t Tray, int32_t Slot);
    /// Deletes the slide, asking first when cues show it; Done(deleted).
    void deleteSlide(int32_t Tray, int32_t Slot, std::function<void(bool)> Done);
    /// Asks through the host; Done is dropped when this object is gone by then.
    void ask(const std::string& Text, TAskButtons Buttons, TAskKind Kind, std::function<void(TAnswer)> Done);
    /// Asks a warning with Yes, No and Cancel; Yes saves first. Then Action.
    void askSaveFirst(int32_t Text, std::function<void()> Action);
    void rebuildAndRepaint();
    /// Places a copy of Source's slide at an empty target.
    void duplicateTo(const show::TDiaRef& Source, int32_t Tray, int32_t Slot);

    TSlideWindowHost& m_host;
    bool m_lightTable;
    show::TDias& m_dias;
    /// Expires with the object: answers that come later are dropped.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

/// A screen's name (UTF-8), or its number 1..8 when it has none.
std::string ScreenLabel(int32_t Screen);

/// The start place of the grid drag from Source.
void GridDragStart(TGridSource Source, int32_t& Tray, int32_t& Slot);

} // namespace slides
