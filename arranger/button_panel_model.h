#pragma once
// TButtonPanelModel: the column of 28 lane buttons beside the lanes (8 audio
// lanes "A"-"H", 16 slide lanes "1"-"16", 4 aux lanes "I"-"IV"). A button
// that is down shows its lane; the order of the buttons is the order of the
// lanes, changed by dropping one button onto another. The window layouts
// save the order and the down states and give them back through
// SetButtonStates; a settings file is outside input, so an order that is
// not a permutation of the 28 lanes is refused whole. Main thread only.

#include "engine/mm_color.h"

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace arranger {

using engine::TColor;

/// One lane button: its lane (0..27, also its tag), kind and state.
struct TLaneButton {
    int32_t Tag = 0;
    uint8_t Kind = 0; ///< 0 audio, 1 slide, 2 aux
    std::string Caption;
    bool Down = true;
};

class TButtonPanelModel {
public:
    static constexpr int32_t ButtonCount = 28;

    using TButtonChanged = std::function<void(TButtonPanelModel& Sender, const TLaneButton& Button)>;
    using TNotifyEvent = std::function<void(TButtonPanelModel& Sender)>;

    /// The 28 buttons in lane order, all down.
    TButtonPanelModel();

    /// A button was toggled (by a click or by SetButtonStates).
    TButtonChanged OnButtonsChanged;
    /// The order changed (a drop, or after SetButtonStates).
    TNotifyEvent OnOrderChanged;
    /// Anything the window shows changed (order, states, colours).
    std::function<void()> OnViewChanged;

    /// The button at a position (0..27) of the order; out of range gives
    /// the nearest.
    const TLaneButton& GetButton(int32_t Index) const;
    /// The button created for lane Tag, null when none has that tag.
    const TLaneButton* ButtonByTag(int32_t Tag) const;
    /// Position of the button with that tag, 0 when none.
    int32_t IndexOfButton(int32_t Tag) const;
    /// The N-th down button from the top (from 0), null when fewer are down.
    const TLaneButton* DownButton(int32_t N) const;
    /// The lowest down button, null when none is down.
    const TLaneButton* LastDownButton() const;
    int32_t AudioDownCount() const { return downCount(0); }
    int32_t DiaDownCount() const { return downCount(1); }
    int32_t AuxDownCount() const { return downCount(2); }

    /// The order as lane tags, top to bottom, and the down state of each.
    std::array<int32_t, ButtonCount> Order() const;
    std::array<bool, ButtonCount> Downs() const;

    /// Order[k] is the lane whose button goes to position k, Downs[k] its
    /// state: a button whose state changes fires OnButtonsChanged, and
    /// OnOrderChanged fires at the end. False, changing nothing, unless
    /// Order holds each lane 0..27 exactly once and both have 28 entries.
    bool SetButtonStates(std::span<const int32_t> Order, std::span<const bool> Downs);
    /// Sets a button's state without an event (the owner takes a click back).
    void SetDown(int32_t Tag, bool Down);
    /// A click toggled the button to Down: store it, OnButtonsChanged.
    void ButtonClicked(int32_t Tag, bool Down);

    /// A lane button accepts another lane button.
    bool AcceptsDrop(int32_t SourceTag, int32_t TargetTag) const;
    /// The source button takes the position the target had; OnOrderChanged.
    void DropButton(int32_t SourceTag, int32_t TargetTag);

    /// A drag starts when, with the left button held on a button, the
    /// pointer leaves it above or below (X within the button).
    static bool LeavesVertically(int32_t X, int32_t Y, int32_t Width, int32_t Height);
    void SetPressing(bool Value) { m_pressing = Value; }
    bool Pressing() const { return m_pressing; }

    /// Top and height of the button at a position inside the bevel:
    /// top = InnerTop + h * i div 28, height up to the next one's top.
    struct TSlot {
        int32_t Top;
        int32_t Height;
    };
    static TSlot ButtonSlot(int32_t Position, int32_t InnerTop, int32_t InnerHeight);

    /// One column holds the 28 buttons while each is at least
    /// LowestInOneColumn high (its caption, made smaller where it must, still
    /// reads). A column lower than that (a short arranger on a small screen,
    /// a larger font) takes them in several columns side by side, in order
    /// down each column: the fewest columns that give every button at
    /// least MinHeight (its caption's text at the panel's font and the
    /// button's edges).
    static constexpr int32_t LowestInOneColumn = 8;
    static int32_t ColumnsFor(int32_t InnerHeight, int32_t MinHeight);
    /// The button at a position in Columns columns: its column (from the
    /// left) and its slot within that column's rows, which share the
    /// height as ButtonSlot shares it among 28.
    struct TCell {
        int32_t Column;
        int32_t Top;
        int32_t Height;
    };
    static TCell ButtonCell(int32_t Position, int32_t Columns, int32_t InnerTop, int32_t InnerHeight);

    // Caption colours by kind: index 0 audio (blue), 1 slide (red), 2 aux
    // (green).
    TColor GetColor(int32_t Index) const;
    /// Stores the colour; unless loading, the buttons show it.
    void SetColor(int32_t Index, TColor Value);
    TColor CaptionColor(const TLaneButton& Button) const { return GetColor(Button.Kind); }
    bool Loading = false;

private:
    int32_t downCount(uint8_t Kind) const;
    int32_t positionOf(int32_t Tag) const;
    void viewChanged();

    std::array<TLaneButton, ButtonCount> m_buttons; ///< top to bottom
    std::array<TColor, 3> m_colors{16711680, 255, 32768};
    bool m_pressing = false;
};

} // namespace arranger
