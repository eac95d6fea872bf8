/*
 * Forwards each controller call unchanged to the bound THardware, with no state, checks or
 * reordering of its own, so calls reach the controller in the arranger's order.
 */
#include "arranger/hardware_link.h"

#include "control/hardware.h"

namespace arranger {

void THardwareLink::SetClock(int32_t Ms) { m_hardware.SetClock(Ms); }

// Projector numbers and positions pass through unchecked; any range rule is THardware's.
void THardwareLink::SetProjectorPos(int32_t Projector, uint16_t Position) {
    m_hardware.SetProjectorPos(Projector, Position);
}

void THardwareLink::SetProjectorHell(int32_t Projector, int32_t Brightness) {
    m_hardware.SetProjectorHell(Projector, Brightness);
}

void THardwareLink::SetProjectorSnap(int32_t Projector, bool Snap) {
    m_hardware.SetProjectorSnap(Projector, Snap);
}

void THardwareLink::SetRelaisState(int32_t Relay, bool State) {
    m_hardware.SetRelaisState(Relay, State);
}

void THardwareLink::SetDimmerVolt(int32_t Channel, int32_t Level) {
    m_hardware.SetDimmerVolt(Channel, Level);
}

void THardwareLink::SendProjectorState() { m_hardware.SendProjectorState(); }

} // namespace arranger
