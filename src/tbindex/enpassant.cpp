/*
 * Turns a position with a possible en-passant capture into a number within its table's en-passant
 * region. The indexers find the capturing pawn, or the pawn that just made its double step, and
 * treat what is left as free pawns. The capture gives a value from 0 to 13, and the free pawns'
 * digits are multiplied by 14 and added to it. No state is kept and no argument is checked, so the
 * caller must make sure that the capture exists.
 */
#include "tbindex/enpassant.h"

#include "tbindex/recipes.h"

int32_t whiteCaptureConfiguration(int32_t pawn, int32_t enPassant)
{
    int32_t file = fileOf(pawn);
    // The file test stops wrap-around: a5 (32) plus 7 is h5 (39), which is no diagonal step. For
    // e5 (36) and e = d6 (43) the difference is 7, so the result is file 4 - 1 = 3; with e = f6
    // (45) it is 4 + 7 = 11.
    if (file != 0 && enPassant == pawn + 7)
        return file - 1;
    if (file != 7 && enPassant == pawn + 9)
        return file + 7;
    return -1;
}

int32_t blackCaptureConfiguration(int32_t pawn, int32_t enPassant)
{
    int32_t file = fileOf(pawn);
    // Black captures down the board, so a difference of 9 leads toward file a and 7 toward file h.
    // A pawn on d4 (27) gives 2 for e = c3 (18) and 10 for e = e3 (20).
    if (file != 0 && pawn == enPassant + 9)
        return file - 1;
    if (file != 7 && pawn == enPassant + 7)
        return file + 7;
    return -1;
}

// The capturing pawn among the side to move's pawns: the lowest square that
// can capture, even when another could too. Returns its position in pawns;
// the first pawn when none can (outside the functions' domain, so that such
// a call still reads only its own arguments).
static int findCapturingPawn(const int32_t* pawns, int count, int32_t enPassant, bool white)
{
    int best = -1;
    for (int i = 0; i < count; i++) {
        int32_t c = white ? whiteCaptureConfiguration(pawns[i], enPassant)
                          : blackCaptureConfiguration(pawns[i], enPassant);
        // Comparing squares makes the choice independent of argument order. With white pawns on d5
        // and f5 and e = e6, both can capture; d5 is lower and wins, so f5 becomes the free pawn.
        if (c >= 0 && (best < 0 || pawns[i] < pawns[best]))
            best = i;
    }
    return best < 0 ? 0 : best;
}

uint64_t indexEnPassant1v1WhiteToMove(int32_t whitePawn, int32_t blackPawn, int32_t enPassant)
{
    // The capture alone fixes the black pawn, which stands on e - 8. A result of -1 would turn
    // into a huge unsigned index here.
    return (uint64_t)whiteCaptureConfiguration(whitePawn, enPassant);
}

uint64_t indexEnPassant1v1BlackToMove(int32_t whitePawn, int32_t blackPawn, int32_t enPassant)
{
    return (uint64_t)blackCaptureConfiguration(blackPawn, enPassant);
}

uint64_t indexEnPassant2v1WhiteToMove(int32_t whitePawn1, int32_t whitePawn2, int32_t blackPawn,
                                      int32_t enPassant)
{
    const int32_t pawns[2] = {whitePawn1, whitePawn2};
    int capturing = findCapturingPawn(pawns, 2, enPassant, true);
    int32_t capture = pawns[capturing], free = pawns[1 - capturing];
    // Four squares are taken or must be empty, so the free pawn has 48 - 4 = 44 places, and 44 x
    // 14 = 616.
    uint64_t digit = pawnDigit(free, blackPawn, enPassant, enPassant + 8, capture);
    return digit * 14 + (uint64_t)whiteCaptureConfiguration(capture, enPassant);
}

uint64_t indexEnPassant2v1BlackToMove(int32_t lowWhitePawn, int32_t highWhitePawn,
                                      int32_t blackPawn, int32_t enPassant)
{
    // One white pawn stands on e + 8 after its double step; the other is the free one.
    int32_t free = highWhitePawn == enPassant + 8 ? lowWhitePawn : highWhitePawn;
    uint64_t digit = pawnDigit(free, blackPawn, enPassant, enPassant - 8, enPassant + 8);
    return digit * 14 + (uint64_t)blackCaptureConfiguration(blackPawn, enPassant);
}

uint64_t indexEnPassant3v1WhiteToMove(int32_t whitePawn1, int32_t whitePawn2, int32_t whitePawn3,
                                      int32_t blackPawn, int32_t enPassant)
{
    const int32_t pawns[3] = {whitePawn1, whitePawn2, whitePawn3};
    int capturing = findCapturingPawn(pawns, 3, enPassant, true);
    int32_t capture = pawns[capturing];
    int32_t free1 = pawns[capturing == 0 ? 1 : 0], free2 = pawns[capturing == 2 ? 1 : 2];
    // Two like pawns on the 44 remaining squares form 44 x 43 / 2 = 946 pairs, and 946 x 14 =
    // 13244.
    uint64_t digit = pawnPairDigit(free1, free2, enPassant - 8, enPassant, enPassant + 8, capture);
    return digit * 14 + (uint64_t)whiteCaptureConfiguration(capture, enPassant);
}

uint64_t indexEnPassant3v1BlackToMove(int32_t whitePawn1, int32_t whitePawn2, int32_t whitePawn3,
                                      int32_t blackPawn, int32_t enPassant)
{
    const int32_t pawns[3] = {whitePawn1, whitePawn2, whitePawn3};
    int32_t free[2];
    int freeCount = 0;
    // The pawns stand on different squares, so at most one matches e + 8 and both slots get
    // filled. The count test also keeps a third pawn from being written past the array.
    for (int i = 0; i < 3 && freeCount < 2; i++)
        if (pawns[i] != enPassant + 8)
            free[freeCount++] = pawns[i];
    uint64_t digit =
        pawnPairDigit(free[0], free[1], blackPawn, enPassant, enPassant - 8, enPassant + 8);
    return digit * 14 + (uint64_t)blackCaptureConfiguration(blackPawn, enPassant);
}

uint64_t indexEnPassant1v2WhiteToMove(int32_t whitePawn, int32_t blackPawn1, int32_t blackPawn2,
                                      int32_t enPassant)
{
    int32_t free = blackPawn1 == enPassant - 8 ? blackPawn2 : blackPawn1;
    uint64_t digit = pawnDigit(free, enPassant - 8, whitePawn, enPassant, enPassant + 8);
    return digit * 14 + (uint64_t)whiteCaptureConfiguration(whitePawn, enPassant);
}

uint64_t indexEnPassant1v2BlackToMove(int32_t whitePawn, int32_t blackPawn1, int32_t blackPawn2,
                                      int32_t enPassant)
{
    const int32_t pawns[2] = {blackPawn1, blackPawn2};
    int capturing = findCapturingPawn(pawns, 2, enPassant, false);
    int32_t capture = pawns[capturing], free = pawns[1 - capturing];
    uint64_t digit = pawnDigit(free, enPassant - 8, enPassant, enPassant + 8, capture);
    return digit * 14 + (uint64_t)blackCaptureConfiguration(capture, enPassant);
}

uint64_t indexEnPassant2v2WhiteToMove(int32_t whitePawn1, int32_t whitePawn2, int32_t blackPawn1,
                                      int32_t blackPawn2, int32_t enPassant)
{
    const int32_t pawns[2] = {whitePawn1, whitePawn2};
    int capturing = findCapturingPawn(pawns, 2, enPassant, true);
    int32_t capture = pawns[capturing], freeWhite = pawns[1 - capturing];
    int32_t freeBlack = blackPawn1 == enPassant - 8 ? blackPawn2 : blackPawn1;
    uint64_t blackDigit =
        pawnDigit(freeBlack, enPassant - 8, enPassant, enPassant + 8, whitePawn1, whitePawn2);
    // The white digit has radix 44 and ignores the free black pawn; the black digit skips both
    // white pawns and has radix 43. That makes the black multiplier 44 x 14 = 616 and the range 43
    // x 616 = 26488.
    uint64_t whiteDigit = pawnDigit(freeWhite, enPassant, enPassant + 8, capture, enPassant - 8);
    return blackDigit * 616 + whiteDigit * 14 +
           (uint64_t)whiteCaptureConfiguration(capture, enPassant);
}
