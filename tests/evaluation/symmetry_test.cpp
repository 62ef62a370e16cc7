// Colour and left-right symmetry of the whole evaluation over the perft trees
// and random games: the colour-flipped position (ranks mirrored, colours,
// side to move, castling rights and en-passant square exchanged) and the
// file-mirrored position without castling rights must evaluate exactly alike.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "build_budget.h"
#include "core/fen.h"
#include "evaluation/evaluation.h"
#include "evaluation/kingsafety.h"
#include "evaluation/pawns.h"
#include "evaluation_testing.h"

namespace {

// The collection is built on the first call and then kept, so both tests walk the same positions
// and pay for the collecting once.
const std::vector<Position>& symmetryPositions()
{
    static const std::vector<Position> positions = collectTestPositions(
        perBuild(2, 1, 1, 2), perBuild(6, 4, 2, 6), perBuild(100, 80, 40, 100));
    return positions;
}

std::string fenOf(const Position* position)
{
    char buffer[FEN_BUFFER_SIZE];
    writeFen(position, buffer);
    return buffer;
}

struct Evaluated {
    int value;
    int material;
    int maxThreat[2];
};

// Both boards of a pair go through the same two hash tables, which the tests clear before their
// loop so that no entries from earlier tests take part.
Evaluated evaluate(const Position* position)
{
    EvaluationState state;
    Evaluated e;
    e.value = evaluatePosition(position, &state, pawnHashTables[0], evalHashTables[0]);
    e.material = evaluateMaterial(position);
    e.maxThreat[WHITE] = state.maxThreat[WHITE];
    e.maxThreat[BLACK] = state.maxThreat[BLACK];
    return e;
}

TEST(EvaluationSymmetry, ColourFlippedPositionsEvaluateAlike)
{
    const std::vector<Position>& positions = symmetryPositions();
    // An empty or tiny collection would let the loop pass with next to nothing compared.
    ASSERT_GT(positions.size(), 2000u);
    clearPawnHash(pawnHashTables[0]);
    clearEvalHash(evalHashTables[0]);
    int failures = 0;
    for (const Position& p : positions) {
        Position flipped;
        flipPositionColours(&p, &flipped);
        const Evaluated a = evaluate(&p);
        const Evaluated b = evaluate(&flipped);
        // The flip exchanges the side to move too, so the values must be equal with the same sign.
        // The threat maxima are stored by colour and have to change places.
        EXPECT_EQ(a.value, b.value) << fenOf(&p) << " / " << fenOf(&flipped);
        EXPECT_EQ(a.material, b.material) << fenOf(&p);
        EXPECT_EQ(a.maxThreat[WHITE], b.maxThreat[BLACK]) << fenOf(&p);
        EXPECT_EQ(a.maxThreat[BLACK], b.maxThreat[WHITE]) << fenOf(&p);
        // Only differing values count here: the eleventh one ends the loop, which keeps a broken
        // term from flooding the log.
        if (a.value != b.value && ++failures > 10)
            break;
    }
}

TEST(EvaluationSymmetry, FileMirroredPositionsEvaluateAlike)
{
    const std::vector<Position>& positions = symmetryPositions();
    clearPawnHash(pawnHashTables[0]);
    clearEvalHash(evalHashTables[0]);
    int failures = 0;
    for (const Position& p : positions) {
        Position plain, mirrored;
        // A king mirrored from e1 to d1 can have no castling rights, so the unmirrored board gives
        // up its own before the two are compared.
        dropCastlingRights(&p, &plain);
        mirrorPositionFiles(&p, &mirrored);
        const Evaluated a = evaluate(&plain);
        const Evaluated b = evaluate(&mirrored);
        EXPECT_EQ(a.value, b.value) << fenOf(&plain) << " / " << fenOf(&mirrored);
        // Mirroring files leaves the colours alone, so white is compared with white.
        EXPECT_EQ(a.maxThreat[WHITE], b.maxThreat[WHITE]) << fenOf(&plain);
        EXPECT_EQ(a.maxThreat[BLACK], b.maxThreat[BLACK]) << fenOf(&plain);
        if (a.value != b.value && ++failures > 10)
            break;
    }
}

} // namespace
