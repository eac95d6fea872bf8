#pragma once
// TButtonPanel: the column of 28 lane buttons over TButtonPanelModel. Each
// TPanelButton toggles its lane alone (group index i * 100 + 100, all up
// allowed); pressing one and leaving it above or below drags it (the
// program's drag manager, engine/ui/drag_manager.h, with cursor 12), and
// dropping it on another lane button puts it where that one was. Other
// windows may take a dragged lane button too (the arranger's waste bin):
// they find its lane in the TPanelButton. Main thread only.

#include "arranger/button_panel_model.h"
#include "engine/ui/mm_controls.h"
#include "engine/ui/mm_speed_button.h"

#include <array>
#include <functional>
#include <span>

namespace arranger {

class TPanelButton : public engine::TMMSpeedButton {
public:
    TPanelButton(int32_t LaneIndex, uint8_t LaneKind, QWidget* Parent);
    /// The lane the button was created for (0..27; also its Tag).
    int32_t LaneIndex() const { return m_laneIndex; }
    /// 0 audio, 1 slide, 2 aux.
    uint8_t LaneKind() const { return m_laneKind; }

private:
    int32_t m_laneIndex;
    uint8_t m_laneKind;
};

class TButtonPanel : public engine::TMMPanel {
public:
    explicit TButtonPanel(QWidget* Parent = nullptr);
    ~TButtonPanel() override;

    TButtonPanelModel& Model() { return m_model; }
    const TButtonPanelModel& Model() const { return m_model; }

    /// The button at a position of the order (0..27).
    TPanelButton* GetButton(int32_t Index) const;
    /// The button created for a lane, null when none has that tag.
    TPanelButton* ButtonByTag(int32_t Tag) const;
    /// See TButtonPanelModel::SetButtonStates; false for a refused order.
    bool SetButtonStates(std::span<const int32_t> Order, std::span<const bool> Downs);
    /// Places the buttons in the order, inside the bevel: in one column
    /// where it is tall enough for every caption, else in as few columns
    /// side by side as give each button its caption's height
    /// (TButtonPanelModel::ColumnsFor).
    void Arrange();
    /// Width of one column of buttons.
    static constexpr int32_t ColumnWidth = 20;
    /// The width the panel needs for the columns its height calls for.
    int32_t WantedWidth() const;
    /// Told the width the panel needs when its height calls for another
    /// number of columns; the owner gives the panel that width.
    std::function<void(int32_t Width)> OnWidthWanted;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void BevelChanged() override;

private:
    void sync();
    int32_t columns() const;
    void startDrag(TPanelButton* Button);

    TButtonPanelModel m_model;
    std::array<TPanelButton*, TButtonPanelModel::ButtonCount> m_buttons{}; ///< by lane
};

} // namespace arranger
