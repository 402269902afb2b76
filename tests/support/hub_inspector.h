// Lets tests look inside the hub: the frame link and the transfer request that front ends
// never reach.
#pragma once

#include "app/corvelo_hub.h"

namespace orvelo {

class HubInspector {
public:
    explicit HubInspector(CorveloHub& hub) : m_hub(hub) {}
    FrameLink& link() { return m_hub.m_frameLink; }
    TransferEngine& transfer() { return m_hub.m_transfer; }
    uint8_t displayToggle() const { return m_hub.m_displayToggle; }

private:
    CorveloHub& m_hub;
};

}  // namespace orvelo
