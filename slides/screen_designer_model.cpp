/*
 * Edits a copy of the eight screen settings, plus the board size and which screens are shown. Only
 * Ok writes anything back. MouseDown picks the screen under the pointer and records where it was
 * grabbed; MouseMove then moves that screen, bounded by the board set through SetBoardSize, until
 * MouseUp.
 */
#include "slides/screen_designer_model.h"

#include "slides/tray_window_model.h"

#include <algorithm>
#include <cstdio>

namespace slides {

TScreenDesignerModel::TScreenDesignerModel(const show::TSettings& Settings) : m_screens(Settings.ScreenSettings) {
    // Several projectors on one screen simply mark it shown once.
    for (const auto& Projector : Settings.ProjectorSettings)
        m_shown[std::size_t(Projector.clampedProScreen())] = true;
    // With no screen shown, screen 0 stays selected.
    m_selected = 0;
    for (int32_t N = 0; N < Screens; ++N)
        if (m_shown[std::size_t(N)]) {
            m_selected = N;
            break;
        }
}

std::string TScreenDesignerModel::Label(int32_t N) const {
    const std::string& Name = Screen(N).ScrName;
    // An unnamed screen 2 is labelled "3".
    return Name.empty() ? std::to_string(N + 1) : Name;
}

int32_t TScreenDesignerModel::AreaWidth() const {
    int32_t Width = 0;
    for (const auto& S : m_screens)
        Width = std::max(Width, S.OffsetX + ScreenWidth);
    return Width;
}

int32_t TScreenDesignerModel::AreaHeight() const {
    int32_t Height = 0;
    for (const auto& S : m_screens)
        Height = std::max(Height, S.OffsetY + ScreenHeight);
    return Height;
}

std::pair<int32_t, int32_t> TScreenDesignerModel::InitialBoard(const show::TSettings& Settings) const {
    // A picture area 400 wide with screens reaching 442 gives a board 442 wide.
    return {std::max(Settings.clampedRealSizeX(), AreaWidth()), std::max(Settings.clampedRealSizeY(), AreaHeight())};
}

void TScreenDesignerModel::SetBoardSize(int32_t Width, int32_t Height) {
    m_boardWidth = std::max(Width, 0);
    m_boardHeight = std::max(Height, 0);
}

std::string TScreenDesignerModel::BoardText() const {
    char Text[48];
    std::snprintf(Text, sizeof Text, " %d x %d", m_boardWidth, m_boardHeight);
    return Text;
}

void TScreenDesignerModel::ChooseScreen(int32_t N) {
    if (N < 0 || N >= Screens)
        return;
    m_selected = N;
    // Choosing a hidden screen also shows it.
    m_shown[std::size_t(N)] = true;
}

void TScreenDesignerModel::ToggleShown(int32_t N) {
    if (N < 0 || N >= Screens)
        return;
    m_shown[std::size_t(N)] = !m_shown[std::size_t(N)];
    // Hiding the selected screen leaves nothing selected.
    if (!m_shown[std::size_t(N)] && m_selected == N)
        m_selected = -1;
}

void TScreenDesignerModel::ScreenAdjust() {
    // Hidden screens count too. Offsets (50, 20) and (200, 10) become (0, 10) and (150, 0).
    int32_t MinX = m_screens[0].OffsetX;
    int32_t MinY = m_screens[0].OffsetY;
    for (const auto& S : m_screens) {
        MinX = std::min(MinX, S.OffsetX);
        MinY = std::min(MinY, S.OffsetY);
    }
    for (auto& S : m_screens) {
        S.OffsetX -= MinX;
        S.OffsetY -= MinY;
    }
}

void TScreenDesignerModel::ScreenReset() {
    for (auto& S : m_screens)
        S.OffsetX = S.OffsetY = 0;
}

namespace {

bool contains(const show::TScreenSettings& S, int32_t X, int32_t Y) {
    // Right and bottom edges are inclusive, matching the ScreenWidth + 1 bound MouseMove keeps.
    return X >= S.OffsetX && X <= S.OffsetX + TScreenDesignerModel::ScreenWidth && Y >= S.OffsetY &&
           Y <= S.OffsetY + TScreenDesignerModel::ScreenHeight;
}

} // namespace

void TScreenDesignerModel::MouseDown(int32_t X, int32_t Y) {
    // A press inside the selected screen keeps it, even where another shown screen overlaps.
    // Otherwise the lowest-numbered shown screen under the pointer wins; a press on empty board
    // deselects.
    if (m_selected < 0 || !contains(m_screens[std::size_t(m_selected)], X, Y)) {
        m_selected = -1;
        for (int32_t N = 0; N < Screens; ++N)
            if (m_shown[std::size_t(N)] && contains(m_screens[std::size_t(N)], X, Y)) {
                m_selected = N;
                break;
            }
    }
    if (m_selected < 0)
        return;
    const auto& S = m_screens[std::size_t(m_selected)];
    m_dragging = true;
    // The grab offset keeps the pointer over the same spot of the screen during the move.
    m_grabX = X - S.OffsetX;
    m_grabY = Y - S.OffsetY;
}

void TScreenDesignerModel::MouseMove(int32_t X, int32_t Y) {
    if (!m_dragging || m_selected < 0)
        return;
    auto& S = m_screens[std::size_t(m_selected)];
    // A board narrower than a screen turns the bounds round.
    S.OffsetX = ClampEither(X - m_grabX, 0, m_boardWidth - (ScreenWidth + 1));
    S.OffsetY = ClampEither(Y - m_grabY, 0, m_boardHeight - (ScreenHeight + 1));
}

void TScreenDesignerModel::MouseUp() { m_dragging = false; }

std::string TScreenDesignerModel::PositionText() const {
    // Empty unless a drag is in progress.
    if (!m_dragging || m_selected < 0)
        return {};
    const auto& S = m_screens[std::size_t(m_selected)];
    char Text[64];
    std::snprintf(Text, sizeof Text, " X = %d  Y = %d ", S.OffsetX, S.OffsetY);
    return Text;
}

void TScreenDesignerModel::Ok(show::TSettings& Settings) const {
    Settings.ScreenSettings = m_screens;
    // Rounds to the nearest multiple of 4, halves upward: a board of 401 gives 400, and 402 gives
    // 404.
    Settings.RealSizeX = (m_boardWidth + 2) / 4 * 4;
    Settings.RealSizeY = (m_boardHeight + 2) / 4 * 4;
}

std::vector<int32_t> TScreenDesignerModel::PaintOrder() const {
    std::vector<int32_t> Order;
    // Descending order paints lower-numbered screens over higher ones.
    for (int32_t N = Screens - 1; N >= 0; --N)
        if (m_shown[std::size_t(N)] && N != m_selected)
            Order.push_back(N);
    return Order;
}

} // namespace slides
