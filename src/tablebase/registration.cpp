#include "tablebase/registration.h"

uint8_t tablebasesReady = 0;

// Placeholder until the module is built.
void initialiseTablebase() {}
