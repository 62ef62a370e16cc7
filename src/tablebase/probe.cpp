#include "tablebase/probe.h"

#include "core/attacks.h"
#include "core/bitboard.h"
#include "core/position.h"
#include "tablebase/cache.h"
#include "tablebase/registration.h"

int convertTablebaseScore(int d) { return d > 0 ? 30001 - 2 * d : -2 * d - 30000; }

void listSquares(Bitboard b, int* count, int32_t* squares)
{
    int n = 0;
    while (b != 0)
        squares[n++] = popHighestSquare(&b);
    *count = n;
}

// Slots of the index functions' square arrays: three per kind of man, in
// the order pawns, knights, bishops, rooks, queens; the king in slot 15.
static const int groupCodes[5] = {PAWN, KNIGHT, BISHOP, ROOK, QUEEN};
constexpr int KING_SLOT = 15;
constexpr Bitboard FIRST_AND_LAST_RANKS = 0xff000000000000ffULL;

int probeTablebase(const Position* position)
{
    // 1. The men of each colour into its square array, and their counts into
    //    the material key. More than three of a kind have no table (and no
    //    room in the array).
    int32_t squares[2][16] = {};
    PieceCountKey key;
    for (int colour = WHITE; colour <= BLACK; colour++) {
        for (int group = 0; group < 5; group++) {
            const Bitboard men = position->piecesOfCode[groupCodes[group] | colour];
            if (countSquares(men) > 3)
                return TB_NO_RESULT;
            int count;
            listSquares(men, &count, &squares[colour][3 * group]);
            key.counts[5 * colour + group] = count;
        }
    }
    // 2. The table of the material, if any was registered.
    int id = findTableId(&key);
    if (id == 0)
        return TB_NO_RESULT;
    // 3. Placements the index functions do not cover: one king each, not in
    //    contact, the side not to move not in check, no pawn on the first or
    //    last rank.
    const Bitboard kings[2] = {position->piecesOfCode[WHITE_KING],
                               position->piecesOfCode[BLACK_KING]};
    if (countSquares(kings[WHITE]) != 1 || countSquares(kings[BLACK]) != 1)
        return TB_NO_RESULT;
    Bitboard whiteKings = kings[WHITE], blackKings = kings[BLACK];
    const int whiteKing = popHighestSquare(&whiteKings), blackKing = popHighestSquare(&blackKings);
    if ((getKingAttacks(whiteKing) & kings[BLACK]) != 0 || !isPositionLegal(position) ||
        ((position->piecesOfCode[WHITE_PAWN] | position->piecesOfCode[BLACK_PAWN]) &
         FIRST_AND_LAST_RANKS) != 0)
        return TB_NO_RESULT;
    squares[WHITE][KING_SLOT] = whiteKing;
    squares[BLACK][KING_SLOT] = blackKing;
    // 4. A negative id: the table holds the position with the colours
    //    exchanged, black's men as its white men.
    const int mover = position->activeColor;
    int side = mover, invert = 0;
    const int32_t* first = squares[WHITE];
    const int32_t* second = squares[BLACK];
    if (id < 0) {
        id = -id;
        side = 1 - mover;
        first = squares[BLACK];
        second = squares[WHITE];
        invert = 1;
    }
    // 5. En passant only when a pawn of the side to move can take.
    int32_t enPassant = noEnPassantSquare;
    const int e = position->enPassantSquare;
    if (e >= 0 && e < 64 &&
        (pieceAttacks[PAWN | getOpponent(mover)][e] & position->piecesOfCode[PAWN | mover]) != 0)
        enPassant = e;
    // 6. Index and value under the lock.
    const TablebaseIndexFunction indexFunction = tablebaseDescriptors[id].indexFunctions[side];
    lockTablebase();
    if (indexFunction == nullptr || !isTableAvailable(id, side)) {
        unlockTablebase();
        return TB_NO_RESULT;
    }
    const uint64_t index = indexFunction(first, second, enPassant, invert);
    const int v = readTableValue(id, side, index);
    unlockTablebase();
    // 7. Raw values to scores: wins count down from 32767, losses up from -32766.
    if (v == TB_UNKNOWN)
        return TB_NO_RESULT;
    if (v == 0)
        return 0;
    return v > 0 ? convertTablebaseScore(32767 - v) : convertTablebaseScore(-v - 32766);
}
