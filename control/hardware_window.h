#pragma once
// The controller link's status window "Hardware": a small tool window that
// stays on top and shows the indicators the user chose (projectors, relays,
// 0-10 V outputs) on one panel. The panel's popup menu adds and removes
// indicators; they are dragged about on their raster. The window shows what
// the link (THardware) hands it and keeps the indicators' places, which the
// link saves and loads; key presses go on to the main window's play keys.
//
// Main thread only, like every widget.

#include "control/controller_indicators.h"
#include "control/hardware.h"

#include <QWidget>
#include <array>
#include <functional>

class QMenu;
class QAction;

namespace control {

class THardwareWindow : public QWidget, public THardwareView {
    Q_OBJECT
public:
    /// Drag raster of new indicators (pixels).
    static constexpr int kProjectorGridX = 8;
    static constexpr int kProjectorGridY = 4;
    static constexpr int kSmallGrid = 4;

    /// Becomes the link's view until destroyed. The link outlives the window.
    explicit THardwareWindow(THardware& Link, QWidget* Parent = nullptr);
    ~THardwareWindow() override;

    /// Every key pressed in the window, as a Qt key code, before its
    /// controls see it. Setting the key to 0 consumes it.
    std::function<void(int& Key)> OnKey;

    QWidget* Panel() const { return m_panel; }
    QMenu* PopupMenu() const { return m_popup; }
    /// The menu item for an indicator.
    QAction* MenuItem(TIndicatorKind Kind, int Nr) const;
    /// The indicator shown for a number, or nullptr.
    control::IndicatorPanel* Indicator(TIndicatorKind Kind, int Nr) const;
    /// Removes the indicator when shown, else creates it at the first
    /// free place of its raster, the window grown when the panel is full
    /// (what a click on its menu item does).
    void ToggleIndicator(TIndicatorKind Kind, int Nr);

    // THardwareView
    void ShowProjectorPos(int Projector, uint16_t Pos) override;
    void ShowProjectorHell(int Projector, uint16_t Hell) override;
    void ShowProjectorSnap(int Projector, bool Snap) override;
    void ShowRelaisState(int Relay, bool State) override;
    void ShowDimmerVolt(int Channel, uint16_t Volt) override;
    std::optional<engine::TPoint> IndicatorPlace(TIndicatorKind Kind, int Nr) const override;
    void SetIndicatorPlace(TIndicatorKind Kind, int Nr,
                           std::optional<engine::TPoint> Place) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildMenu();
    /// Check marks: exactly the indicators shown.
    void updateChecks();
    control::IndicatorPanel*& slot(TIndicatorKind kind, int nr);
    control::IndicatorPanel* create(TIndicatorKind kind, int nr);

    THardware& m_link;
    QWidget* m_panel = nullptr;
    QMenu* m_popup = nullptr;
    std::array<control::IndicatorPanel*, THardware::kProjectorCount> m_projectors{};
    std::array<control::IndicatorPanel*, THardware::kRelayCount> m_relays{};
    std::array<control::IndicatorPanel*, THardware::kVoltageCount> m_voltages{};
    std::array<QAction*, THardware::kProjectorCount> m_projectorItems{};
    std::array<QAction*, THardware::kRelayCount> m_relayItems{};
    std::array<QAction*, THardware::kVoltageCount> m_voltageItems{};
    // What relays and outputs last showed, for indicators created later.
    std::array<bool, THardware::kRelayCount> m_relayStates{};
    std::array<uint16_t, THardware::kVoltageCount> m_volts{};
};

} // namespace control
