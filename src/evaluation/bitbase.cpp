#include "evaluation/bitbase.h"

#include <vector>

#include "core/attacks.h"
#include "core/bitboard.h"
#include "core/position.h"
#include "evaluation/evaluation.h"
#include "evaluation/evaluationtables.h"

uint64_t kingPawnBitbase[KING_PAWN_BITBASE_WORDS];

namespace {

// The retrograde analysis works on pawn configurations in real colours: a
// white pawn square and a black pawn square (KING_PAWN_NO_PAWN for none).
// Pawn moves and captures leave a configuration for good, so configurations
// are solved in an order in which every pawn move leads to one already
// solved; inside a configuration only king moves remain, and those are
// resolved by iterating to a fixed point over bitboards of black king squares.
//
// A promotion while the other side still has a pawn is not followed; it
// counts as possibly won and possibly lost for both sides. So the analysis
// keeps, for each position, whether the side to move may win and whether it
// may lose: a position in neither set is a certain draw, and a position whose
// tree holds no such promotion is in at most one set, exactly when it is won
// or lost.

constexpr int PAWN_SLOTS = 49;
constexpr int CONFIG_COUNT = PAWN_SLOTS * PAWN_SLOTS;
constexpr int NO_PAWN = KING_PAWN_NO_PAWN;
constexpr Bitboard ALL_SQUARES = ~(Bitboard)0;

uint8_t kingPawnBitbaseBuilt = 0;

// Results of one configuration by side to move and white king square: the
// black king squares where the side to move may win or may lose.
struct PawnConfigResult {
    Bitboard mayWin[2][64];
    Bitboard mayLose[2][64];
};

// Geometry of one configuration. The no-pawn marker 56 is also the square
// a8, so occupancy is always tested on the pawns bitboard.
struct PawnConfig {
    int whitePawn;
    int blackPawn;
    Bitboard pawns;
    Bitboard whitePawnAttacks;  // squares the white pawn attacks
    Bitboard blackPawnAttacks;
    // [side to move][white king]: black king squares of legal placements
    Bitboard valid[2][64];
};

// Exit moves (pawn moves and captures) of one position set: where they win
// and where one of them avoids a loss.
struct ExitSets {
    Bitboard win;
    Bitboard escape;
};

int getPawnSlot(int square) { return square - 8; }

int getConfigIndex(int whitePawn, int blackPawn)
{
    return getPawnSlot(whitePawn) + PAWN_SLOTS * getPawnSlot(blackPawn);
}

Bitboard spreadKing(Bitboard b)
{
    spreadToNeighbours(&b);
    return b;
}

void buildPawnConfig(int whitePawn, int blackPawn, PawnConfig* config)
{
    config->whitePawn = whitePawn;
    config->blackPawn = blackPawn;
    config->pawns = 0;
    config->whitePawnAttacks = 0;
    config->blackPawnAttacks = 0;
    if (whitePawn != NO_PAWN) {
        config->pawns |= squareMask[whitePawn];
        config->whitePawnAttacks = pieceAttacks[WHITE_PAWN][whitePawn];
    }
    if (blackPawn != NO_PAWN) {
        config->pawns |= squareMask[blackPawn];
        config->blackPawnAttacks = pieceAttacks[BLACK_PAWN][blackPawn];
    }
    for (int wk = 0; wk < 64; wk++) {
        if (testSquare(config->pawns, wk)) {
            config->valid[WHITE][wk] = config->valid[BLACK][wk] = 0;
            continue;
        }
        // Kings apart, no square shared; the side not to move is not in check.
        Bitboard apart = ~(getKingAttacks(wk) | squareMask[wk] | config->pawns);
        config->valid[WHITE][wk] = apart & ~config->whitePawnAttacks;
        config->valid[BLACK][wk] = testSquare(config->blackPawnAttacks, wk) ? 0 : apart;
    }
}

// Black king squares where white to move has at least one legal move.
Bitboard getWhiteMobility(const PawnConfig* config, int wk)
{
    Bitboard valid = config->valid[WHITE][wk];
    if (!valid)
        return 0;
    int wp = config->whitePawn, bp = config->blackPawn;
    Bitboard mobile = 0;
    Bitboard targets = getKingAttacks(wk) & ~config->pawns & ~config->blackPawnAttacks;
    while (targets) {
        int target = popHighestSquare(&targets);
        mobile |= ~(getKingAttacks(target) | squareMask[target]);
    }
    if (bp != NO_PAWN && testSquare(getKingAttacks(wk), bp))
        mobile |= ~getKingAttacks(bp);
    if (wp != NO_PAWN) {
        int push = wp + 8;
        if (!testSquare(config->blackPawnAttacks, wk) && push != wk && !testSquare(config->pawns, push))
            mobile |= ~squareMask[push];
        if (bp != NO_PAWN && testSquare(config->whitePawnAttacks, bp))
            mobile = ALL_SQUARES;
    }
    return mobile & valid;
}

// Black king squares where black to move has at least one legal move.
Bitboard getBlackMobility(const PawnConfig* config, int wk)
{
    Bitboard valid = config->valid[BLACK][wk];
    if (!valid)
        return 0;
    int wp = config->whitePawn, bp = config->blackPawn;
    // The squares a black king may step to are those of legal white-to-move
    // placements with the same white king.
    Bitboard mobile = spreadKing(config->valid[WHITE][wk]);
    if (wp != NO_PAWN && !testSquare(getKingAttacks(wk), wp))
        mobile |= getKingAttacks(wp);
    if (bp != NO_PAWN) {
        int push = bp - 8;
        if (push != wk && !testSquare(config->pawns, push))
            mobile |= ~squareMask[push] & ~config->whitePawnAttacks;
        if (wp != NO_PAWN && testSquare(config->blackPawnAttacks, wp))
            mobile = ALL_SQUARES;
    }
    return mobile & valid;
}

// After a promotion on the square with the weak side to move and nothing
// else on the board: true when the promoting side wins. The new queen wins
// unless the weak king takes it or is stalemated; a stalemating queen is
// replaced by a rook, which wins unless it stalemates too.
bool isPromotionWon(int strongKing, int weakKing, int square)
{
    Bitboard guarded = getKingAttacks(strongKing);
    if (testSquare(getKingAttacks(weakKing), square) && !testSquare(guarded, square))
        return false;
    // The weak king does not block the lines it would leave.
    Bitboard occupancy = squareMask[strongKing] | squareMask[square];
    for (int piece = QUEEN; piece >= ROOK; piece -= QUEEN - ROOK) {
        Bitboard attacks = piece == QUEEN ? getQueenAttacks(square, occupancy)
                                          : getRookAttacks(square, occupancy);
        if (testSquare(attacks, weakKing) || (getKingAttacks(weakKing) & ~(attacks | guarded)))
            return true;
    }
    return false;
}

// Black king squares among legal where the side that did not promote, to
// move after the promotion on the square, loses; the white king is fixed
// and promotes when whitePromotes is set.
Bitboard getPromotionLosses(Bitboard legal, int promotionSquare, int wk, bool whitePromotes)
{
    Bitboard losses = 0;
    while (legal) {
        int bk = popHighestSquare(&legal);
        bool won = whitePromotes ? isPromotionWon(wk, bk, promotionSquare)
                                 : isPromotionWon(bk, wk, promotionSquare);
        if (won)
            losses |= squareMask[bk];
    }
    return losses;
}

void addExit(ExitSets* exits, Bitboard legal, Bitboard childLoses, Bitboard childWins)
{
    exits->win |= legal & childLoses;
    exits->escape |= legal & ~childWins;
}

// A promotion that leaves the other pawn on the board: both outcomes open.
void addOpenExit(ExitSets* exits, Bitboard legal) { addExit(exits, legal, ALL_SQUARES, ALL_SQUARES); }

// Exit moves of white to move with the white king on wk.
ExitSets getWhiteExits(const PawnConfig* config, int wk, const PawnConfigResult* results)
{
    ExitSets exits = {0, 0};
    Bitboard base = config->valid[WHITE][wk];
    int wp = config->whitePawn, bp = config->blackPawn;
    if (wp != NO_PAWN) {
        int push = wp + 8;
        bool inCheck = testSquare(config->blackPawnAttacks, wk);
        if (!inCheck && push != wk && !testSquare(config->pawns, push)) {
            Bitboard legal = base & ~squareMask[push];
            if (rankOf(push) == 7) {
                // Promotion: a lone black king is judged at once.
                if (bp != NO_PAWN)
                    addOpenExit(&exits, legal);
                else
                    addExit(&exits, legal, getPromotionLosses(legal, push, wk, true), 0);
            } else {
                const PawnConfigResult* child = &results[getConfigIndex(push, bp)];
                addExit(&exits, legal, child->mayLose[BLACK][wk], child->mayWin[BLACK][wk]);
                int jump = push + 8;
                if (rankOf(wp) == 1 && jump != wk && !testSquare(config->pawns, jump)) {
                    Bitboard legalJump = legal & ~squareMask[jump];
                    const PawnConfigResult* jumped = &results[getConfigIndex(jump, bp)];
                    Bitboard loses = jumped->mayLose[BLACK][wk];
                    Bitboard wins = jumped->mayWin[BLACK][wk];
                    if (bp != NO_PAWN && rankOf(bp) == 3 && fileDistance[bp][jump] == 1) {
                        // Black may take en passant, landing on the passed square;
                        // black then loses only if that loses too.
                        const PawnConfigResult* taken = &results[getConfigIndex(NO_PAWN, push)];
                        PawnConfig jumpedConfig;
                        buildPawnConfig(jump, bp, &jumpedConfig);
                        Bitboard stuck = jumpedConfig.valid[BLACK][wk] &
                                         ~getBlackMobility(&jumpedConfig, wk);
                        wins |= taken->mayLose[WHITE][wk];
                        loses = (loses | stuck) & taken->mayWin[WHITE][wk];
                    }
                    addExit(&exits, legalJump, loses, wins);
                }
            }
        }
        if (bp != NO_PAWN && testSquare(config->whitePawnAttacks, bp)) {
            const PawnConfigResult* child = &results[getConfigIndex(bp, NO_PAWN)];
            addExit(&exits, base, child->mayLose[BLACK][wk], child->mayWin[BLACK][wk]);
        }
    }
    if (bp != NO_PAWN && testSquare(getKingAttacks(wk), bp)) {
        // The king takes the pawn unless the black king guards it.
        const PawnConfigResult* child = &results[getConfigIndex(wp, NO_PAWN)];
        addExit(&exits, base & ~getKingAttacks(bp), child->mayLose[BLACK][bp],
                child->mayWin[BLACK][bp]);
    }
    return exits;
}

// Exit moves of black to move with the white king on wk.
ExitSets getBlackExits(const PawnConfig* config, int wk, const PawnConfigResult* results)
{
    ExitSets exits = {0, 0};
    Bitboard base = config->valid[BLACK][wk];
    int wp = config->whitePawn, bp = config->blackPawn;
    if (bp != NO_PAWN) {
        int push = bp - 8;
        if (push != wk && !testSquare(config->pawns, push)) {
            // A pawn move leaves a check by the white pawn standing.
            Bitboard legal = base & ~squareMask[push] & ~config->whitePawnAttacks;
            if (rankOf(push) == 0) {
                if (wp != NO_PAWN)
                    addOpenExit(&exits, legal);
                else
                    addExit(&exits, legal, getPromotionLosses(legal, push, wk, false), 0);
            } else {
                const PawnConfigResult* child = &results[getConfigIndex(wp, push)];
                addExit(&exits, legal, child->mayLose[WHITE][wk], child->mayWin[WHITE][wk]);
                int jump = push - 8;
                if (rankOf(bp) == 6 && jump != wk && !testSquare(config->pawns, jump)) {
                    Bitboard legalJump = legal & ~squareMask[jump];
                    const PawnConfigResult* jumped = &results[getConfigIndex(wp, jump)];
                    Bitboard loses = jumped->mayLose[WHITE][wk];
                    Bitboard wins = jumped->mayWin[WHITE][wk];
                    if (wp != NO_PAWN && rankOf(wp) == 4 && fileDistance[wp][jump] == 1) {
                        // White may take en passant.
                        const PawnConfigResult* taken = &results[getConfigIndex(push, NO_PAWN)];
                        PawnConfig jumpedConfig;
                        buildPawnConfig(wp, jump, &jumpedConfig);
                        Bitboard stuck = jumpedConfig.valid[WHITE][wk] &
                                         ~getWhiteMobility(&jumpedConfig, wk);
                        wins |= taken->mayLose[BLACK][wk];
                        loses = (loses | stuck) & taken->mayWin[BLACK][wk];
                    }
                    addExit(&exits, legalJump, loses, wins);
                }
            }
        }
        if (wp != NO_PAWN && testSquare(config->blackPawnAttacks, wp)) {
            const PawnConfigResult* child = &results[getConfigIndex(NO_PAWN, wp)];
            addExit(&exits, base, child->mayLose[WHITE][wk], child->mayWin[WHITE][wk]);
        }
    }
    if (wp != NO_PAWN && !testSquare(getKingAttacks(wk), wp)) {
        // The black king takes the unguarded pawn from any square beside it.
        const PawnConfigResult* child = &results[getConfigIndex(NO_PAWN, bp)];
        Bitboard loses = testSquare(child->mayLose[WHITE][wk], wp) ? ALL_SQUARES : 0;
        Bitboard wins = testSquare(child->mayWin[WHITE][wk], wp) ? ALL_SQUARES : 0;
        addExit(&exits, base & getKingAttacks(wp), loses, wins);
    }
    return exits;
}

// Solves one configuration from the results of those its pawn moves reach.
void solvePawnConfig(int whitePawn, int blackPawn, PawnConfigResult* results)
{
    PawnConfig config;
    buildPawnConfig(whitePawn, blackPawn, &config);
    PawnConfigResult* out = &results[getConfigIndex(whitePawn, blackPawn)];
    ExitSets exits[2][64];
    Bitboard mobile[2][64];
    Bitboard whiteInCheck[64];
    // 1. Exit moves, mobility and mates of every placement.
    for (int wk = 0; wk < 64; wk++) {
        exits[WHITE][wk] = getWhiteExits(&config, wk, results);
        exits[BLACK][wk] = getBlackExits(&config, wk, results);
        mobile[WHITE][wk] = getWhiteMobility(&config, wk);
        mobile[BLACK][wk] = getBlackMobility(&config, wk);
        whiteInCheck[wk] = testSquare(config.blackPawnAttacks, wk) ? ALL_SQUARES : 0;
        out->mayWin[WHITE][wk] = exits[WHITE][wk].win & config.valid[WHITE][wk];
        out->mayWin[BLACK][wk] = exits[BLACK][wk].win & config.valid[BLACK][wk];
        out->mayLose[WHITE][wk] = config.valid[WHITE][wk] & ~mobile[WHITE][wk] & whiteInCheck[wk];
        out->mayLose[BLACK][wk] =
            config.valid[BLACK][wk] & ~mobile[BLACK][wk] & config.whitePawnAttacks;
    }
    // 2. King moves until nothing changes: a move to a position the opponent
    // may lose may win; a position all of whose moves lead to positions the
    // opponent may win may be lost.
    bool changed = true;
    while (changed) {
        changed = false;
        for (int wk = 0; wk < 64; wk++) {
            Bitboard valid = config.valid[WHITE][wk];
            if (valid) {
                Bitboard win = exits[WHITE][wk].win;
                Bitboard lose = mobile[WHITE][wk] & ~exits[WHITE][wk].escape;
                Bitboard targets = getKingAttacks(wk) & ~config.pawns & ~config.blackPawnAttacks;
                while (targets) {
                    int target = popHighestSquare(&targets);
                    win |= out->mayLose[BLACK][target];
                    lose &= out->mayWin[BLACK][target] | ~config.valid[BLACK][target];
                }
                win &= valid;
                lose = (lose | (~mobile[WHITE][wk] & whiteInCheck[wk])) & valid;
                if (win != out->mayWin[WHITE][wk] || lose != out->mayLose[WHITE][wk]) {
                    out->mayWin[WHITE][wk] = win;
                    out->mayLose[WHITE][wk] = lose;
                    changed = true;
                }
            }
            valid = config.valid[BLACK][wk];
            if (valid) {
                Bitboard win = exits[BLACK][wk].win | spreadKing(out->mayLose[WHITE][wk]);
                Bitboard escapes = spreadKing(config.valid[WHITE][wk] & ~out->mayWin[WHITE][wk]);
                Bitboard lose = mobile[BLACK][wk] & ~exits[BLACK][wk].escape & ~escapes;
                win &= valid;
                lose = (lose | (~mobile[BLACK][wk] & config.whitePawnAttacks)) & valid;
                if (win != out->mayWin[BLACK][wk] || lose != out->mayLose[BLACK][wk]) {
                    out->mayWin[BLACK][wk] = win;
                    out->mayLose[BLACK][wk] = lose;
                    changed = true;
                }
            }
        }
    }
}

// Writes the white-to-move results of every configuration into the table
// with the white king on files a-d; one 64-bit word holds the 32 king
// squares of one black king square.
void storeBitbase(const PawnConfigResult* results)
{
    for (int word = 0; word < KING_PAWN_BITBASE_WORDS; word++)
        kingPawnBitbase[word] = 0;
    for (int bpSlot = 0; bpSlot < PAWN_SLOTS; bpSlot++)
        for (int wpSlot = 0; wpSlot < PAWN_SLOTS; wpSlot++) {
            const PawnConfigResult* result = &results[wpSlot + PAWN_SLOTS * bpSlot];
            for (int bk = 0; bk < 64; bk++) {
                uint64_t word = 0;
                for (int wk = 0; wk < 64; wk++) {
                    if (fileOf(wk) >= 4)
                        continue;
                    uint64_t entry = testSquare(result->mayWin[WHITE][wk], bk)    ? KING_PAWN_WIN
                                     : testSquare(result->mayLose[WHITE][wk], bk) ? KING_PAWN_LOSS
                                                                                   : KING_PAWN_DRAW;
                    word |= entry << (2 * getFoldedKingIndex(wk));
                }
                kingPawnBitbase[computeKingPawnBitbaseIndex(0, bk, wpSlot + 8, bpSlot + 8) >> 6] = word;
            }
        }
}

} // namespace

void initialiseKingPawnBitbase()
{
    if (kingPawnBitbaseBuilt)
        return;
    kingPawnBitbaseBuilt = 1;
    // Zero results stand for the configurations never solved: kings alone
    // (always drawn) and the impossible ones with both pawns on one square.
    std::vector<PawnConfigResult> results(CONFIG_COUNT);
    // 1. One pawn, the most advanced first: its pushes reach solved ones.
    for (int rank = 6; rank >= 1; rank--)
        for (int file = 0; file < 8; file++) {
            solvePawnConfig(rank * 8 + file, NO_PAWN, results.data());
            solvePawnConfig(NO_PAWN, (7 - rank) * 8 + file, results.data());
        }
    // 2. Two pawns by falling total advance: every pawn move raises it, every
    // capture leaves one pawn.
    for (int advance = 12; advance >= 2; advance--)
        for (int whitePawn = 8; whitePawn < 56; whitePawn++) {
            int blackRank = 7 - (advance - rankOf(whitePawn));
            if (blackRank < 1 || blackRank > 6)
                continue;
            for (int file = 0; file < 8; file++) {
                int blackPawn = blackRank * 8 + file;
                if (blackPawn != whitePawn)
                    solvePawnConfig(whitePawn, blackPawn, results.data());
            }
        }
    // 3. The folded table.
    storeBitbase(results.data());
}

bool isKingPawnEnding(const Position* position)
{
    if (position->enPassantSquare != -1)
        return false;
    for (int colour = WHITE; colour <= BLACK; colour++) {
        Bitboard pawns = position->piecesOfCode[PAWN | colour];
        Bitboard king = position->piecesOfCode[KING | colour];
        // The king and nothing but at most one pawn, standing where pawns can.
        if (!king || (position->piecesOfColor[colour] & ~pawns) != king || countSquares(pawns) > 1 ||
            (pawns & (rankMask[0] | rankMask[7])))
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
    // 1. Kings and pawn squares (56 for a side without a pawn).
    int wk = position->kingSquare[WHITE], bk = position->kingSquare[BLACK];
    Bitboard whitePawns = position->piecesOfCode[WHITE_PAWN];
    Bitboard blackPawns = position->piecesOfCode[BLACK_PAWN];
    int wp = whitePawns ? popHighestSquare(&whitePawns) : NO_PAWN;
    int bp = blackPawns ? popHighestSquare(&blackPawns) : NO_PAWN;
    // 2. Black to move: exchange the colours and turn the board over.
    if (position->activeColor == BLACK) {
        int oldWk = wk, oldWp = wp;
        wk = bk ^ 56;
        bk = oldWk ^ 56;
        wp = bp == NO_PAWN ? NO_PAWN : bp ^ 56;
        bp = oldWp == NO_PAWN ? NO_PAWN : oldWp ^ 56;
    }
    // 3. The mover's king on files e-h: mirror the files.
    if (fileOf(wk) >= 4) {
        wk ^= 7;
        bk ^= 7;
        if (wp != NO_PAWN)
            wp ^= 7;
        if (bp != NO_PAWN)
            bp ^= 7;
    }
    // 4. The bit position.
    return computeKingPawnBitbaseIndex(wk, bk, wp, bp);
}

int probeKingPawnBitbase(const Position* position)
{
    // A placement outside the table's domain is never reported as a draw.
    if (!isKingPawnEnding(position))
        return 800;
    switch (readKingPawnEntry(getKingPawnBitbaseIndex(position))) {
    case KING_PAWN_DRAW: return 0;
    case KING_PAWN_WIN: return 800;
    default: return -800;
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
    // 1. Edge and corner; with bishops of one colour only (and no major
    // piece) the corner the bishops can cover.
    int corner = cornerTable[weakKing];
    Bitboard bishops = position->piecesOfCode[BISHOP | strongColour];
    if (!position->piecesOfCode[ROOK | strongColour] && !position->piecesOfCode[QUEEN | strongColour] &&
        bishops) {
        if (!(bishops & ~darkSquares))
            corner = cornerTableDark[weakKing];
        else if (!(bishops & ~lightSquares))
            corner = cornerTableLight[weakKing];
    }
    // 2. Far from the centre and near the strong king.
    return 15 * corner - 5 * kingDistance[weakKing][strongKing] + 35;
}
