/*
 * Holds the 28 lane buttons in an array ordered top to bottom, and each button keeps its lane as
 * its tag, so lookups by tag search the positions linearly and still work after any reorder.
 * Clicks, SetDown, drops and SetButtonStates change that array, and each change reaches
 * OnViewChanged through viewChanged. The click and SetButtonStates paths also fire
 * OnButtonsChanged, while drops and SetButtonStates fire OnOrderChanged. The static helpers turn
 * heights into slots and columns and touch no state.
 */
#include "arranger/button_panel_model.h"

#include <algorithm>

namespace arranger {

namespace {

// Lanes 0..7 become kind 0 with captions A..H, and lanes 8..23 kind 1 with captions 1..16 (lane 8
// gives "1"). Lanes 24..27 become kind 2 with captions from the table (lane 24 gives "I"). The
// constructor passes only 0..27.
TLaneButton makeButton(int32_t lane) {
    static const char* const auxCaptions[] = {"I", "II", "III", "IV"};
    TLaneButton button;
    button.Tag = lane;
    if (lane <= 7) {
        button.Kind = 0;
        button.Caption = std::string(1, char('A' + lane));
    } else if (lane <= 23) {
        button.Kind = 1;
        button.Caption = std::to_string(lane - 7);
    } else {
        button.Kind = 2;
        button.Caption = auxCaptions[lane - 24];
    }
    button.Down = true;
    return button;
}

} // namespace

TButtonPanelModel::TButtonPanelModel() {
    for (int32_t i = 0; i < ButtonCount; ++i)
        m_buttons[std::size_t(i)] = makeButton(i);
}

const TLaneButton& TButtonPanelModel::GetButton(int32_t Index) const {
    // Clamping turns any index into a valid position: -3 reads position 0 and 40 reads position
    // 27.
    return m_buttons[std::size_t(std::clamp(Index, 0, ButtonCount - 1))];
}

int32_t TButtonPanelModel::positionOf(int32_t Tag) const {
    for (int32_t i = 0; i < ButtonCount; ++i)
        if (m_buttons[std::size_t(i)].Tag == Tag)
            return i;
    return -1;
}

const TLaneButton* TButtonPanelModel::ButtonByTag(int32_t Tag) const {
    const int32_t position = positionOf(Tag);
    return position < 0 ? nullptr : &m_buttons[std::size_t(position)];
}

int32_t TButtonPanelModel::IndexOfButton(int32_t Tag) const {
    // An unknown tag gives -1 from positionOf, which is raised to 0, so it cannot be told apart
    // from the button at the top.
    return std::max(positionOf(Tag), 0);
}

// N counts down only on down buttons, because the post-decrement runs after the Down test. With
// down buttons at positions 2, 5 and 9, N = 1 passes position 2 (N becomes 0) and returns position
// 5. A negative N never reaches 0, so the result is null.
const TLaneButton* TButtonPanelModel::DownButton(int32_t N) const {
    for (const TLaneButton& button : m_buttons)
        if (button.Down && N-- == 0)
            return &button;
    return nullptr;
}

const TLaneButton* TButtonPanelModel::LastDownButton() const {
    for (auto it = m_buttons.rbegin(); it != m_buttons.rend(); ++it)
        if (it->Down)
            return &*it;
    return nullptr;
}

int32_t TButtonPanelModel::downCount(uint8_t Kind) const {
    return int32_t(std::count_if(m_buttons.begin(), m_buttons.end(), [Kind](const TLaneButton& b) {
        return b.Down && b.Kind == Kind;
    }));
}

std::array<int32_t, TButtonPanelModel::ButtonCount> TButtonPanelModel::Order() const {
    std::array<int32_t, ButtonCount> order{};
    for (int32_t i = 0; i < ButtonCount; ++i)
        order[std::size_t(i)] = m_buttons[std::size_t(i)].Tag;
    return order;
}

std::array<bool, TButtonPanelModel::ButtonCount> TButtonPanelModel::Downs() const {
    std::array<bool, ButtonCount> downs{};
    for (int32_t i = 0; i < ButtonCount; ++i)
        downs[std::size_t(i)] = m_buttons[std::size_t(i)].Down;
    return downs;
}

bool TButtonPanelModel::SetButtonStates(std::span<const int32_t> Order,
                                        std::span<const bool> Downs) {
    // All validation runs before anything is moved, so a false return leaves order, states and
    // handlers untouched.
    if (Order.size() != ButtonCount || Downs.size() != ButtonCount)
        return false;
    std::array<bool, ButtonCount> seen{};
    for (const int32_t lane : Order) {
        if (lane < 0 || lane >= ButtonCount || seen[std::size_t(lane)])
            return false;
        seen[std::size_t(lane)] = true;
    }
    // Positions 0..k-1 already hold Order[0..k-1], so the wanted button sits at from >= k.
    // Shifting [k, from) down by one and placing it at k keeps the others in relative order.
    // Example: A B C D with Order[0] = C gives from = 2 and C A B D. When from equals k, the shift
    // is empty.
    for (int32_t k = 0; k < ButtonCount; ++k) {
        const int32_t from = positionOf(Order[std::size_t(k)]);
        const TLaneButton moved = m_buttons[std::size_t(from)];
        std::move_backward(m_buttons.begin() + k, m_buttons.begin() + from,
                           m_buttons.begin() + from + 1);
        m_buttons[std::size_t(k)] = moved;
        TLaneButton& button = m_buttons[std::size_t(k)];
        // State events fire while later positions are still unsorted, so a handler sees a partly
        // applied order.
        if (button.Down != Downs[std::size_t(k)]) {
            button.Down = Downs[std::size_t(k)];
            viewChanged();
            if (OnButtonsChanged)
                OnButtonsChanged(*this, button);
        }
    }
    viewChanged();
    if (OnOrderChanged)
        OnOrderChanged(*this);
    return true;
}

void TButtonPanelModel::SetDown(int32_t Tag, bool Down) {
    const int32_t position = positionOf(Tag);
    // When the tag is unknown or the state is already Down, nothing happens, not even a view
    // update.
    if (position < 0 || m_buttons[std::size_t(position)].Down == Down)
        return;
    m_buttons[std::size_t(position)].Down = Down;
    viewChanged();
}

void TButtonPanelModel::ButtonClicked(int32_t Tag, bool Down) {
    const int32_t position = positionOf(Tag);
    if (position < 0)
        return;
    // Unlike SetDown, this stores the state and notifies even when the state does not change.
    m_buttons[std::size_t(position)].Down = Down;
    viewChanged();
    if (OnButtonsChanged)
        OnButtonsChanged(*this, m_buttons[std::size_t(position)]);
}

bool TButtonPanelModel::AcceptsDrop(int32_t SourceTag, int32_t TargetTag) const {
    return SourceTag != TargetTag && positionOf(SourceTag) >= 0 && positionOf(TargetTag) >= 0;
}

void TButtonPanelModel::DropButton(int32_t SourceTag, int32_t TargetTag) {
    if (!AcceptsDrop(SourceTag, TargetTag))
        return;
    const int32_t from = positionOf(SourceTag);
    const int32_t to = positionOf(TargetTag);
    const TLaneButton moved = m_buttons[std::size_t(from)];
    // When from < to, the buttons after the source up to the target move up by one. Otherwise the
    // buttons from the target to just before the source move down by one. Example A B C D E:
    // source 1 onto 3 gives A C D B E, and source 3 onto 1 gives A D B C E.
    if (from < to)
        std::move(m_buttons.begin() + from + 1, m_buttons.begin() + to + 1,
                  m_buttons.begin() + from);
    else
        std::move_backward(m_buttons.begin() + to, m_buttons.begin() + from,
                           m_buttons.begin() + from + 1);
    m_buttons[std::size_t(to)] = moved;
    viewChanged();
    if (OnOrderChanged)
        OnOrderChanged(*this);
}

bool TButtonPanelModel::LeavesVertically(int32_t X, int32_t Y, int32_t Width, int32_t Height) {
    return X >= 0 && X < Width && (Y < 0 || Y > Height);
}

TButtonPanelModel::TSlot TButtonPanelModel::ButtonSlot(int32_t Position, int32_t InnerTop,
                                                       int32_t InnerHeight) {
    // The product h * Position is taken in 64 bits. Tops are floor(h*i/28) and each height runs to
    // the next top, so heights differ by at most one and add up to InnerHeight. With 100, position
    // 0 spans 0..3 and position 27 starts at 96 with height 4.
    const int64_t h = InnerHeight;
    const int32_t top = int32_t(h * Position / ButtonCount);
    const int32_t next = int32_t(h * (Position + 1) / ButtonCount);
    return {InnerTop + top, next - top};
}

int32_t TButtonPanelModel::ColumnsFor(int32_t InnerHeight, int32_t MinHeight) {
    if (InnerHeight / ButtonCount >= LowestInOneColumn)
        return 1;
    // rows is how many buttons of MinHeight fit in one column, with MinHeight taken as at least 1
    // and a negative height as 0. Example: InnerHeight 200 and MinHeight 20 give 200/28 = 7, which
    // is below 8, so rows = 10 and columns = ceil(28/10) = 3.
    const int32_t rows = std::max(InnerHeight, 0) / std::max(MinHeight, 1);
    if (rows >= ButtonCount)
        return 1;
    return rows <= 0 ? ButtonCount : (ButtonCount + rows - 1) / rows;
}

TButtonPanelModel::TCell TButtonPanelModel::ButtonCell(int32_t Position, int32_t Columns,
                                                       int32_t InnerTop, int32_t InnerHeight) {
    // Rows are recomputed from the clamped column count, and positions fill each column from the
    // top. With 3 columns there are 10 rows, so position 25 is column 2, row 5, and in a height of
    // 200 it spans 100..120.
    const int32_t columns = std::clamp(Columns, 1, int32_t(ButtonCount));
    const int32_t rows = (ButtonCount + columns - 1) / columns;
    const int64_t h = InnerHeight;
    const int32_t row = Position % rows;
    const int32_t top = int32_t(h * row / rows);
    const int32_t next = int32_t(h * (row + 1) / rows);
    return {Position / rows, InnerTop + top, next - top};
}

TColor TButtonPanelModel::GetColor(int32_t Index) const {
    return (Index >= 0 && Index < 3) ? m_colors[std::size_t(Index)] : 0;
}

void TButtonPanelModel::SetColor(int32_t Index, TColor Value) {
    if (Index < 0 || Index >= 3)
        return;
    m_colors[std::size_t(Index)] = Value;
    // While Loading is set, the colour is stored without a view update.
    if (!Loading)
        viewChanged();
}

void TButtonPanelModel::viewChanged() {
    if (OnViewChanged)
        OnViewChanged();
}

} // namespace arranger
