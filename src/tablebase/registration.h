// Tablebase file registration.
#pragma once

#include <cstdint>

// Not 0 once table files are registered and can be probed; the search probes
// only then. Stays 0 until the tablebase modules are built.
extern uint8_t tablebasesReady;

void initialiseTablebase();
