#include "evaluation/material.h"

#include "core/attacks.h"
#include "core/bitboard.h"
#include "core/position.h"
#include "evaluation/evaluationtables.h"

MaterialInfo materialInfoTable[MATERIAL_CODE_COUNT * MATERIAL_CODE_COUNT];

namespace {

uint8_t materialTableFilled = 0;

int minimum(int a, int b) { return a < b ? a : b; }

// Takes as many men off both counts as the smaller count holds.
void cancelPairs(int* ours, int* theirs)
{
    const int pairs = minimum(*ours, *theirs);
    *ours -= pairs;
    *theirs -= pairs;
}

int countPieces(const MaterialCode* c)
{
    return c->queens + c->rooks + c->lightBishops + c->darkBishops + c->knights;
}

int countBishops(const MaterialCode* c) { return c->lightBishops + c->darkBishops; }

bool hasPieces(const MaterialCode* c) { return countPieces(c) > 0; }

// Rank of the square seen from the colour: 0 on its own back rank.
int relativeRank(int colour, int square)
{
    return colour == WHITE ? rankOf(square) : 7 - rankOf(square);
}

int getPawnOf(const Position* position, int colour)
{
    Bitboard pawns = position->piecesOfCode[PAWN | colour];
    return popHighestSquare(&pawns);
}

// The files of the colour's two pawns, lower file first.
void getTwoPawnFiles(const Position* position, int colour, int* low, int* high)
{
    Bitboard pawns = position->piecesOfCode[PAWN | colour];
    int first = fileOf(popHighestSquare(&pawns));
    int second = fileOf(popHighestSquare(&pawns));
    *low = minimum(first, second);
    *high = first + second - *low;
}

// The SpecialEndgame rules in table order; the first match wins.
int findSpecialEndgame(const MaterialCode* us, const MaterialCode* them)
{
    int usPieces = countPieces(us);
    bool onlyRook = us->rooks == 1 && usPieces == 1;
    bool onlyQueen = us->queens == 1 && usPieces == 1;
    if (us->pawns > 0 && usPieces == 0)
        return pawnsOnly;
    if (us->knights == 2 && usPieces == 2 && us->pawns == 0 && them->pawns > 0 && !hasPieces(them))
        return twoKnightsVsPawns;
    if (countBishops(us) == 1 && usPieces == 1 && us->pawns > 0)
        return bishopAndPawns;
    if (onlyRook && us->pawns == 1 && countBishops(them) > 0)
        return rookPawnVsMinor;
    if (onlyRook && us->pawns == 1 && countBishops(them) == 0 && them->rooks > 0)
        return rookPawnVsRook;
    if (onlyRook && us->pawns == 2 && them->rooks > 0)
        return rookTwoPawnsVsRook;
    if (onlyQueen && us->pawns == 1 && them->queens > 0)
        return queenPawnVsQueen;
    if (onlyQueen && us->pawns == 2 && them->queens > 0)
        return queenTwoPawnsVsQueen;
    return noSpecialEndgame;
}

bool canMateAfterCancelling(const MaterialCode* us, const MaterialCode* them)
{
    int ignored;
    return hasMatingMaterial(us, them, &ignored, true);
}

// Sacrifice code of getPawnScale: which piece of them, given up for our
// last-but-one pawn, leaves us without winning chances (6 rook, 10 bishop,
// 8 knight, 0 none).
int getSacrificeCode(const MaterialCode* us, const MaterialCode* them)
{
    MaterialCode usLessPawn = *us;
    usLessPawn.pawns--;
    MaterialCode reduced = *them;
    if (them->rooks > 0) {
        reduced.rooks--;
        if (!canMateAfterCancelling(&usLessPawn, &reduced))
            return 6;
        reduced = *them;
    }
    if (them->lightBishops) {
        reduced.lightBishops = 0;
        if (!canMateAfterCancelling(&usLessPawn, &reduced))
            return 10;
        reduced = *them;
    }
    if (them->darkBishops) {
        reduced.darkBishops = 0;
        if (!canMateAfterCancelling(&usLessPawn, &reduced))
            return 10;
        reduced = *them;
    }
    if (them->knights > 0) {
        reduced.knights--;
        if (!canMateAfterCancelling(&usLessPawn, &reduced))
            return 8;
    }
    return 0;
}

// Scale for a sacrifice code: 6 -> 1, 8 -> 4, 10 -> 2, 0 -> none (-1).
int getSacrificeScale(int code)
{
    switch (code) {
    case 6:
        return 1;
    case 8:
        return 4;
    case 10:
        return 2;
    default:
        return -1;
    }
}

// The scale and special type of the side with material us against them.
// Both halves of an entry are this one judgement, with the codes swapped.
void judgeSide(const MaterialCode* us, const MaterialCode* them, int* scale, int* type)
{
    // Mating material and the special type, on the material as it stands.
    *type = noSpecialEndgame;
    if (!hasMatingMaterial(us, them, type, false)) {
        // No mating material: a draw.
        *scale = 0;
    } else if (us->pawns > 0) {
        // With pawns the sacrifice and bishop rules decide.
        *scale = getPawnScale(us, them);
    } else {
        // Pawnless: judge what is left after the equal pieces cancel.
        MaterialCode usLeft = *us, themLeft = *them;
        cancelEqualMaterial(&usLeft, &themLeft);
        int ignored;
        *scale = hasMatingMaterial(&usLeft, &themLeft, &ignored, false)
                     ? getPawnlessScale(&usLeft, &themLeft)
                     : 1;
    }
}

} // namespace

void unpackMaterialCode(int code, MaterialCode* fields)
{
    fields->queens = code & 1;
    fields->rooks = (code >> 1) & 3;
    fields->lightBishops = (code >> 3) & 1;
    fields->darkBishops = (code >> 4) & 1;
    fields->knights = (code >> 5) & 3;
    fields->pawns = (code >> 7) & 3;
}

int packMaterialCode(const MaterialCode* fields)
{
    return minimum(fields->queens, 1) | minimum(fields->rooks, 3) << 1 |
           minimum(fields->lightBishops, 1) << 3 | minimum(fields->darkBishops, 1) << 4 |
           minimum(fields->knights, 3) << 5 | minimum(fields->pawns, 3) << 7;
}

bool hasMatingMaterial(const MaterialCode* us, const MaterialCode* them, int* type,
                       bool cancelFirst)
{
    if (cancelFirst) {
        // Judge the material left once equal pieces have cancelled; the
        // special type found there is not the type of the entry.
        MaterialCode usLeft = *us, themLeft = *them;
        cancelEqualMaterial(&usLeft, &themLeft);
        int ignored;
        return hasMatingMaterial(&usLeft, &themLeft, &ignored, false);
    }
    *type = findSpecialEndgame(us, them);
    if (*type != noSpecialEndgame)
        return true;
    return us->pawns > 0 || us->queens > 0 || us->rooks > 0 || us->knights >= 3 ||
           (us->lightBishops && us->darkBishops) || (us->knights > 0 && countBishops(us) > 0);
}

void cancelEqualMaterial(MaterialCode* us, MaterialCode* them)
{
    // Queen against queen, rooks against rooks.
    cancelPairs(&us->queens, &them->queens);
    cancelPairs(&us->rooks, &them->rooks);
    // Bishops of the same colour, then the remaining bishops across colours.
    cancelPairs(&us->lightBishops, &them->lightBishops);
    cancelPairs(&us->darkBishops, &them->darkBishops);
    cancelPairs(&us->lightBishops, &them->darkBishops);
    cancelPairs(&us->darkBishops, &them->lightBishops);
    // Knights against knights.
    cancelPairs(&us->knights, &them->knights);
    // A bishop of one colour against a knight, first ours, then theirs.
    if (countBishops(us) == 1 && them->knights > 0) {
        us->lightBishops = us->darkBishops = 0;
        them->knights--;
    }
    if (countBishops(them) == 1 && us->knights > 0) {
        them->lightBishops = them->darkBishops = 0;
        us->knights--;
    }
}

int getPawnScale(const MaterialCode* us, const MaterialCode* them)
{
    int sacrifice = getSacrificeScale(getSacrificeCode(us, them));
    int pieces = countPieces(us);
    int theirMajorsAndBishops = them->queens + them->rooks + countBishops(them);
    bool opposite = countBishops(us) > 0 && ((them->lightBishops && !us->lightBishops) ||
                                             (them->darkBishops && !us->darkBishops));
    bool many = us->pawns >= 2;
    if (pieces == 0) {
        // Pawns only: against pieces one pawn rarely wins.
        if (us->pawns == 1)
            return theirMajorsAndBishops > 0 ? 0 : them->knights > 0 ? 4 : 16;
        if (us->pawns == 2)
            return theirMajorsAndBishops < 2 ? 8 : 2;
        return 16;
    }
    if (pieces == 1) {
        if (opposite)
            return many ? 8 : 0;
        if (us->pawns == 1) {
            if (us->queens) {
                if (them->rooks >= 2)
                    return 1;
                if (them->rooks + countBishops(them) + them->knights >= 2)
                    return 12;
            }
            if (sacrifice >= 0)
                return sacrifice;
        }
        return 16;
    }
    if (pieces == 2) {
        if (us->pawns <= 1) {
            if (us->rooks == 2 && them->queens)
                return 2;
            if (sacrifice >= 0)
                return sacrifice;
        }
        if (!us->queens && us->rooks <= 1 && us->rooks == them->rooks && opposite)
            return 12;
        return 16;
    }
    return 16;
}

int getPawnlessScale(const MaterialCode* us, const MaterialCode* them)
{
    int pieces = countPieces(us);
    int theirMinors = countBishops(them) + them->knights;
    // 1. Nothing left to mate with.
    if (pieces == 0)
        return 0;
    // 2. One piece against what the other side keeps. A queen or rook facing
    // less than listed here keeps its full value below.
    if (pieces == 1) {
        if (us->queens) {
            if ((them->rooks > 0 && them->rooks + theirMinors >= 2) || them->knights >= 2)
                return 1;
        } else if (us->rooks) {
            if (them->queens || them->rooks)
                return 1;
            if (theirMinors == 1)
                return 2;
            if (theirMinors >= 2)
                return 1;
        } else
            return 0;
    }
    // 3. Two or three pieces against a queen or a major piece.
    if (pieces == 2 || pieces == 3) {
        if (!us->queens && them->queens)
            return us->rooks >= 2 ? 8 : 1;
        if (!us->queens && !us->rooks && countBishops(us) <= 1 && (them->queens || them->rooks))
            return them->queens ? 1 : 2;
    }
    // 4. The bishop pair against a lone rook or knights; anything else is whole.
    if (us->lightBishops && us->darkBishops) {
        bool loneRook = them->rooks == 1 && countPieces(them) == 1;
        if (loneRook)
            return pieces == 2 ? 1 : 12;
        if (them->knights > 0)
            return 8;
    }
    return 16;
}

void fillMaterialTable()
{
    if (materialTableFilled)
        return;
    materialTableFilled = 1;
    // Every ordered pair of codes (us, them) is judged once: as white's half
    // of the entry (us white, them black) and as black's half of the
    // mirrored one. Their pawns count only as none or some (two knights
    // against pawns), so a code with two or three pawns of theirs takes the
    // judgement of the code with one.
    constexpr int pawnShift = 7;
    MaterialCode codes[MATERIAL_CODE_COUNT];
    for (int code = 0; code < MATERIAL_CODE_COUNT; code++)
        unpackMaterialCode(code, &codes[code]);
    for (int usCode = 0; usCode < MATERIAL_CODE_COUNT; usCode++) {
        for (int themCode = 0; themCode < MATERIAL_CODE_COUNT; themCode++) {
            int scale, type;
            if (themCode >> pawnShift <= 1) {
                judgeSide(&codes[usCode], &codes[themCode], &scale, &type);
            } else {
                const int onePawn = (themCode & ((1 << pawnShift) - 1)) | 1 << pawnShift;
                const MaterialInfo* judged =
                    &materialInfoTable[usCode + MATERIAL_CODE_COUNT * onePawn];
                scale = judged->scale[WHITE];
                type = judged->specialType[WHITE];
            }
            MaterialInfo* asWhite = &materialInfoTable[usCode + MATERIAL_CODE_COUNT * themCode];
            MaterialInfo* asBlack = &materialInfoTable[themCode + MATERIAL_CODE_COUNT * usCode];
            asWhite->scale[WHITE] = (uint8_t)scale;
            asWhite->specialType[WHITE] = type;
            asBlack->scale[BLACK] = (uint8_t)scale;
            asBlack->specialType[BLACK] = type;
        }
    }
}

unsigned getMaterialInfoIndex(const Position* position)
{
    unsigned index = 0;
    for (int colour = BLACK; colour >= WHITE; colour--) {
        unsigned half = (position->materialSignature >> (16 * colour)) & 0xfff;
        Bitboard bishops = position->piecesOfCode[BISHOP | colour];
        int code = materialCodeTable[(position->pawnCount[colour] << 12) | half];
        if (bishops & lightSquares)
            code += MATERIAL_LIGHT_BISHOP;
        if (bishops & darkSquares)
            code += MATERIAL_DARK_BISHOP;
        index = index * MATERIAL_CODE_COUNT + (unsigned)code;
    }
    return index;
}

int getScaleFactor(const Position* position, int value)
{
    int side = value < 0 ? BLACK : WHITE;
    // Middle-game material or several queens: never scaled.
    if (getNonPawnCount(position, side) > 4 || getPieceCount(position, WHITE_QUEEN) >= 2 ||
        getPieceCount(position, BLACK_QUEEN) >= 2)
        return 16;
    const MaterialInfo* entry = &materialInfoTable[getMaterialInfoIndex(position)];
    int scale = entry->scale[side];
    if (entry->specialType[side] != noSpecialEndgame)
        scale = minimum(scale, getSpecialScaleFactor(position, entry->specialType[side], side));
    return scale;
}

int getSpecialScaleFactor(const Position* position, int type, int colour)
{
    switch (type) {
    case pawnsOnly:
        return scalePawnsOnly(position, colour);
    case twoKnightsVsPawns:
        return scaleTwoKnights(position, colour);
    case bishopAndPawns:
        return scaleBishopAndPawns(position, colour);
    case rookPawnVsRook:
        return scaleRookPawnVsRook(position, colour);
    case rookTwoPawnsVsRook:
        return scaleRookTwoPawnsVsRook(position, colour);
    case queenPawnVsQueen:
        return scaleQueenPawnVsQueen(position, colour);
    case queenTwoPawnsVsQueen:
        return scaleQueenTwoPawnsVsQueen(position, colour);
    default:
        return 16;
    }
}

bool isKingInFrontRegion(const Position* position, int colour, int pawnSquare)
{
    int defendingKing = position->kingSquare[getOpponent(colour)];
    return testSquare(frontRegion[colour][pawnSquare], defendingKing);
}

bool hasOppositeBishops(const Position* position)
{
    Bitboard white = position->piecesOfCode[WHITE_BISHOP];
    Bitboard black = position->piecesOfCode[BLACK_BISHOP];
    return getPieceCount(position, WHITE_BISHOP) == 1 &&
           getPieceCount(position, BLACK_BISHOP) == 1 &&
           ((white & lightSquares) != 0) != ((black & lightSquares) != 0);
}

Bitboard getWrongCornerPawns(const Position* position, int colour)
{
    Bitboard pawns = position->piecesOfCode[PAWN | colour];
    Bitboard bishopColour =
        (position->piecesOfCode[BISHOP | colour] & lightSquares) ? lightSquares : darkSquares;
    // The rook file whose promotion square the bishop does not cover.
    int rookFile = 0;
    int promotionSquare = colour == WHITE ? A8 : A1;
    if (testSquare(bishopColour, promotionSquare)) {
        rookFile = 7;
        promotionSquare += 7;
    }
    int neighbourFile = rookFile == 0 ? 1 : 6;
    int defendingKing = position->kingSquare[getOpponent(colour)];
    if (kingDistance[defendingKing][promotionSquare] <= 1 && !(pawns & fileMask[neighbourFile]))
        pawns &= ~fileMask[rookFile];
    return pawns;
}

int scalePawnsOnly(const Position* position, int colour)
{
    Bitboard pawns = position->piecesOfCode[PAWN | colour];
    // Only rook pawns can be held by a king standing in front of them.
    if (pawns & ~(fileMask[0] | fileMask[7]))
        return 16;
    while (pawns) {
        int square = popHighestSquare(&pawns);
        if (!isKingInFrontRegion(position, colour, square))
            return 16;
    }
    return 0;
}

int scaleTwoKnights(const Position* position, int colour)
{
    // Two knights can only win while a defending pawn is held behind the line.
    return (position->piecesOfCode[PAWN | getOpponent(colour)] & troitzkyZone[colour]) ? 8 : 0;
}

int scaleBishopAndPawns(const Position* position, int colour)
{
    int remaining = countSquares(getWrongCornerPawns(position, colour));
    if (hasOppositeBishops(position))
        return remaining > 1 ? 8 : 0;
    return remaining > 0 ? 16 : 0;
}

int scaleRookPawnVsRook(const Position* position, int colour)
{
    int pawn = getPawnOf(position, colour);
    int strongKing = position->kingSquare[colour];
    if (pawn < 0 || !isKingInFrontRegion(position, colour, pawn))
        return 16;
    if (testSquare(outerFiles, pawn))
        return 2;
    if (relativeRank(colour, strongKing) <= 4 || relativeRank(colour, pawn) <= 4)
        return 2;
    return 16;
}

int scaleRookTwoPawnsVsRook(const Position* position, int colour)
{
    int defendingKing = position->kingSquare[getOpponent(colour)];
    if (relativeRank(colour, defendingKing) == 7)
        return 16;
    // A pawn the king neither blocks nor can reach in time wins.
    Bitboard pawns = position->piecesOfCode[PAWN | colour];
    while (pawns) {
        int square = popHighestSquare(&pawns);
        if (isKingInFrontRegion(position, colour, square))
            continue;
        int files = fileDistance[defendingKing][square];
        if (files >= 3 ||
            (files == 2 && relativeRank(colour, square) >= relativeRank(colour, defendingKing)))
            return 16;
    }
    int low, high;
    getTwoPawnFiles(position, colour, &low, &high);
    if (low == high || (low == 0 && high == 2) || (low == 5 && high == 7))
        return 4;
    return 16;
}

int scaleQueenPawnVsQueen(const Position* position, int colour)
{
    int pawn = getPawnOf(position, colour);
    if (pawn < 0)
        return 16;
    int strongKing = position->kingSquare[colour];
    int defendingKing = position->kingSquare[getOpponent(colour)];
    int divisor = kingDistance[defendingKing][pawn] - kingDistance[strongKing][pawn] < 1 ? 2 : 1;
    bool inFront = isKingInFrontRegion(position, colour, pawn);
    if (relativeRank(colour, pawn) == 6 || (fileOf(pawn) >= 2 && fileOf(pawn) <= 5))
        return inFront ? 4 : 16 / divisor;
    return inFront ? 1 : 4 / divisor;
}

int scaleQueenTwoPawnsVsQueen(const Position* position, int colour)
{
    Bitboard pawns = position->piecesOfCode[PAWN | colour];
    while (pawns) {
        int square = popHighestSquare(&pawns);
        if (!isKingInFrontRegion(position, colour, square))
            return 16;
    }
    int low, high;
    getTwoPawnFiles(position, colour, &low, &high);
    if (low == high || (low == 0 && high == 1) || (low == 6 && high == 7))
        return 4;
    return 16;
}
