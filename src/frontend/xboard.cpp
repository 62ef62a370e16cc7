#include "frontend/xboard.h"

// Placeholder until the module is built.
void initialiseXboard() {}
void runUciLoop() {}
