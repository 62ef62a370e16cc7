// Bitboard: square sets, their primitives and the attack tables.
#pragma once

void initialiseBitboards();
