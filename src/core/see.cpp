// Static exchange evaluation on one target square.
//
// The attacker sets of both colours are built once and then updated as
// pieces leave the square's lines: a piece that has captured leaves its set
// (and the occupancy), and the sliders its departure uncovers join theirs.
// The capturing pieces keep their squares in the board and the piece sets;
// only the occupancy, the attacker sets and the piece on the target square
// say that they have moved.
#include "core/see.h"

#include "core/attacks.h"
#include "core/bitboard.h"
#include "core/move.h"
#include "core/position.h"

// Sliders of both colours that see the square along rook (rook = true) or
// bishop lines through the occupancy, added to their colours' sets.
static void addUncoveredAttackers(const Position* p, int square, Bitboard occupancy, bool rook,
                                  Bitboard* attackers)
{
    const Bitboard* code = p->piecesOfCode;
    Bitboard lines = rook ? getRookAttacks(square, occupancy) : getBishopAttacks(square, occupancy);
    lines &= occupancy;
    for (int colour = 0; colour < 2; colour++) {
        Bitboard sliders = code[QUEEN | colour] | code[(rook ? ROOK : BISHOP) | colour];
        attackers[colour] |= lines & sliders;
    }
}

// Least valuable attacker kinds in the order they recapture.
static const int recaptureOrder[6] = {PAWN, KNIGHT, BISHOP, ROOK, QUEEN, KING};

int evaluateExchangeStep(Position* position, Move move, Bitboard* attackers, int floor)
{
    Position* p = position;
    int from = getFromSquare(move);
    int to = getToSquare(move);
    int promotion = getPromotionPiece(move);
    int mover = p->board[from];
    int c = mover & 1;
    int o = 1 - c;
    int victim = p->board[to];

    // 1. What the capture takes (the caller has built the attacker sets).
    int value = pieceValue[victim];

    // 2. Taking the king ends the exchange.
    if ((victim & 14) == KING)
        return pieceValue[victim];

    // 3. The mover stands on the target square and leaves its own square.
    p->board[to] = mover;
    p->occupied &= squareClearMask[from];
    attackers[c] &= squareClearMask[from];

    // 4. Sliders behind the mover's square join along that line.
    bool diagonal = fileDistance[from][to] == rankDistance[from][to];
    addUncoveredAttackers(p, to, p->occupied, !diagonal, attackers);

    // 5. En passant (only onto the empty square): the captured pawn's square
    // empties and may uncover lines of both kinds.
    if (to == p->enPassantSquare && (mover & 14) == PAWN && victim == 0) {
        int s = rankOf(from) * 8 + fileOf(to);
        p->occupied &= squareClearMask[s];
        addUncoveredAttackers(p, to, p->occupied, false, attackers);
        addUncoveredAttackers(p, to, p->occupied, true, attackers);
        value += pieceValue[p->board[s]];
    }

    // 6. Promotion: the new piece stands on the target square.
    if (promotion != 0) {
        value += pieceValue[promotion | c] - pieceValue[PAWN | c];
        p->board[to] = promotion | c;
    }

    // 7. No recapture left: the capture's gain stands.
    if (attackers[o] == 0)
        return value;

    // 8. The opponent's least valuable attacker, highest square first; a
    // pawn that reaches its last rank becomes a queen.
    p->enPassantSquare = -1;
    Move recapture = 0;
    bool found = false;
    for (int kind : recaptureOrder) {
        Bitboard candidates = attackers[o] & p->piecesOfCode[kind | o];
        if (candidates) {
            int s = popHighestSquare(&candidates);
            int lastRank = o == WHITE ? 7 : 0;
            int promote = kind == PAWN && rankOf(to) == lastRank ? QUEEN : 0;
            recapture = packMove(s, to, promote);
            found = true;
            break;
        }
    }
    if (!found)
        return value;

    // 9. Each recapture may be declined: the reply counts at least 0.
    int result = value - evaluateExchangeStep(p, recapture, attackers, 0);
    return result < floor ? floor : result;
}

int getExchangeValue(Position* position, Move move)
{
    Position* p = position;
    int to = getToSquare(move);

    Bitboard attackers[2] = {getAttackers(p, to, WHITE, p->occupied),
                             getAttackers(p, to, BLACK, p->occupied)};

    // Save what the exchange changes and this call restores.
    Bitboard occupied = p->occupied;
    int enPassantSquare = p->enPassantSquare;
    int onTarget = p->board[to];

    // The exchange, step by step; the move itself is forced, so its
    // value may go down to -30000 where each recapture may be declined.
    int result = evaluateExchangeStep(p, move, attackers, -VALUE_MATE);

    // Restore what the steps changed, so the caller's position is intact.
    p->occupied = occupied;
    p->enPassantSquare = enPassantSquare;
    p->board[to] = onTarget;
    return result;
}
