// Pawn structure: worked cases, a square-by-square reading of the pawn rules
// compared with the bitboard code on random structures, colour symmetry, and
// the pawn cache.
#include <gtest/gtest.h>

#include <cstring>

#include "board_testing.h"
#include "core/bitboard.h"
#include "evaluation/evaluation.h"
#include "evaluation/evaluationtables.h"
#include "evaluation/pawns.h"
#include "evaluation_testing.h"

namespace {

// Tests the pawn code in stages: analysePawnStructure fills an EvaluationState with pawn sets and
// weights, scorePawnStructure turns the structure into a packed opening and endgame value, and
// evaluatePawnStage does the work through a cache keyed by the pawns. Worked positions pin exact
// values and sets, and a slow square-by-square reference checks the sets on random structures.
// Values are white's minus black's throughout, so flipping the colours must negate them. The cache
// tests share one table and clear it before use.
PackedScore S(int opening, int endgame) { return packScore(opening, endgame); }

// ASSERT_TRUE can only be used in a function returning void, which is why the state comes back
// through a pointer. A failed assertion ends this helper but not the test that called it.
void analyse(const char* fen, EvaluationState* state)
{
    Position position;
    ASSERT_TRUE(setTestPosition(&position, fen)) << fen;
    // Zeroing comes before the analysis so that the value starts from nothing and no set holds
    // leftover bits.
    std::memset(state, 0, sizeof(*state));
    analysePawnStructure(&position, state);
    scorePawnStructure(&position, state);
}

struct PawnValueCase {
    const char* fen;
    // A penalty is negative when white suffers it and positive when black does; bonuses go the
    // other way round.
    PackedScore value;
    const char* note;
};

TEST(PawnStructure, WorkedCasesScoreAsTheRulesGive)
{
    // The terms are left unsummed so that each can be matched to a rule. For d3 and c4 against e5
    // the opening part is -19 + 5 + 24 = 10 and the endgame part -18 + 0 + 21 = 3: white's
    // backward pawn costs a little less than black's isolated one.
    const PawnValueCase cases[] = {
        {"4k3/8/8/8/3P4/8/8/4K3 w - - 0 1", -S(24, 21), "lone d4: isolated on an open file"},
        {"4k3/8/8/3P4/3P4/8/8/4K3 w - - 0 1", -(S(16, 14) + S(24, 21) + S(9, 19)),
         "d4 d5: d4 isolated closed and doubled, d5 isolated open"},
        {"4k3/8/8/8/3P4/8/2P5/4K3 w - - 0 1", 0, "c2 d4: c2 reaches c4 by a double step"},
        {"4k3/8/4p3/8/3PP3/8/8/4K3 w - - 0 1", S(5, 11) + S(6, 0) + S(6, 0) + S(16, 14),
         "d4 candidate and connected to e4; black e6 isolated on a closed file"},
        {"4k3/8/8/4p3/2P5/3P4/8/4K3 w - - 0 1", -S(19, 18) + S(5, 0) + S(24, 21),
         "d3 backward on an open file, c4 defended, black e5 isolated open"},
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", 0, "no pawns"},
    };
    for (const PawnValueCase& c : cases) {
        EvaluationState state;
        analyse(c.fen, &state);
        // The two halves are compared apart, so a failure shows whether the opening or the endgame
        // number is off.
        EXPECT_EQ(getOpeningValue(state.value), getOpeningValue(c.value)) << c.note;
        EXPECT_EQ(getEndgameValue(state.value), getEndgameValue(c.value)) << c.note;
    }
}

struct PawnSetCase {
    const char* fen;
    // A pointer to a member that is an array of two bitboards, one per colour, so a single table
    // of cases can test many different sets.
    Bitboard (EvaluationState::*field)[2];
    int colour;
    // Squares separated by spaces; an empty string stands for the empty set.
    const char* squares;
    const char* note;
};

TEST(PawnStructure, WorkedCasesFindTheRightPawnSets)
{
    // The reach rows can be followed step by step. From d2 a pawn attacks c3 and e3, from d3 it
    // attacks c4 and e4, and from d4 c5 and e5. Black pawns on c5 and e5 make d4 unsafe, which
    // removes the last pair. A black pawn on e4 attacks d3 and so removes the last two pairs,
    // since the double step has to cross d3.
    const PawnSetCase cases[] = {
        {"4k3/8/8/8/3P4/8/8/4K3 w - - 0 1", &EvaluationState::passedPawns, WHITE, "d4",
         "lone pawn"},
        {"4k3/8/8/8/3P4/8/8/4K3 w - - 0 1", &EvaluationState::connectedPawns, WHITE, "",
         "lone pawn"},
        {"4k3/8/8/3P4/3P4/8/8/4K3 w - - 0 1", &EvaluationState::passedPawns, WHITE, "d5",
         "front pawn only"},
        {"4k3/8/8/3P4/3P4/8/8/4K3 w - - 0 1", &EvaluationState::doubledPawns, WHITE, "d4",
         "rear pawn"},
        {"4k3/8/8/8/3P4/8/2P5/4K3 w - - 0 1", &EvaluationState::weakPawns, WHITE, "", "c2 d4"},
        {"4k3/8/4p3/8/3PP3/8/8/4K3 w - - 0 1", &EvaluationState::candidatePawns, WHITE, "d4", ""},
        {"4k3/8/4p3/8/3PP3/8/8/4K3 w - - 0 1", &EvaluationState::weakPawns, BLACK, "e6", ""},
        {"4k3/4p3/4P3/3P4/8/8/8/4K3 w - - 0 1", &EvaluationState::supportedBlockedPawns, WHITE,
         "e6", "blocked on e6, defended by d5"},
        {"4k3/8/8/4p3/2P5/3P4/8/4K3 w - - 0 1", &EvaluationState::weakPawns, WHITE, "d3",
         "backward"},
        {"4k3/8/8/4p3/2P5/3P4/8/4K3 w - - 0 1", &EvaluationState::connectedPawns, WHITE, "c4", ""},
        {"4k3/8/8/8/8/8/3P4/4K3 w - - 0 1", &EvaluationState::pawnAttackReach, WHITE,
         "c3 e3 c4 e4 c5 e5", "d2 reaches d3 and d4"},
        {"4k3/8/2p1p3/8/8/8/3P4/4K3 w - - 0 1", &EvaluationState::pawnAttackReach, WHITE,
         "c3 e3 c4 e4 c5 e5", "d4 is not attacked by black"},
        {"4k3/8/8/2p1p3/8/8/3P4/4K3 w - - 0 1", &EvaluationState::pawnAttackReach, WHITE,
         "c3 e3 c4 e4", "d4 attacked by c5 and e5, not defended"},
        {"4k3/8/8/8/4p3/8/3P4/4K3 w - - 0 1", &EvaluationState::pawnAttackReach, WHITE, "c3 e3",
         "d3 attacked by e4: no single and no double step"},
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", &EvaluationState::weakSquares, WHITE, "",
         "no pawns, no holes"},
        {"4k3/8/8/8/8/8/3P4/4K3 w - - 0 1", &EvaluationState::weakSquares, WHITE, "d3 d4",
         "the d-file in front of d2 in the zone"},
        {"4k3/8/2p5/1p1p4/8/8/2P5/4K3 w - - 0 1", &EvaluationState::stoppedRegion, WHITE,
         "c4 c3 c2 c1", "c4 held by b5 and d5, both defended by c6"},
        {"4k3/8/8/1p1p4/8/8/2P5/4K3 w - - 0 1", &EvaluationState::stoppedRegion, WHITE, "",
         "b5 and d5 undefended"},
    };
    for (const PawnSetCase& c : cases) {
        EvaluationState state;
        analyse(c.fen, &state);
        // The parentheses are needed because [] binds more tightly than .*, so the member must be
        // selected before it is indexed by colour.
        EXPECT_EQ((state.*(c.field))[c.colour], squareSet(c.squares)) << c.fen << " " << c.note;
    }
}

// ---------------------------------------------------------------------------
// The pawn rules read square by square, for white; black by reflection.
// ---------------------------------------------------------------------------

struct ReferenceSets {
    Bitboard passed, doubled, candidate, supportedBlocked, weak, weakSquares, stopped, reach,
        connected;
    int weightLight, weightDark;
};

// Squares off the board simply hold nothing, so callers may ask for f - 2 or k + 2 without
// checking. The range tests must come before the shift: file -1 on rank index 3 would otherwise
// read bit 23, which is h3, and a negative shift is undefined.
bool has(Bitboard b, int file, int rank)
{
    return file >= 0 && file < 8 && rank >= 0 && rank < 8 && (b >> (file + 8 * rank) & 1);
}

// Both ends are included, and a range whose low end lies above its high end is empty. A pawn on
// the last rank asks for 8 to 7, and one on the first asks for 0 to -1; both get false.
bool onFileBetween(Bitboard b, int file, int lowRank, int highRank)
{
    for (int r = lowRank; r <= highRank; r++)
        if (has(b, file, r))
            return true;
    return false;
}

bool onSidesBetween(Bitboard b, int file, int lowRank, int highRank)
{
    return onFileBetween(b, file - 1, lowRank, highRank) ||
           onFileBetween(b, file + 1, lowRank, highRank);
}

// Unlike has, this does not check its arguments, so callers must stay on the board themselves.
Bitboard bit(int file, int rank) { return 1ULL << (file + 8 * rank); }

// Reads the rules with loops instead of shifts, so that it does not share mistakes with the
// bitboard code. Ranks count from 0, which makes k == 1 the second rank and k == 4 the fifth, and
// own pawns move towards higher k.
ReferenceSets referenceWhite(Bitboard own, Bitboard enemy)
{
    ReferenceSets r = {};
    const Bitboard pawns = own | enemy;
    // Enemy pawns capture downwards, so an attacker of a square stands one rank above it; own
    // defenders stand one rank below.
    auto enemyAttacks = [&](int f, int k) {
        return has(enemy, f - 1, k + 1) || has(enemy, f + 1, k + 1);
    };
    auto ownDefends = [&](int f, int k) {
        return has(own, f - 1, k - 1) || has(own, f + 1, k - 1);
    };
    for (int f = 0; f < 8; f++) {
        // A hole lies on files c to f and the third or fourth rank. It is empty, has an own pawn
        // behind it and no enemy pawn behind it on the file, and no own pawn further back on a
        // neighbouring file that could come to guard it. With d2 alone, d3 and d4 are holes; a
        // pawn on c2 would remove both.
        for (int k = 0; k < 8; k++) {
            // Squares first: holes, stopped region, reach.
            if (f >= 2 && f <= 5 && k >= 2 && k <= 3 && !has(pawns, f, k) &&
                onFileBetween(own, f, 0, k) && !onFileBetween(enemy, f, 0, k - 1) &&
                !onSidesBetween(own, f, 0, k - 1))
                r.weakSquares |= bit(f, k);
            // Looks upwards for a stop square and marks everything from there down. With black
            // pawns on b5, d5 and c6, c4 is the stop: both neighbours in front of it are held by
            // c6, so c4, c3, c2 and c1 all find it. An own pawn on a side file below the stop
            // cancels it.
            for (int k0 = k; k0 < 7; k0++) {
                const bool heldLeft = has(enemy, f - 1, k0 + 1) &&
                                      (has(enemy, f - 2, k0 + 2) || has(enemy, f, k0 + 2));
                const bool heldRight = has(enemy, f + 1, k0 + 1) &&
                                       (has(enemy, f, k0 + 2) || has(enemy, f + 2, k0 + 2));
                if (heldLeft && heldRight && !onSidesBetween(own, f, 0, k0 - 1))
                    r.stopped |= bit(f, k);
            }
            if (!has(own, f, k))
                continue;
            const bool beside = has(own, f - 1, k) || has(own, f + 1, k);
            const bool behindOnSide = onSidesBetween(own, f, 0, k - 1);
            // The pawn's own file must be clear of own pawns too, so of two doubled pawns only the
            // front one can be passed. Enemy pawns level with it or behind it do not count.
            const bool passed = !onFileBetween(own, f, k + 1, 7) &&
                                !onFileBetween(enemy, f, k + 1, 7) &&
                                !onSidesBetween(enemy, f, k + 1, 7);
            if (passed)
                r.passed |= bit(f, k);
            if (onFileBetween(own, f, k + 1, 7))
                r.doubled |= bit(f, k);
            // Since the own file is clear and the pawn is still not passed, an enemy pawn must
            // stand ahead on a neighbouring file. An own pawn beside or behind on a side file is
            // what makes it a candidate.
            if (!passed && !onFileBetween(own, f, k + 1, 7) && !onFileBetween(enemy, f, k + 1, 7) &&
                (beside || behindOnSide))
                r.candidate |= bit(f, k);
            if ((k == 4 || k == 5) && has(enemy, f, k + 1) && !onSidesBetween(enemy, f, k + 1, 7) &&
                !has(enemy, f - 1, k) && !has(enemy, f + 1, k) && ownDefends(f, k))
                r.supportedBlocked |= bit(f, k);
            bool helped = false;
            // Help also comes from stepping up beside an own pawn, provided the step is free and
            // not attacked. The double step sits inside this test because it crosses the same
            // square. With c2 and d4, c3 and c4 are free and c4 stands beside d4, so c2 is not
            // weak; with d3, c4 and a black e5, the step to d4 is attacked and d3 is weak.
            if (k < 7 && !has(pawns, f, k + 1) && !enemyAttacks(f, k + 1)) {
                if (has(own, f - 1, k + 1) || has(own, f + 1, k + 1))
                    helped = true;
                if (k == 1 && !has(pawns, f, 3) && !enemyAttacks(f, 3) &&
                    (has(own, f - 1, 3) || has(own, f + 1, 3)))
                    helped = true;
            }
            if (!beside && !behindOnSide && !helped)
                r.weak |= bit(f, k);
            if (beside || ownDefends(f, k))
                r.connected |= bit(f, k);
            // Reach from the pawn, its safe single step and its double step.
            auto addAttacksFrom = [&](int file, int rank) {
                // The last rank has nothing ahead to attack, and the file tests keep an a- or
                // h-pawn from wrapping to the other edge, since bit does not check.
                if (rank < 7) {
                    if (file > 0)
                        r.reach |= bit(file - 1, rank + 1);
                    if (file < 7)
                        r.reach |= bit(file + 1, rank + 1);
                }
            };
            // One defender is enough, however many enemy pawns attack the square.
            auto safe = [&](int file, int rank) {
                return !enemyAttacks(file, rank) || ownDefends(file, rank);
            };
            addAttacksFrom(f, k);
            if (k < 7 && !has(pawns, f, k + 1)) {
                if (safe(f, k + 1))
                    addAttacksFrom(f, k + 1);
                // The crossed square is judged more strictly than the landing square: any attack
                // on the third rank rules out the double step, even if that square is defended,
                // while the fourth rank only has to be safe.
                if (k == 1 && !enemyAttacks(f, 2) && !has(pawns, f, 3) && safe(f, 3))
                    addAttacksFrom(f, 3);
            }
            // A pawn with an enemy pawn directly in front counts double.
            const int weight = pawnSquareWeight[f + 8 * k] * (has(enemy, f, k + 1) ? 2 : 1);
            // a1 has file and rank sum 0 and is dark, so an odd sum is a light square.
            if ((f + k) % 2)
                r.weightLight += weight;
            else
                r.weightDark += weight;
        }
    }
    return r;
}

Bitboard flip(Bitboard b) { return mirrorBitboard(b); }

ReferenceSets referenceFor(int colour, Bitboard whitePawns, Bitboard blackPawns)
{
    if (colour == WHITE)
        return referenceWhite(whitePawns, blackPawns);
    // Black is judged as white on a board turned upside down, with own and enemy exchanged: a
    // black pawn on e7 becomes one on e2.
    ReferenceSets r = referenceWhite(flip(blackPawns), flip(whitePawns));
    // Each square set has to be turned back to the real board. A set added to ReferenceSets must
    // join this list, or black's copy would stay upside down.
    for (Bitboard* b : {&r.passed, &r.doubled, &r.candidate, &r.supportedBlocked, &r.weak,
                        &r.weakSquares, &r.stopped, &r.reach, &r.connected})
        *b = flip(*b);
    // Ranks flipped keep the square colour: a1 dark, a8 light, so colours swap.
    std::swap(r.weightLight, r.weightDark);
    return r;
}

// Up to eight pawns a side on ranks 2-7; now and then up to twelve anywhere,
// first and last ranks included, as a FEN may place them.
void placeRandomPawns(TestRandom* random, int32_t board[64])
{
    // The array parameter is really a pointer, so sizeof(board) would not give the size of the
    // board and the length is spelled out.
    std::memset(board, 0, 64 * sizeof(int32_t));
    board[E1] = WHITE_KING;
    board[E8] = BLACK_KING;
    const bool anywhere = nextTestRandom(random) % 4 == 0;
    for (int colour = WHITE; colour <= BLACK; colour++) {
        const int count = (int)(nextTestRandom(random) % (anywhere ? 13 : 9));
        for (int i = 0; i < count; i++) {
            const int square = anywhere ? (int)(nextTestRandom(random) % 64)
                                        : 8 + (int)(nextTestRandom(random) % 48);
            // A square already taken is skipped without another draw, so fewer pawns than count
            // may stand and the kings are never overwritten.
            if (!board[square])
                board[square] = WHITE_PAWN + colour;
        }
    }
}

TEST(PawnStructure, BitboardSetsMatchASquareBySquareReading)
{
    TestRandom random = {0x1234567887654321ULL};
    const int structures = 3000;
    for (int n = 0; n < structures; n++) {
        Position position;
        setTestPosition(&position, "4k3/8/8/8/8/8/8/4K3 w - - 0 1");
        placeRandomPawns(&random, position.board);
        // The pawns were written straight to the board, so the piece bitboards read below have to
        // be rebuilt first.
        derivePositionData(&position);
        EvaluationState state;
        std::memset(&state, 0, sizeof(state));
        analysePawnStructure(&position, &state);
        const Bitboard whitePawns = position.piecesOfCode[WHITE_PAWN];
        const Bitboard blackPawns = position.piecesOfCode[BLACK_PAWN];
        for (int c = WHITE; c <= BLACK; c++) {
            const ReferenceSets r = referenceFor(c, whitePawns, blackPawns);
            SCOPED_TRACE(testing::Message() << "structure " << n << " colour " << c << " white "
                                            << std::hex << whitePawns << " black " << blackPawns);
            EXPECT_EQ(state.passedPawns[c], r.passed);
            EXPECT_EQ(state.doubledPawns[c], r.doubled);
            EXPECT_EQ(state.candidatePawns[c], r.candidate);
            EXPECT_EQ(state.supportedBlockedPawns[c], r.supportedBlocked);
            EXPECT_EQ(state.weakPawns[c], r.weak);
            EXPECT_EQ(state.weakSquares[c], r.weakSquares);
            EXPECT_EQ(state.stoppedRegion[c], r.stopped);
            EXPECT_EQ(state.pawnAttackReach[c], r.reach);
            EXPECT_EQ(state.connectedPawns[c], r.connected);
            EXPECT_EQ(state.pawnWeightOnLight[c], r.weightLight);
            EXPECT_EQ(state.pawnWeightOnDark[c], r.weightDark);
            // Compared as yes or no, since the flag may hold any non-zero value.
            EXPECT_EQ(state.hasPassedCandidates[c] != 0,
                      (r.passed | r.candidate | r.supportedBlocked) != 0);
            // Stops after the first structure that differs. The EXPECT lines above have by then
            // reported all the sets that are wrong for it.
            if (HasFailure())
                return;
        }
    }
}

TEST(PawnStructure, ColourFlippedStructureScoresNegated)
{
    // This needs no reference, but a mistake made alike for both colours would cancel out here;
    // the worked cases catch that.
    TestRandom random = {0x5555aaaa3333ccccULL};
    for (int n = 0; n < 2000; n++) {
        Position position, flipped;
        setTestPosition(&position, "4k3/8/8/8/8/8/8/4K3 w - - 0 1");
        placeRandomPawns(&random, position.board);
        derivePositionData(&position);
        flipPositionColours(&position, &flipped);
        EvaluationState a, b;
        std::memset(&a, 0, sizeof(a));
        std::memset(&b, 0, sizeof(b));
        analysePawnStructure(&position, &a);
        scorePawnStructure(&position, &a);
        analysePawnStructure(&flipped, &b);
        scorePawnStructure(&flipped, &b);
        ASSERT_EQ(a.value, -b.value) << "structure " << n;
    }
}

TEST(PawnStructure, BlockedPawnsCountAnyManInFront)
{
    struct Case {
        const char* fen;
        PackedScore value;
    } cases[] = {
        {"4k3/8/8/8/4n3/4P3/8/4K3 w - - 0 1", -S(3, 10)},  // white pawn blocked by a knight
        {"4k3/8/8/4p3/4P3/8/8/4K3 w - - 0 1", 0},          // one blocked pawn each
        {"4k3/8/4p3/4N3/8/8/3P4/3K4 w - - 0 1", S(3, 10)}, // black pawn blocked; a king behind d2
        {"4k3/8/8/8/8/8/3PP3/3NB3 w - - 0 1", 0},          // pieces behind do not block
    };
    for (const Case& c : cases) {
        Position position;
        ASSERT_TRUE(setTestPosition(&position, c.fen));
        EvaluationState state;
        // The blocked pawns are counted from the position alone: the pawn sets in the state are
        // still empty.
        std::memset(&state, 0, sizeof(state));
        countBlockedPawns(&position, &state);
        EXPECT_EQ(state.value, c.value) << c.fen;
    }
}

// ---------------------------------------------------------------------------
// The cache
// ---------------------------------------------------------------------------

PawnHashEntry* testCache() { return pawnHashTables[MAX_SEARCH_THREADS - 1]; }

TEST(PawnCache, SamePawnsWithOtherPiecesReadTheStoredEntry)
{
    PawnHashEntry* table = testCache();
    clearPawnHash(table);
    Position first, second;
    ASSERT_TRUE(setTestPosition(&first, "r3k3/pp3ppp/2p5/3p4/3P4/2P5/PP3PPP/4K2R w - - 0 1"));
    ASSERT_TRUE(setTestPosition(&second, "4k2r/pp1n1ppp/2p5/3p4/3P4/2P2N2/PP3PPP/R3K3 b - - 0 1"));
    ASSERT_EQ(first.pawnKey, second.pawnKey);

    EvaluationState cold;
    std::memset(&cold, 0, sizeof(cold));
    evaluatePawnStage(&first, &cold, table);
    // The low bits of the key choose the slot, and the full key stored in it tells apart
    // structures that share the slot.
    PawnHashEntry* entry = &table[first.pawnKey & PAWN_HASH_MASK];
    ASSERT_EQ(entry->key, first.pawnKey);
    EXPECT_EQ(entry->pawnStructureValue, cold.value);

    // Mark the stored value: a hit must hand it out unchanged.
    entry->pawnStructureValue = cold.value + 777;
    EvaluationState warm;
    // Filled with set bits instead of zeros, so a field that a hit forgot to write would stand out
    // instead of passing as an empty set.
    std::memset(&warm, 0xff, sizeof(warm));
    evaluatePawnStage(&second, &warm, table);
    // A recomputed score would be cold.value without the 777, so this proves that the entry was
    // read, and that the other pieces and the side to move did not matter.
    EXPECT_EQ(warm.value, cold.value + 777);
    for (int c = WHITE; c <= BLACK; c++) {
        EXPECT_EQ(warm.pawnAttacks[c], cold.pawnAttacks[c]);
        EXPECT_EQ(warm.passedPawns[c], cold.passedPawns[c]);
        EXPECT_EQ(warm.weakSquares[c], cold.weakSquares[c]);
        EXPECT_EQ(warm.pawnAttackReach[c], cold.pawnAttackReach[c]);
        EXPECT_EQ(warm.hasPassedCandidates[c], cold.hasPassedCandidates[c]);
        EXPECT_EQ(warm.pawnWeightOnLight[c], cold.pawnWeightOnLight[c]);
        EXPECT_EQ(warm.pawnWeightOnDark[c], cold.pawnWeightOnDark[c]);
    }
}

TEST(PawnCache, ForeignOrEmptyEntryIsReplaced)
{
    PawnHashEntry* table = testCache();
    clearPawnHash(table);
    Position position;
    ASSERT_TRUE(setTestPosition(&position, "4k3/pp3ppp/8/8/8/8/PPP2PPP/4K3 w - - 0 1"));
    EvaluationState fresh;
    std::memset(&fresh, 0, sizeof(fresh));
    evaluatePawnStage(&position, &fresh, table);

    // Another structure in the same slot.
    PawnHashEntry* entry = &table[position.pawnKey & PAWN_HASH_MASK];
    // Changing one high bit leaves the entry in the same slot but makes its key belong to another
    // structure. The 999 would show up in the value if the key were not compared.
    entry->key ^= 1ULL << 40;
    entry->pawnStructureValue = 999;
    EvaluationState again;
    std::memset(&again, 0, sizeof(again));
    evaluatePawnStage(&position, &again, table);
    EXPECT_EQ(again.value, fresh.value);
    // The entry found in the way is overwritten, so the slot holds the structure evaluated last.
    EXPECT_EQ(entry->key, position.pawnKey);

    // After clearing, every slot is empty.
    clearPawnHash(table);
    for (int i = 0; i < PAWN_HASH_ENTRIES; i++)
        ASSERT_EQ(table[i].key, 0u);
}

TEST(PawnCache, PositionWithoutPawnsIsNeverTakenFromTheCache)
{
    PawnHashEntry* table = testCache();
    clearPawnHash(table);
    Position position;
    ASSERT_TRUE(setTestPosition(&position, "4k3/8/8/8/8/8/8/R3K3 w - - 0 1"));
    ASSERT_EQ(position.pawnKey, 0u);
    // Without pawns the key is 0, which is also what an empty slot holds, so comparing keys alone
    // would count as a hit and hand out 4242. The expected 0 shows that such positions bypass the
    // stored value.
    table[0].pawnStructureValue = 4242; // an empty slot: key 0
    EvaluationState state;
    std::memset(&state, 0, sizeof(state));
    evaluatePawnStage(&position, &state, table);
    EXPECT_EQ(state.value, 0);
}

} // namespace
