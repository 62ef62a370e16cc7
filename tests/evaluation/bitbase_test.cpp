// King-and-pawn bitbase: compared entry by entry with a small solver of its
// own (plain square arithmetic, one move at a time, a counting retrograde
// analysis per pawn placement), textbook endings, the index folding, and the
// lone-king term of pawnless endings. The endings a promotion leads to while
// the other side keeps its pawn come from the builder's analysis, which is
// checked here move by move with the test's own move rules and, for the
// lone king against queen or rook, against a full solve of those endings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "build_budget.h"
#include "core/position.h"
#include "evaluation/bitbase.h"
#include "evaluation/bitbasebuilder.h"
#include "evaluation/evaluationtables.h"
#include "evaluation/material.h"
#include "evaluation_testing.h"

namespace {

// ---------------------------------------------------------------------------
// Board geometry of the reference solver, by square arithmetic only.
// ---------------------------------------------------------------------------

constexpr int NONE = -1;

int fileAt(int s) { return s & 7; }
int rankAt(int s) { return s >> 3; }

int distanceBetween(int a, int b)
{
    return std::max(std::abs(fileAt(a) - fileAt(b)), std::abs(rankAt(a) - rankAt(b)));
}

// Same square or neighbours.
bool touches(int a, int b) { return distanceBetween(a, b) <= 1; }

// A pawn of the colour standing on pawn attacks the square.
bool pawnHits(int colour, int pawn, int square)
{
    if (pawn == NONE)
        return false;
    int forward = colour == WHITE ? 1 : -1;
    return rankAt(square) == rankAt(pawn) + forward && std::abs(fileAt(square) - fileAt(pawn)) == 1;
}

int listKingSteps(int square, int steps[8])
{
    int n = 0;
    for (int df = -1; df <= 1; df++)
        for (int dr = -1; dr <= 1; dr++) {
            int f = fileAt(square) + df, r = rankAt(square) + dr;
            if ((df || dr) && f >= 0 && f < 8 && r >= 0 && r < 8)
                steps[n++] = r * 8 + f;
        }
    return n;
}

enum ReferencePiece { REF_QUEEN, REF_ROOK, REF_BISHOP, REF_KNIGHT };

// A queen or rook on from hits target along a line on which only the
// blocker may stand in the way.
bool lineHits(int piece, int from, int target, int blocker)
{
    for (int df = -1; df <= 1; df++)
        for (int dr = -1; dr <= 1; dr++) {
            if (!df && !dr)
                continue;
            if (piece == REF_ROOK && df && dr)
                continue;
            int f = fileAt(from) + df, r = rankAt(from) + dr;
            while (f >= 0 && f < 8 && r >= 0 && r < 8) {
                int s = r * 8 + f;
                if (s == target)
                    return true;
                if (s == blocker)
                    break;
                f += df;
                r += dr;
            }
        }
    return false;
}

// The squares a queen or rook on from can move to between two kings.
int listLineMoves(int piece, int from, int kingA, int kingB, int out[32])
{
    int n = 0;
    for (int df = -1; df <= 1; df++)
        for (int dr = -1; dr <= 1; dr++) {
            if ((!df && !dr) || (piece == REF_ROOK && df && dr))
                continue;
            int f = fileAt(from) + df, r = rankAt(from) + dr;
            while (f >= 0 && f < 8 && r >= 0 && r < 8) {
                int s = r * 8 + f;
                if (s == kingA || s == kingB)
                    break;
                out[n++] = s;
                f += df;
                r += dr;
            }
        }
    return n;
}

// Rule used for promotions when the other side has no pawn, checked against
// a full solve of those endings below: with the lone king to move, a new
// queen or rook wins unless it is taken or the lone king is stalemated.
bool isNewPieceWinning(int piece, int strongKing, int weakKing, int square)
{
    if (piece == REF_BISHOP || piece == REF_KNIGHT)
        return false;
    if (touches(weakKing, square) && !touches(strongKing, square))
        return false;
    if (lineHits(piece, square, weakKing, strongKing))
        return true;
    int steps[8];
    int n = listKingSteps(weakKing, steps);
    for (int i = 0; i < n; i++)
        if (!touches(steps[i], strongKing) && !lineHits(piece, square, steps[i], strongKing))
            return true;
    return false;
}

const EndingSolution* getBuiltSolution();

// ---------------------------------------------------------------------------
// Full solve of king and queen (rook) against king by repeated passes.
// ---------------------------------------------------------------------------

// Checks the promotion rule on every position with the lone king to move;
// returns the number of positions where the rule and the solve disagree.
// With builderFaults, also counts the placements where the builder's
// result differs from the solve.
int countPromotionRuleFaults(int piece, int* builderFaults)
{
    // [strong king][weak king][piece]: strong to move wins / weak to move loses.
    std::vector<uint8_t> strongWins(64 * 64 * 64, 0), weakLoses(64 * 64 * 64, 0);
    auto at = [](int sk, int wk, int p) { return (sk * 64 + wk) * 64 + p; };
    auto placed = [](int sk, int wk, int p) { return sk != p && wk != p && !touches(sk, wk); };
    bool changed = true;
    while (changed) {
        changed = false;
        for (int sk = 0; sk < 64; sk++)
            for (int wk = 0; wk < 64; wk++)
                for (int p = 0; p < 64; p++) {
                    if (!placed(sk, wk, p))
                        continue;
                    // Lone king to move.
                    if (!weakLoses[at(sk, wk, p)]) {
                        int steps[8];
                        int n = listKingSteps(wk, steps);
                        bool anyMove = false, escape = false;
                        for (int i = 0; i < n && !escape; i++) {
                            int t = steps[i];
                            if (touches(t, sk) || (t != p && lineHits(piece, p, t, sk)))
                                continue;
                            anyMove = true;
                            if (t == p || !strongWins[at(sk, t, p)])
                                escape = true;
                        }
                        bool inCheck = lineHits(piece, p, wk, sk);
                        if (anyMove ? !escape : inCheck) {
                            weakLoses[at(sk, wk, p)] = 1;
                            changed = true;
                        }
                    }
                    // Strong side to move (the lone king must not be in check).
                    if (!strongWins[at(sk, wk, p)] && !lineHits(piece, p, wk, sk)) {
                        bool win = false;
                        int steps[8];
                        int n = listKingSteps(sk, steps);
                        for (int i = 0; i < n && !win; i++)
                            if (steps[i] != p && !touches(steps[i], wk) &&
                                weakLoses[at(steps[i], wk, p)])
                                win = true;
                        int targets[32];
                        int m = listLineMoves(piece, p, sk, wk, targets);
                        for (int i = 0; i < m && !win; i++)
                            if (weakLoses[at(sk, wk, targets[i])])
                                win = true;
                        if (win) {
                            strongWins[at(sk, wk, p)] = 1;
                            changed = true;
                        }
                    }
                }
    }
    int faults = 0;
    for (int sk = 0; sk < 64; sk++)
        for (int wk = 0; wk < 64; wk++)
            for (int p = 0; p < 64; p++)
                if (placed(sk, wk, p) &&
                    (weakLoses[at(sk, wk, p)] != 0) != isNewPieceWinning(piece, sk, wk, p))
                    faults++;
    // The builder's tables of the same endings, the strong side as white.
    if (builderFaults != nullptr) {
        *builderFaults = 0;
        for (int sk = 0; sk < 64; sk++)
            for (int wk = 0; wk < 64; wk++)
                for (int p = 0; p < 64; p++) {
                    if (!placed(sk, wk, p))
                        continue;
                    EndingPlacement e = {
                        BLACK,
                        {sk, wk},
                        {p, -1},
                        {piece == REF_QUEEN ? ENDING_QUEEN : ENDING_ROOK, ENDING_NONE}};
                    if ((getEndingResult(getBuiltSolution(), &e) == ENDING_LOSS) !=
                        (weakLoses[at(sk, wk, p)] != 0))
                        (*builderFaults)++;
                    if (lineHits(piece, p, wk, sk))
                        continue;
                    e.sideToMove = WHITE;
                    if ((getEndingResult(getBuiltSolution(), &e) == ENDING_WIN) !=
                        (strongWins[at(sk, wk, p)] != 0))
                        (*builderFaults)++;
                }
    }
    return faults;
}

// ---------------------------------------------------------------------------
// Reference solver of kings with at most one pawn each (real colours).
// ---------------------------------------------------------------------------

// Value of a position for its side to move: a certain result (bits 0-1) and
// whether it may win or may lose once promotions that leave the other pawn
// on the board are counted as open both ways.
constexpr uint8_t CERTAIN_WIN = 1;
constexpr uint8_t CERTAIN_LOSS = 2;
constexpr uint8_t MAY_WIN = 4;
constexpr uint8_t MAY_LOSE = 8;
constexpr uint8_t DRAWN = 0;
constexpr uint8_t LOST = CERTAIN_LOSS | MAY_LOSE;

// Results by pawn placement; each holds [side to move][white king][black king].
std::vector<std::vector<uint8_t>> referenceResults(65 * 65);

int placementIndex(int wp, int bp) { return (wp == NONE ? 64 : wp) + 65 * (bp == NONE ? 64 : bp); }

bool isReferencePlacement(int wp, int bp, int side, int wk, int bk)
{
    if (wk == bk || touches(wk, bk) || wk == wp || wk == bp || bk == wp || bk == bp)
        return false;
    // The side that just moved cannot have left its king in check.
    return side == WHITE ? !pawnHits(WHITE, wp, bk) : !pawnHits(BLACK, bp, wk);
}

void solveReference(int wp, int bp);

uint8_t lookUpReference(int wp, int bp, int side, int wk, int bk)
{
    std::vector<uint8_t>* results = &referenceResults[placementIndex(wp, bp)];
    if (results->empty())
        solveReference(wp, bp);
    return (*results)[side * 4096 + wk * 64 + bk];
}

struct Successor {
    bool sameSet;  // only a king moved: same pawns, other side to move
    int wk, bk;    // kings after the move when sameSet
    uint8_t value; // otherwise the value for the side then to move
};

int listSuccessors(int wp, int bp, int side, int wk, int bk, Successor out[24]);

// The builder's analysis as the bitbase generator of this build tree solved
// it (solved here only when its file cannot be read).
const EndingSolution* getBuiltSolution()
{
    static EndingSolution* solution = [] {
        EndingSolution* loaded = loadEndingSolution(TARVENDIL_BITBASE_SOLUTION);
        return loaded != nullptr ? loaded : solveKingPawnEndings(4);
    }();
    return solution;
}

const int builderKind[4] = {ENDING_QUEEN, ENDING_ROOK, ENDING_BISHOP, ENDING_KNIGHT};

// The side to move promoted to the piece on square while the other side
// keeps its pawn: the builder's result for the other side, now to move.
uint8_t getPromotedValue(int side, int wk, int bk, int square, int piece, int enemyPawn)
{
    EndingPlacement p;
    p.sideToMove = 1 - side;
    p.king[WHITE] = wk;
    p.king[BLACK] = bk;
    p.manSquare[side] = square;
    p.manKind[side] = builderKind[piece];
    p.manSquare[1 - side] = enemyPawn;
    p.manKind[1 - side] = ENDING_PAWN;
    int result = getEndingResult(getBuiltSolution(), &p);
    return result == ENDING_WIN    ? (uint8_t)(CERTAIN_WIN | MAY_WIN)
           : result == ENDING_LOSS ? LOST
                                   : DRAWN;
}

// Combines the values of the moves into the value of the position.
uint8_t combineValues(const uint8_t* values, int n, bool inCheck)
{
    if (n == 0)
        return inCheck ? LOST : DRAWN;
    bool certainWin = false, allCertainWin = true, mayWin = false, allMayWin = true;
    for (int i = 0; i < n; i++) {
        certainWin |= (values[i] & 3) == CERTAIN_LOSS;
        allCertainWin &= (values[i] & 3) == CERTAIN_WIN;
        mayWin |= (values[i] & MAY_LOSE) != 0;
        allMayWin &= (values[i] & MAY_WIN) != 0;
    }
    uint8_t result = certainWin ? CERTAIN_WIN : allCertainWin ? CERTAIN_LOSS : 0;
    return (uint8_t)(result | (mayWin ? MAY_WIN : 0) | (allMayWin ? MAY_LOSE : 0));
}

// The position after a double step of the side not to move that the side
// to move may take en passant, landing on passed.
uint8_t valueWithEnPassant(int wp, int bp, int side, int wk, int bk, int passed)
{
    Successor moves[24];
    int n = listSuccessors(wp, bp, side, wk, bk, moves);
    uint8_t values[25];
    for (int i = 0; i < n; i++)
        values[i] = moves[i].sameSet ? lookUpReference(wp, bp, 1 - side, moves[i].wk, moves[i].bk)
                                     : moves[i].value;
    values[n++] = side == WHITE ? lookUpReference(passed, NONE, BLACK, wk, bk)
                                : lookUpReference(NONE, passed, WHITE, wk, bk);
    bool inCheck = side == WHITE ? pawnHits(BLACK, bp, wk) : pawnHits(WHITE, wp, bk);
    return combineValues(values, n, inCheck);
}

int listSuccessors(int wp, int bp, int side, int wk, int bk, Successor out[24])
{
    int n = 0;
    int ownKing = side == WHITE ? wk : bk, enemyKing = side == WHITE ? bk : wk;
    int ownPawn = side == WHITE ? wp : bp, enemyPawn = side == WHITE ? bp : wp;
    int enemy = 1 - side;
    auto kingsAfter = [&](int ownTo, int* newWk, int* newBk) {
        *newWk = side == WHITE ? ownTo : wk;
        *newBk = side == WHITE ? bk : ownTo;
    };
    // King moves and king captures.
    int steps[8];
    int stepCount = listKingSteps(ownKing, steps);
    for (int i = 0; i < stepCount; i++) {
        int t = steps[i];
        if (t == ownPawn || touches(t, enemyKing) || pawnHits(enemy, enemyPawn, t))
            continue;
        Successor s = {true, 0, 0, 0};
        kingsAfter(t, &s.wk, &s.bk);
        if (t == enemyPawn) {
            s.sameSet = false;
            s.value = side == WHITE ? lookUpReference(wp, NONE, BLACK, s.wk, s.bk)
                                    : lookUpReference(NONE, bp, WHITE, s.wk, s.bk);
        }
        out[n++] = s;
    }
    if (ownPawn == NONE)
        return n;
    int forward = side == WHITE ? 8 : -8;
    bool inCheck = pawnHits(enemy, enemyPawn, ownKing);
    int push = ownPawn + forward;
    if (!inCheck && push != wk && push != bk && push != enemyPawn) {
        if (rankAt(push) == (side == WHITE ? 7 : 0)) {
            for (int piece = REF_QUEEN; piece <= REF_KNIGHT; piece++) {
                uint8_t value = enemyPawn != NONE
                                    ? getPromotedValue(side, wk, bk, push, piece, enemyPawn)
                                : isNewPieceWinning(piece, ownKing, enemyKing, push) ? LOST
                                                                                     : DRAWN;
                out[n++] = {false, 0, 0, value};
            }
        } else {
            uint8_t value = side == WHITE ? lookUpReference(push, bp, BLACK, wk, bk)
                                          : lookUpReference(wp, push, WHITE, wk, bk);
            out[n++] = {false, 0, 0, value};
            int jump = push + forward;
            bool onStart = rankAt(ownPawn) == (side == WHITE ? 1 : 6);
            if (onStart && jump != wk && jump != bk && jump != enemyPawn) {
                int newWp = side == WHITE ? jump : wp, newBp = side == WHITE ? bp : jump;
                bool takeable = enemyPawn != NONE && rankAt(enemyPawn) == rankAt(jump) &&
                                std::abs(fileAt(enemyPawn) - fileAt(jump)) == 1;
                value = takeable ? valueWithEnPassant(newWp, newBp, enemy, wk, bk, push)
                                 : lookUpReference(newWp, newBp, enemy, wk, bk);
                out[n++] = {false, 0, 0, value};
            }
        }
    }
    if (enemyPawn != NONE && pawnHits(side, ownPawn, enemyPawn)) {
        uint8_t value = side == WHITE ? lookUpReference(enemyPawn, NONE, BLACK, wk, bk)
                                      : lookUpReference(NONE, enemyPawn, WHITE, wk, bk);
        out[n++] = {false, 0, 0, value};
    }
    return n;
}

// Counting retrograde analysis over the king moves of one pawn placement;
// every pawn move and capture leads to a placement solved first (on demand).
void solveReference(int wp, int bp)
{
    std::vector<uint8_t>& result = referenceResults[placementIndex(wp, bp)];
    std::vector<uint8_t> values(8192, DRAWN);
    std::vector<uint8_t> valid(8192, 0), escapeCertain(8192, 0), escapeMay(8192, 0);
    std::vector<int> openCertain(8192, 0), openMay(8192, 0);
    // King moves by node (at most eight), inverted into predecessor lists.
    std::vector<int> kingMoves(8192 * 8), firstPredecessor(8193, 0), predecessors;
    std::vector<int>
        queue; // node * 4 + event: 0 certain win, 1 certain loss, 2 may win, 3 may lose
    auto mark = [&](int node, int event) {
        static const uint8_t bits[4] = {CERTAIN_WIN, CERTAIN_LOSS, MAY_WIN, MAY_LOSE};
        if (event < 2 && (values[node] & 3))
            return;
        if (values[node] & bits[event])
            return;
        values[node] |= bits[event];
        queue.push_back(node * 4 + event);
    };
    // 1. Moves of every placement; pawn moves and captures have fixed values.
    for (int node = 0; node < 8192; node++) {
        int side = node >> 12, wk = (node >> 6) & 63, bk = node & 63;
        if (!isReferencePlacement(wp, bp, side, wk, bk))
            continue;
        valid[node] = 1;
        Successor moves[24];
        int n = listSuccessors(wp, bp, side, wk, bk, moves);
        uint8_t fixedValues[24];
        int fixedCount = 0;
        for (int i = 0; i < n; i++) {
            if (moves[i].sameSet) {
                int after = (1 - side) * 4096 + moves[i].wk * 64 + moves[i].bk;
                kingMoves[node * 8 + openCertain[node]] = after;
                firstPredecessor[after + 1]++;
                openCertain[node]++;
                openMay[node]++;
            } else
                fixedValues[fixedCount++] = moves[i].value;
        }
        for (int i = 0; i < fixedCount; i++) {
            if ((fixedValues[i] & 3) != CERTAIN_WIN)
                escapeCertain[node] = 1;
            if (!(fixedValues[i] & MAY_WIN))
                escapeMay[node] = 1;
        }
        bool inCheck = side == WHITE ? pawnHits(BLACK, bp, wk) : pawnHits(WHITE, wp, bk);
        uint8_t fixedPart = combineValues(fixedValues, fixedCount, inCheck);
        if (n == 0) {
            if (inCheck) {
                mark(node, 1);
                mark(node, 3);
            }
            continue;
        }
        if (fixedCount > 0 && (fixedPart & 3) == CERTAIN_WIN)
            mark(node, 0);
        if (fixedCount > 0 && (fixedPart & MAY_WIN))
            mark(node, 2);
        if (openCertain[node] == 0 && !escapeCertain[node])
            mark(node, 1);
        if (openMay[node] == 0 && !escapeMay[node])
            mark(node, 3);
    }
    for (int node = 0; node < 8192; node++)
        firstPredecessor[node + 1] += firstPredecessor[node];
    predecessors.resize(firstPredecessor[8192]);
    std::vector<int> filled(firstPredecessor.begin(), firstPredecessor.end() - 1);
    for (int node = 0; node < 8192; node++)
        for (int i = 0; i < openCertain[node]; i++)
            predecessors[filled[kingMoves[node * 8 + i]]++] = node;
    // 2. Propagate back through king moves.
    for (size_t next = 0; next < queue.size(); next++) {
        int node = queue[next] >> 2, event = queue[next] & 3;
        for (int k = firstPredecessor[node]; k < firstPredecessor[node + 1]; k++) {
            int before = predecessors[k];
            switch (event) {
            case 1:
                mark(before, 0);
                break;
            case 3:
                mark(before, 2);
                break;
            case 0:
                if (--openCertain[before] == 0 && !escapeCertain[before])
                    mark(before, 1);
                break;
            case 2:
                if (--openMay[before] == 0 && !escapeMay[before])
                    mark(before, 3);
                break;
            }
        }
    }
    result = values;
}

// ---------------------------------------------------------------------------
// Comparison of the bitbase with the reference.
// ---------------------------------------------------------------------------

std::string describePlacement(int wk, int bk, int wp, int bp)
{
    auto name = [](int s) {
        if (s == NONE)
            return std::string("-");
        return std::string(1, (char)('a' + fileAt(s))) + std::string(1, (char)('1' + rankAt(s)));
    };
    return "mover K" + name(wk) + " P" + name(wp) + ", other K" + name(bk) + " P" + name(bp);
}

// Compares every legal white-to-move entry of the pawn placement; returns
// the number of disagreements and reports the first few.
int comparePlacement(int wp, int bp, int* reported)
{
    int faults = 0;
    for (int wk = 0; wk < 64; wk++) {
        if (fileAt(wk) >= 4)
            continue;
        for (int bk = 0; bk < 64; bk++) {
            if (!isReferencePlacement(wp, bp, WHITE, wk, bk))
                continue;
            uint8_t reference = lookUpReference(wp, bp, WHITE, wk, bk);
            int entry = readKingPawnEntry(computeKingPawnBitbaseIndex(
                wk, bk, wp == NONE ? KING_PAWN_NO_PAWN : wp, bp == NONE ? KING_PAWN_NO_PAWN : bp));
            bool good;
            if ((reference & 3) == CERTAIN_WIN)
                good = entry == KING_PAWN_WIN;
            else if ((reference & 3) == CERTAIN_LOSS)
                good = entry == KING_PAWN_LOSS;
            else
                good = entry == KING_PAWN_DRAW;
            if (!good) {
                faults++;
                if ((*reported)++ < 8)
                    ADD_FAILURE() << describePlacement(wk, bk, wp, bp) << ": reference "
                                  << (int)reference << ", entry " << entry;
            }
        }
    }
    return faults;
}

bool isHeavyTestScaledDown() { return perBuild(false, true, true, false); }

// ---------------------------------------------------------------------------
// Positions for the probing tests.
// ---------------------------------------------------------------------------

void placeKingsAndPawns(Position* position, int side, int wk, int bk, int wp, int bp)
{
    std::memset(position, 0, sizeof(*position));
    clearPosition(position);
    position->board[wk] = WHITE_KING;
    position->board[bk] = BLACK_KING;
    if (wp != NONE)
        position->board[wp] = WHITE_PAWN;
    if (bp != NONE)
        position->board[bp] = BLACK_PAWN;
    position->activeColor = side;
    derivePositionData(position);
}

class KingPawnBitbase : public ::testing::Test {
  protected:
    static void SetUpTestSuite()
    {
        initialiseEvaluation();
        fillMaterialTable();
    }
};

// ---------------------------------------------------------------------------
// Tests
// ---------------------------------------------------------------------------

TEST_F(KingPawnBitbase, PromotionRuleHoldsForEveryQueenAndRookEnding)
{
    // The rule both the bitbase and the reference use after a promotion.
    int builderFaults = -1;
    EXPECT_EQ(countPromotionRuleFaults(REF_QUEEN, &builderFaults), 0);
    EXPECT_EQ(builderFaults, 0) << "builder's king and queen against king";
    if (!isHeavyTestScaledDown()) {
        EXPECT_EQ(countPromotionRuleFaults(REF_ROOK, &builderFaults), 0);
        EXPECT_EQ(builderFaults, 0) << "builder's king and rook against king";
    }
}

TEST_F(KingPawnBitbase, SinglePawnEntriesMatchReferenceSolver)
{
    int reported = 0, faults = 0;
    for (int square = 8; square < 56; square++) {
        faults += comparePlacement(square, NONE, &reported);
        faults += comparePlacement(NONE, square, &reported);
    }
    faults += comparePlacement(NONE, NONE, &reported);
    EXPECT_EQ(faults, 0);
}

TEST_F(KingPawnBitbase, TwoPawnEntriesMatchReferenceSolver)
{
    // All file pairs in the release build; a spread of them (same file,
    // neighbouring files for en passant, rook pawns, far apart) otherwise.
    std::vector<std::pair<int, int>> filePairs;
    if (isHeavyTestScaledDown())
        filePairs = {{4, 4}, {3, 4}, {0, 1}, {7, 7}, {0, 7}};
    else
        for (int whiteFile = 0; whiteFile < 8; whiteFile++)
            for (int blackFile = 0; blackFile < 8; blackFile++)
                filePairs.push_back({whiteFile, blackFile});
    int reported = 0, faults = 0;
    for (auto [whiteFile, blackFile] : filePairs)
        for (int whiteRank = 1; whiteRank <= 6; whiteRank++)
            for (int blackRank = 1; blackRank <= 6; blackRank++) {
                int wp = whiteRank * 8 + whiteFile, bp = blackRank * 8 + blackFile;
                if (wp != bp)
                    faults += comparePlacement(wp, bp, &reported);
            }
    EXPECT_EQ(faults, 0);
}

TEST_F(KingPawnBitbase, ProbeFoldsColourAndFilesLikeTheReference)
{
    // Random legal placements with either side to move and the kings
    // anywhere: the probe must read the entry of the folded placement.
    TestRandom random = {0x9e3779b97f4a7c15ULL};
    int checked = 0;
    for (int trial = 0; trial < 20000; trial++) {
        int side = (int)(nextTestRandom(&random) & 1);
        int wk = (int)(nextTestRandom(&random) % 64), bk = (int)(nextTestRandom(&random) % 64);
        int kind = (int)(nextTestRandom(&random) % 4);
        int wp = kind & 1 ? 8 + (int)(nextTestRandom(&random) % 48) : NONE;
        int bp = kind & 2 ? 8 + (int)(nextTestRandom(&random) % 48) : NONE;
        // Scaled down, two pawns stay on the d- and e-files: fewer placements
        // for the reference to solve.
        if (isHeavyTestScaledDown() && wp != NONE && bp != NONE) {
            wp = (wp & ~7) | (3 + (wp & 1));
            bp = (bp & ~7) | (3 + (bp & 1));
        }
        if (wp != NONE && wp == bp)
            continue;
        if (!isReferencePlacement(wp, bp, side, wk, bk))
            continue;
        uint8_t reference = lookUpReference(wp, bp, side, wk, bk);
        Position position;
        placeKingsAndPawns(&position, side, wk, bk, wp, bp);
        ASSERT_TRUE(isKingPawnEnding(&position));
        int expected = (reference & 3) == CERTAIN_WIN    ? 800
                       : (reference & 3) == CERTAIN_LOSS ? -800
                                                         : 0;
        EXPECT_EQ(probeKingPawnBitbase(&position), expected)
            << describePlacement(wk, bk, wp, bp) << (side == WHITE ? ", white" : ", black")
            << " to move";
        checked++;
    }
    EXPECT_GT(checked, 5000);
}

struct TextbookCase {
    const char* fen;
    int probe; // +800 side to move wins, -800 loses, 0 draw
    const char* note;
};

TEST_F(KingPawnBitbase, TextbookEndingsAreScored)
{
    const TextbookCase cases[] = {
        {"8/3P4/8/8/8/8/8/K6k w - - 0 1", 800, "d7 promotes, the black king is far"},
        {"7K/8/8/8/8/8/3p4/k7 w - - 0 1", -800, "black d2 promotes, white to move"},
        {"7K/8/8/8/8/8/3p4/k7 b - - 0 1", 800, "black d2 promotes, black to move"},
        {"k7/8/8/8/8/8/P7/K7 w - - 0 1", 0, "rook pawn, defending king in the corner"},
        {"7k/8/6KP/8/8/8/8/8 b - - 0 1", 0, "h-pawn with the king on h8: stalemate defence"},
        {"k7/P7/1K6/8/8/8/8/8 b - - 0 1", 0, "black to move is stalemated"},
        {"8/8/8/5k2/P7/8/8/7K w - - 0 1", 800, "outside the square of the a-pawn"},
        {"8/8/8/5k2/P7/8/8/7K b - - 0 1", 0, "black to move steps into the square"},
        {"4k3/8/4K3/4P3/8/8/8/8 w - - 0 1", 800, "king on the sixth in front of the pawn"},
        {"4k3/8/4K3/4P3/8/8/8/8 b - - 0 1", -800, "king on the sixth, black to move"},
        {"4k3/8/4P3/4K3/8/8/8/8 w - - 0 1", 0, "pawn on the sixth, white to move: opposition lost"},
        {"4k3/8/4P3/4K3/8/8/8/8 b - - 0 1", 0,
         "pawn on the sixth, black keeps the opposition by Ke7"},
        {"8/8/8/8/8/8/8/K6k w - - 0 1", 0, "bare kings"},
        {"8/8/8/3k4/8/8/3P4/3K4 w - - 0 1", 0, "king in front of the pawn's path holds"},
    };
    for (const TextbookCase& c : cases) {
        Position position;
        ASSERT_TRUE(setTestPosition(&position, c.fen)) << c.fen;
        ASSERT_TRUE(isKingPawnEnding(&position)) << c.fen;
        EXPECT_EQ(probeKingPawnBitbase(&position), c.probe) << c.note << ": " << c.fen;
    }
}

TEST_F(KingPawnBitbase, EntriesOfTheWorkedPositions)
{
    // Entry values as stored: 1 the side to move wins, 2 it loses, 0 draw.
    const struct {
        const char* fen;
        int entry;
    } cases[] = {
        {"8/3P4/8/8/8/8/8/K6k w - - 0 1", KING_PAWN_WIN},
        {"7K/8/8/8/8/8/3p4/k7 w - - 0 1", KING_PAWN_LOSS},
        {"7K/8/8/8/8/8/3p4/k7 b - - 0 1", KING_PAWN_WIN},
        {"k7/8/8/8/8/8/P7/K7 w - - 0 1", KING_PAWN_DRAW},
    };
    for (const auto& c : cases) {
        Position position;
        ASSERT_TRUE(setTestPosition(&position, c.fen)) << c.fen;
        EXPECT_EQ(readKingPawnEntry(getKingPawnBitbaseIndex(&position)), c.entry) << c.fen;
    }
}

TEST_F(KingPawnBitbase, TwoPawnEndingsDecidedAfterThePromotionsAreScored)
{
    // Placements where a promotion leaves the other pawn on the board, with
    // their mirror images and the colours exchanged.
    const TextbookCase cases[] = {
        {"8/k5K1/8/4p1P1/8/8/8/8 w - - 0 1", 0, "both pawns run; the new queens hold each other"},
        {"8/1k6/p7/4K3/8/8/2P5/8 b - - 0 1", 0, "black's king catches the c-pawn in time"},
        {"8/P6k/8/8/8/8/K6p/8 w - - 0 1", 800, "a8=Q covers h1 along the long diagonal"},
    };
    for (const TextbookCase& c : cases) {
        Position position, flipped, mirrored;
        ASSERT_TRUE(setTestPosition(&position, c.fen)) << c.fen;
        flipPositionColours(&position, &flipped);
        mirrorPositionFiles(&position, &mirrored);
        for (const Position* p : {&position, &flipped, &mirrored}) {
            ASSERT_TRUE(isKingPawnEnding(p)) << c.fen;
            EXPECT_EQ(probeKingPawnBitbase(p), c.probe) << c.note << ": " << c.fen;
        }
    }
}

TEST_F(KingPawnBitbase, MirroredAndColourFlippedPositionsShareTheirEntry)
{
    const char* fens[] = {
        "8/8/3k4/8/2p5/8/1P6/2K5 w - - 0 1",
        "8/8/3k4/8/2p5/8/1P6/2K5 b - - 0 1",
        "8/6k1/8/8/8/8/7P/7K w - - 0 1",
        "2k5/8/8/8/8/5K2/3p4/8 b - - 0 1",
    };
    for (const char* fen : fens) {
        Position position, flipped, mirrored;
        ASSERT_TRUE(setTestPosition(&position, fen)) << fen;
        flipPositionColours(&position, &flipped);
        mirrorPositionFiles(&position, &mirrored);
        uint32_t index = getKingPawnBitbaseIndex(&position);
        EXPECT_EQ(getKingPawnBitbaseIndex(&flipped), index) << fen;
        EXPECT_EQ(getKingPawnBitbaseIndex(&mirrored), index) << fen;
        EXPECT_LT(index, 8u * KING_PAWN_BITBASE_WORDS * 8u);
    }
}

TEST_F(KingPawnBitbase, IndexFollowsTheLayout)
{
    // [other pawn slot][mover's pawn slot][other king][mover's king a-d] x 2 bits.
    EXPECT_EQ(computeKingPawnBitbaseIndex(A1, A1, A2, A2), 0u);
    EXPECT_EQ(computeKingPawnBitbaseIndex(D8, H8, KING_PAWN_NO_PAWN, KING_PAWN_NO_PAWN),
              2u * 31 + 64u * 63 + 4096u * 48 + 200704u * 48);
    EXPECT_EQ(2u * 31 + 64u * 63 + 4096u * 48 + 200704u * 48 + 2, 9834496u);
    EXPECT_EQ(sizeof(kingPawnBitbase), 1229312u);
    EXPECT_EQ(getFoldedKingIndex(D2), 3 + 4);
    // Black to move: colours exchanged and the board turned over, so black's
    // king h8 becomes the mover's king h1 and is then mirrored to a1.
    Position position;
    ASSERT_TRUE(setTestPosition(&position, "7k/8/8/8/8/8/8/K7 b - - 0 1"));
    EXPECT_EQ(getKingPawnBitbaseIndex(&position),
              computeKingPawnBitbaseIndex(A1, H8, KING_PAWN_NO_PAWN, KING_PAWN_NO_PAWN));
}

TEST_F(KingPawnBitbase, OnlyKingAndPawnEndingsAreLookedUp)
{
    const struct {
        const char* fen;
        bool ending;
    } cases[] = {
        {"8/8/3k4/8/2p5/8/1P6/2K5 w - - 0 1", true},   {"8/8/8/8/8/8/8/K6k w - - 0 1", true},
        {"8/8/3k4/8/2pP4/8/8/2K5 b - d3 0 1", false},  // en-passant square set
        {"8/8/3k4/8/2p5/8/PP6/2K5 w - - 0 1", false},  // two white pawns
        {"8/8/3k4/8/2p5/8/1P6/2KN4 w - - 0 1", false}, // a knight
        {"8/8/3k4/8/2p5/8/1Q6/2K5 w - - 0 1", false},  // a queen
    };
    for (const auto& c : cases) {
        Position position;
        ASSERT_TRUE(setTestPosition(&position, c.fen)) << c.fen;
        EXPECT_EQ(isKingPawnEnding(&position), c.ending) << c.fen;
    }
}

TEST_F(KingPawnBitbase, PawnOnAnEdgeRankIsNeitherLookedUpNorCalledDrawn)
{
    // Not a legal chess position, but a set-up may hold it; it must not read
    // beside the table.
    Position position;
    placeKingsAndPawns(&position, WHITE, A1, H1, D8, NONE);
    EXPECT_FALSE(isKingPawnEnding(&position));
    EXPECT_NE(probeKingPawnBitbase(&position), 0);
    placeKingsAndPawns(&position, BLACK, A1, H8, NONE, C1);
    EXPECT_FALSE(isKingPawnEnding(&position));
    EXPECT_NE(probeKingPawnBitbase(&position), 0);
}

// ---------------------------------------------------------------------------
// The builder's other endings, one move at a time with the test's own rules.
// ---------------------------------------------------------------------------

bool isOccupiedIn(const EndingPlacement& p, int square)
{
    for (int c = 0; c < 2; c++)
        if (p.king[c] == square || (p.manKind[c] != ENDING_NONE && p.manSquare[c] == square))
            return true;
    return false;
}

// The man of the colour attacks target, sliding pieces blocked by any man.
bool doesReferenceManHit(const EndingPlacement& p, int colour, int target)
{
    int kind = p.manKind[colour], from = p.manSquare[colour];
    if (kind == ENDING_NONE || from == target)
        return false;
    int df = fileAt(target) - fileAt(from), dr = rankAt(target) - rankAt(from);
    switch (kind) {
    case ENDING_PAWN:
        return pawnHits(colour, from, target);
    case ENDING_KNIGHT:
        return std::abs(df * dr) == 2;
    default:
        break;
    }
    bool straight = df == 0 || dr == 0, diagonal = std::abs(df) == std::abs(dr);
    if (!((straight && kind != ENDING_BISHOP) || (diagonal && kind != ENDING_ROOK)))
        return false;
    int sf = (df > 0) - (df < 0), sr = (dr > 0) - (dr < 0);
    for (int f = fileAt(from) + sf, r = rankAt(from) + sr; r * 8 + f != target; f += sf, r += sr)
        if (isOccupiedIn(p, r * 8 + f))
            return false;
    return true;
}

bool isReferenceAttacked(const EndingPlacement& p, int colour, int target)
{
    return touches(p.king[colour], target) || doesReferenceManHit(p, colour, target);
}

bool isReferenceLegal(const EndingPlacement& p)
{
    int squares[4], n = 0;
    for (int c = 0; c < 2; c++) {
        squares[n++] = p.king[c];
        if (p.manKind[c] != ENDING_NONE) {
            squares[n++] = p.manSquare[c];
            if (p.manKind[c] == ENDING_PAWN &&
                (rankAt(p.manSquare[c]) == 0 || rankAt(p.manSquare[c]) == 7))
                return false;
        }
    }
    for (int i = 0; i < n; i++)
        for (int j = i + 1; j < n; j++)
            if (squares[i] == squares[j])
                return false;
    int mover = 1 - p.sideToMove;
    return !touches(p.king[0], p.king[1]) && !isReferenceAttacked(p, p.sideToMove, p.king[mover]);
}

// Every legal move's placement (no en passant: callers avoid two pawns).
std::vector<EndingPlacement> listReferenceChildren(const EndingPlacement& p)
{
    std::vector<EndingPlacement> children;
    const int side = p.sideToMove, enemy = 1 - side;
    auto offer = [&](EndingPlacement child, int to, bool king) {
        child.sideToMove = enemy;
        (king ? child.king[side] : child.manSquare[side]) = to;
        if (p.manKind[enemy] != ENDING_NONE && p.manSquare[enemy] == to) {
            child.manKind[enemy] = ENDING_NONE;
            child.manSquare[enemy] = -1;
        }
        if (!isReferenceAttacked(child, enemy, child.king[side]))
            children.push_back(child);
    };
    auto isTarget = [&](int to) {
        return to != p.king[0] && to != p.king[1] &&
               !(p.manKind[side] != ENDING_NONE && p.manSquare[side] == to);
    };
    int steps[8];
    int n = listKingSteps(p.king[side], steps);
    for (int i = 0; i < n; i++)
        if (isTarget(steps[i]))
            offer(p, steps[i], true);
    int kind = p.manKind[side], from = p.manSquare[side];
    if (kind == ENDING_PAWN) {
        int forward = side == WHITE ? 8 : -8;
        auto pawnTo = [&](int to) {
            if (rankAt(to) == 0 || rankAt(to) == 7) {
                for (int newKind = ENDING_KNIGHT; newKind <= ENDING_QUEEN; newKind++) {
                    EndingPlacement promoted = p;
                    promoted.manKind[side] = newKind;
                    offer(promoted, to, false);
                }
            } else {
                offer(p, to, false);
            }
        };
        int push = from + forward;
        if (!isOccupiedIn(p, push)) {
            pawnTo(push);
            if (rankAt(from) == (side == WHITE ? 1 : 6) && !isOccupiedIn(p, push + forward))
                offer(p, push + forward, false);
        }
        if (p.manKind[enemy] != ENDING_NONE && pawnHits(side, from, p.manSquare[enemy]))
            pawnTo(p.manSquare[enemy]);
    } else if (kind != ENDING_NONE) {
        for (int to = 0; to < 64; to++)
            if (isTarget(to) && doesReferenceManHit(p, side, to))
                offer(p, to, false);
    }
    return children;
}

// The builder's result agrees with its moves' results: won when a move
// leaves the opponent lost, lost when every move leaves it winning, else
// drawn; mate and stalemate when there is no move.
int countMoveByMoveFaults(int whiteKind, int blackKind, int samples, TestRandom* random)
{
    const EndingSolution* solution = getBuiltSolution();
    int faults = 0;
    for (int done = 0; done < samples;) {
        EndingPlacement p;
        p.sideToMove = (int)(nextTestRandom(random) & 1);
        for (int c = 0; c < 2; c++) {
            p.king[c] = (int)(nextTestRandom(random) % 64);
            p.manKind[c] = c == WHITE ? whiteKind : blackKind;
            p.manSquare[c] = p.manKind[c] == ENDING_NONE ? -1 : (int)(nextTestRandom(random) % 64);
        }
        if (!isReferenceLegal(p))
            continue;
        done++;
        std::vector<EndingPlacement> children = listReferenceChildren(p);
        bool win = false, allWon = true;
        for (const EndingPlacement& child : children) {
            int result = getEndingResult(solution, &child);
            win |= result == ENDING_LOSS;
            allWon &= result == ENDING_WIN;
        }
        int expected =
            children.empty()
                ? (isReferenceAttacked(p, 1 - p.sideToMove, p.king[p.sideToMove]) ? ENDING_LOSS
                                                                                  : ENDING_DRAW)
            : win    ? ENDING_WIN
            : allWon ? ENDING_LOSS
                     : ENDING_DRAW;
        int stored = getEndingResult(solution, &p);
        if (stored != expected && faults++ < 5)
            ADD_FAILURE() << "kinds " << whiteKind << "/" << blackKind << ", "
                          << (p.sideToMove == WHITE ? "white" : "black") << " to move, kings "
                          << p.king[0] << " " << p.king[1] << ", men " << p.manSquare[0] << " "
                          << p.manSquare[1] << ": stored " << stored << ", by its moves "
                          << expected;
    }
    return faults;
}

TEST_F(KingPawnBitbase, PromotedEndingsAgreeWithTheirMovesOneByOne)
{
    // Every ending a promotion reaches (and every piece against a pawn), in
    // both colour orders, on a random sample of legal placements.
    const int samples = isHeavyTestScaledDown() ? 1500 : 20000;
    TestRandom random = {0x2545f4914f6cdd1dULL};
    int faults = 0;
    for (int white = ENDING_NONE; white <= ENDING_QUEEN; white++)
        for (int black = ENDING_NONE; black <= ENDING_QUEEN; black++)
            if ((white != ENDING_NONE || black != ENDING_NONE) &&
                (white != ENDING_PAWN || black != ENDING_PAWN))
                faults += countMoveByMoveFaults(white, black, samples, &random);
    EXPECT_EQ(faults, 0);
}

TEST_F(KingPawnBitbase, EmbeddedTableIsTheBuildersOutput)
{
    std::vector<uint64_t> built(KING_PAWN_BITBASE_WORDS);
    writeKingPawnBitbase(getBuiltSolution(), built.data());
    int differing = 0;
    for (int i = 0; i < KING_PAWN_BITBASE_WORDS; i++)
        differing += built[i] != kingPawnBitbase[i];
    EXPECT_EQ(differing, 0);
}

// ---------------------------------------------------------------------------
// Lone king in pawnless endings
// ---------------------------------------------------------------------------

TEST_F(KingPawnBitbase, WeakKingPenaltyWorkedCases)
{
    const struct {
        const char* fen;
        int weakColour;
        int penalty;
        const char* note;
    } cases[] = {
        {"k7/8/2K5/8/8/8/8/7R w - - 0 1", BLACK, 15 * 9 - 10 + 35, "corner, strong king two away"},
        {"3K3R/8/8/8/3k4/8/8/8 w - - 0 1", BLACK, 0 - 20 + 35, "centre, strong king four away"},
        {"k7/8/8/8/8/8/8/1KB1N3 w - - 0 1", BLACK, 15 * 3 - 5 * 7 + 35,
         "dark bishop: a8 is the wrong corner"},
        {"7k/8/8/8/8/8/8/1KB1N3 w - - 0 1", BLACK, 15 * 24 - 5 * 7 + 35,
         "dark bishop: h8 is the target"},
        {"7k/8/8/8/8/8/8/1K1B4 w - - 0 1", BLACK, 15 * 3 - 5 * 7 + 35,
         "light bishop: h8 is the wrong corner"},
        {"7k/8/8/8/8/8/8/1KRB4 w - - 0 1", BLACK, 15 * 9 - 5 * 7 + 35,
         "with a rook the plain table"},
        {"8/8/8/8/8/8/8/kr5K w - - 0 1", WHITE, 15 * 9 - 5 * 7 + 35, "white as the weak side"},
    };
    for (const auto& c : cases) {
        Position position;
        ASSERT_TRUE(setTestPosition(&position, c.fen)) << c.fen;
        EXPECT_EQ(getWeakKingPenalty(&position, c.weakColour), c.penalty) << c.note;
    }
}

TEST_F(KingPawnBitbase, PawnlessWeakerSideNeedsLessWeightAndNoPawns)
{
    const struct {
        const char* fen;
        bool white, black;
    } cases[] = {
        {"k7/8/2K5/8/8/8/8/7R w - - 0 1", false, true},     // KR v K
        {"k7/8/2K5/8/8/8/8/6BN w - - 0 1", false, true},    // KBN v K
        {"k7/8/2K5/8/8/8/r7/7R w - - 0 1", false, false},   // equal weight
        {"k7/8/2K5/8/8/8/n7/7R w - - 0 1", false, true},    // KR v KN: knight side weaker
        {"k7/p7/2K5/8/8/8/8/7R w - - 0 1", false, false},   // a pawn on the board
        {"k7/8/2K5/8/8/8/8/5QRB w - - 0 1", false, true},   // many pieces against a lone king
        {"kq6/8/2K5/8/8/8/8/8 w - - 0 1", true, false},     // white lone king
        {"kbb5/8/2K5/8/8/8/8/6Q1 w - - 0 1", false, false}, // two pieces are not "at most one"
    };
    for (const auto& c : cases) {
        Position position;
        ASSERT_TRUE(setTestPosition(&position, c.fen)) << c.fen;
        EXPECT_EQ(isPawnlessWeakerSide(&position, WHITE), c.white) << c.fen;
        EXPECT_EQ(isPawnlessWeakerSide(&position, BLACK), c.black) << c.fen;
    }
}

} // namespace
