#include "evaluation/bitbase.h"

#include "core/attacks.h"
#include "core/bitboard.h"
#include "core/position.h"
#include "evaluation/evaluation.h"
#include "evaluation/evaluationtables.h"

// kingPawnBitbase itself is generated at build time (tools/bitbasegenerator.cpp,
// from the analysis in bitbasebuilder.cpp) and compiled in beside this file.

constexpr int NO_PAWN = KING_PAWN_NO_PAWN;

bool isKingPawnEnding(const Position* position)
{
    if (position->enPassantSquare != -1)
        return false;
    for (int colour = WHITE; colour <= BLACK; colour++) {
        Bitboard pawns = position->piecesOfCode[PAWN | colour];
        Bitboard king = position->piecesOfCode[KING | colour];
        // The king and nothing but at most one pawn, standing where pawns can.
        if (!king || (position->piecesOfColor[colour] & ~pawns) != king ||
            countSquares(pawns) > 1 || (pawns & (rankMask[0] | rankMask[7])))
            return false;
    }
    return true;
}

uint32_t computeKingPawnBitbaseIndex(int wk, int bk, int wp, int bp)
{
    return 2u * (uint32_t)getFoldedKingIndex(wk) + 64u * (uint32_t)bk + 4096u * (uint32_t)(wp - 8) +
           200704u * (uint32_t)(bp - 8);
}

uint32_t getKingPawnBitbaseIndex(const Position* position)
{
    // Kings and pawn squares (56 for a side without a pawn).
    int wk = position->kingSquare[WHITE], bk = position->kingSquare[BLACK];
    Bitboard whitePawns = position->piecesOfCode[WHITE_PAWN];
    Bitboard blackPawns = position->piecesOfCode[BLACK_PAWN];
    int wp = whitePawns ? popHighestSquare(&whitePawns) : NO_PAWN;
    int bp = blackPawns ? popHighestSquare(&blackPawns) : NO_PAWN;
    // Black to move: exchange the colours and turn the board over.
    if (position->activeColor == BLACK) {
        int oldWk = wk, oldWp = wp;
        wk = bk ^ 56;
        bk = oldWk ^ 56;
        wp = bp == NO_PAWN ? NO_PAWN : bp ^ 56;
        bp = oldWp == NO_PAWN ? NO_PAWN : oldWp ^ 56;
    }
    // The mover's king on files e-h: mirror the files.
    if (fileOf(wk) >= 4) {
        wk ^= 7;
        bk ^= 7;
        if (wp != NO_PAWN)
            wp ^= 7;
        if (bp != NO_PAWN)
            bp ^= 7;
    }
    return computeKingPawnBitbaseIndex(wk, bk, wp, bp);
}

int probeKingPawnBitbase(const Position* position)
{
    // A placement outside the table's domain is never reported as a draw.
    if (!isKingPawnEnding(position))
        return 800;
    switch (readKingPawnEntry(getKingPawnBitbaseIndex(position))) {
    case KING_PAWN_DRAW:
        return 0;
    case KING_PAWN_WIN:
        return 800;
    default:
        return -800;
    }
}

bool isPawnlessWeakerSide(const Position* position, int colour)
{
    if (position->pawnCount[WHITE] + position->pawnCount[BLACK] != 0 ||
        position->pieceCount[colour] > 2)
        return false;
    return getPhaseWeight(position, colour) < getPhaseWeight(position, getOpponent(colour));
}

int getWeakKingPenalty(const Position* position, int weakColour)
{
    int strongColour = getOpponent(weakColour);
    int weakKing = position->kingSquare[weakColour];
    int strongKing = position->kingSquare[strongColour];
    // Edge and corner; with bishops of one colour only (and no major
    // piece) the corner the bishops can cover.
    int corner = cornerTable[weakKing];
    Bitboard bishops = position->piecesOfCode[BISHOP | strongColour];
    if (!position->piecesOfCode[ROOK | strongColour] &&
        !position->piecesOfCode[QUEEN | strongColour] && bishops) {
        if (!(bishops & ~darkSquares))
            corner = cornerTableDark[weakKing];
        else if (!(bishops & ~lightSquares))
            corner = cornerTableLight[weakKing];
    }
    // Far from the centre and near the strong king.
    return 15 * corner - 5 * kingDistance[weakKing][strongKing] + 35;
}
