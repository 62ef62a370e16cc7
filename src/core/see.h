// Static exchange evaluation: the material a move wins or loses on its target
// square when both sides then capture there with their least valuable piece
// for as long as that pays.
#pragma once

#include "tarvendil.h"

struct Position;

// The exchange value of the move for its side, at least -30000 (30000 when
// it captures the king). The position's occupancy, en-passant square and
// target-square piece change during the call and are restored.
int getExchangeValue(Position* position, Move move);

// One capture on the target square inside an exchange: its value for its
// side given the best continuation, at least floor. Updates the attacker
// sets and changes the occupancy, the en-passant square and the piece on the
// target square without restoring them.
int evaluateExchangeStep(Position* position, Move move, Bitboard* attackers, int floor);
