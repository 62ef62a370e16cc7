#include "core/bitboard.h"

// Placeholder until the module is built.
void initialiseBitboards() {}
