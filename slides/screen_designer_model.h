#pragma once
// The screen designer without its window: a working copy of the eight
// screens' names and offsets, which of them are shown, the selected one and
// its drag on the board, the adjust and reset commands, and OK, which alone
// writes the copy and the board's size into the settings. Main thread only.

#include "show/settings.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace slides {

class TScreenDesignerModel {
public:
    static constexpr int32_t ScreenWidth = 192;
    static constexpr int32_t ScreenHeight = 128;
    static constexpr int32_t Screens = show::ScreenCount;

    /// The copy of Settings' screens; a screen is shown when a projector
    /// lights it; the first shown one is selected (0 when none is shown).
    explicit TScreenDesignerModel(const show::TSettings& Settings = show::Settings);

    const show::TScreenSettings& Screen(int32_t N) const { return m_screens.at(std::size_t(N)); }
    /// The screen's name, or its number 1..8 (Windows-1252).
    std::string Label(int32_t N) const;
    bool Shown(int32_t N) const { return m_shown.at(std::size_t(N)); }
    /// -1 for none.
    int32_t Selected() const { return m_selected; }

    /// The largest right and bottom edge of the eight screens (at least 0).
    int32_t AreaWidth() const;
    int32_t AreaHeight() const;
    /// The board at creation: the picture area or the screens' area, whichever is larger.
    std::pair<int32_t, int32_t> InitialBoard(const show::TSettings& Settings = show::Settings) const;
    /// The board's size in pixels (the window's client below).
    void SetBoardSize(int32_t Width, int32_t Height);
    int32_t BoardWidth() const { return m_boardWidth; }
    int32_t BoardHeight() const { return m_boardHeight; }
    /// Status panel 1: " W x H".
    std::string BoardText() const;
    /// A board width dragged at a side edge: a multiple of 4, rounded down.
    static int32_t SnapBoardWidth(int32_t Width) { return Width / 4 * 4; }

    /// The combo box or a pop-up item: select and show / toggle shown.
    void ChooseScreen(int32_t N);
    void ToggleShown(int32_t N);

    /// Every offset moved so the smallest is 0 (shown or not) / all 0.
    void ScreenAdjust();
    void ScreenReset();

    // --- Mouse (any button but the right one) ----------------------------------

    void MouseDown(int32_t X, int32_t Y);
    void MouseMove(int32_t X, int32_t Y);
    void MouseUp();
    bool Dragging() const { return m_dragging; }
    /// Status panel 0: " X = x  Y = y " while dragging, else empty.
    std::string PositionText() const;

    /// Writes the copy and RealSizeX/RealSizeY := (board + 2) div 4 x 4.
    void Ok(show::TSettings& Settings = show::Settings) const;

    /// The shown screens to paint outlined, in painting order (7 down to 0),
    /// the selected one left out (it is painted last, in red).
    std::vector<int32_t> PaintOrder() const;

private:
    std::array<show::TScreenSettings, Screens> m_screens;
    std::array<bool, Screens> m_shown{};
    int32_t m_selected = 0;
    bool m_dragging = false;
    int32_t m_grabX = 0;
    int32_t m_grabY = 0;
    int32_t m_boardWidth = 0;
    int32_t m_boardHeight = 0;
};

} // namespace slides
