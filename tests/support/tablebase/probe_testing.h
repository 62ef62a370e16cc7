// The tablebase probe on a position read from FEN, with none of a search's
// set-up: also for positions that no search would start from.
#pragma once

// The probe's answer for the FEN's position (the FEN must parse).
int probeAnyFen(const char* fen);
