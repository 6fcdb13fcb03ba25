// The parts of the macro, one per device; demo_macro.cpp runs them in turn.
#pragma once

#include "demo_macro.h"

namespace mfhost {

void pollSerialDevice(MacroCalls &m, int32_t port, const MacroPlan &plan);
void showMissingPort(MacroCalls &m, int32_t port);
void pollTcpDevice(MacroCalls &m, const MacroPlan &plan);
void answerServerClient(MacroCalls &m, const MacroPlan &plan);

// Room for the most bytes one getFromCom, readEthernet or ServerreadEthernet
// stores.
inline constexpr size_t kReceiveRoom = 65535;

} // namespace mfhost
