#include "core/movepicker.h"

// Placeholder until the module is built.
void initialiseMoveGeneration() {}
