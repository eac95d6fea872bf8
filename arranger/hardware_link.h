#pragma once
// THardwareLink: the controller link (control/hardware.h) as the arranger
// drives it. The arranger model knows only TArrangerController, so it runs
// without a serial port; the show program and the controller tests bind
// THardware through this adapter (library arranger_control).

#include "arranger/arranger_links.h"

namespace control {
class THardware;
}

namespace arranger {

class THardwareLink : public TArrangerController {
public:
    /// Not owned; the link lives as long as the program.
    explicit THardwareLink(control::THardware& Hardware) : m_hardware(Hardware) {}

    void SetClock(int32_t Ms) override;
    void SetProjectorPos(int32_t Projector, uint16_t Position) override;
    void SetProjectorHell(int32_t Projector, int32_t Brightness) override;
    void SetProjectorSnap(int32_t Projector, bool Snap) override;
    void SetRelaisState(int32_t Relay, bool State) override;
    void SetDimmerVolt(int32_t Channel, int32_t Level) override;
    void SendProjectorState() override;

private:
    control::THardware& m_hardware;
};

} // namespace arranger
