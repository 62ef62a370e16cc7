// Material table and endgame scale factors: invariants over every code pair,
// worked endings on the board, colour and file symmetry of the board-based
// refinements, and the material index.
#include <gtest/gtest.h>

#include <cstring>

#include "core/position.h"
#include "evaluation/bitbase.h"
#include "evaluation/evaluationtables.h"
#include "evaluation/material.h"
#include "evaluation_testing.h"

namespace {

// Checks the global table that gives each side of a material pairing a scale and a special endgame
// type, and getScaleFactor, which combines that table with where the men stand. The fixture builds
// the table once, and entryOf and codeOf then let the tests address its entries by piece counts.
// Some tests walk all code pairs, while others set up worked or random boards and look at the
// scale of the side ahead. One test refills the table in the middle of the suite, so the tests
// after it rely on a refill giving the same entries.
class MaterialTable : public ::testing::Test {
  protected:
    // GoogleTest runs this once before the first test of the suite, not once per test. A test that
    // changed an entry would therefore leave it changed for the tests that follow.
    static void SetUpTestSuite()
    {
        initialiseEvaluation();
        fillMaterialTable();
    }
};

// White's code is the low part of the index and black's the high part: with 512 codes, white 3
// against black 2 is entry 3 + 512 * 2 = 1027. Nothing checks the range, so both codes must be
// below MATERIAL_CODE_COUNT.
const MaterialInfo* entryOf(int whiteCode, int blackCode)
{
    return &materialInfoTable[whiteCode + MATERIAL_CODE_COUNT * blackCode];
}

// Bishops are given per square colour, as 0 or 1, and not as a total. The code comes from the
// packer itself, so the tests that use it do not depend on which bits hold which count.
int codeOf(int queens, int rooks, int light, int dark, int knights, int pawns)
{
    MaterialCode fields = {queens, rooks, light, dark, knights, pawns};
    return packMaterialCode(&fields);
}

TEST_F(MaterialTable, CodesUnpackAndPackBack)
{
    // Packing undoes unpacking for each code, which also proves that no two codes unpack to the
    // same fields.
    for (int code = 0; code < MATERIAL_CODE_COUNT; code++) {
        MaterialCode fields;
        unpackMaterialCode(code, &fields);
        EXPECT_EQ(packMaterialCode(&fields), code);
    }
    // Counts too large for their field saturate instead of spilling into the next one: two queens
    // become 1, five rooks 3, seven knights 3 and eight pawns 3. The table therefore cannot tell
    // two queens from one, nor three pawns from eight.
    MaterialCode many = {2, 5, 1, 1, 7, 8};
    EXPECT_EQ(packMaterialCode(&many), codeOf(1, 3, 1, 1, 3, 3));
}

TEST_F(MaterialTable, EntriesAreColourSymmetricAndInRange)
{
    int faults = 0;
    for (int w = 0; w < MATERIAL_CODE_COUNT; w++)
        for (int b = 0; b < MATERIAL_CODE_COUNT; b++) {
            const MaterialInfo* e = entryOf(w, b);
            const MaterialInfo* swapped = entryOf(b, w);
            // Swapping the two codes must swap the two halves of the entry. With w a rook and b a
            // knight, white's half of (w, b) has to equal black's half of (b, w), because the same
            // side is being judged.
            bool good = e->scale[0] == swapped->scale[1] && e->scale[1] == swapped->scale[0] &&
                        e->specialType[0] == swapped->specialType[1] &&
                        e->specialType[1] == swapped->specialType[0] && e->scale[0] <= 16 &&
                        e->scale[1] <= 16 && e->specialType[0] >= 0 && e->specialType[0] <= 8 &&
                        e->specialType[1] >= 0 && e->specialType[1] <= 8;
            // The counter moves only for a bad pair, since the && stops earlier for a good one. At
            // most five pairs are printed, but the total still counts them all, so a broken rule
            // does not flood the log with up to 262144 messages.
            if (!good && faults++ < 5)
                ADD_FAILURE() << "codes " << w << ", " << b;
        }
    EXPECT_EQ(faults, 0);
}

TEST_F(MaterialTable, SideWithoutMatingMaterialScalesToZero)
{
    // A bare king, a lone minor piece (two bishops on one colour count as
    // one) or two knights: never a win, except two knights against pawns.
    const int weak[] = {codeOf(0, 0, 0, 0, 0, 0), codeOf(0, 0, 0, 0, 1, 0),
                        codeOf(0, 0, 1, 0, 0, 0), codeOf(0, 0, 0, 1, 0, 0),
                        codeOf(0, 0, 0, 0, 2, 0)};
    int faults = 0;
    for (int us : weak)
        for (int them = 0; them < MATERIAL_CODE_COUNT; them++) {
            MaterialCode t;
            unpackMaterialCode(them, &t);
            // The sum leaves out pawns, so the exception needs an opponent with pawns and nothing
            // else. Two knights against a knight and a pawn are back to 0.
            bool knightsAgainstPawns =
                us == codeOf(0, 0, 0, 0, 2, 0) && t.pawns > 0 &&
                t.queens + t.rooks + t.lightBishops + t.darkBishops + t.knights == 0;
            // The exception is 16, the full scale, because the table cannot see where the pawns
            // stand. The board decides later: in the worked endings the same material gives 8 with
            // the pawn on d4 and 0 with it on d3.
            int expected = knightsAgainstPawns ? 16 : 0;
            // The weak side is looked up once as white and once as black, so both halves of the
            // table are covered without relying on the symmetry test.
            if (entryOf(us, them)->scale[0] != expected ||
                entryOf(them, us)->scale[1] != expected) {
                if (faults++ < 5)
                    ADD_FAILURE() << "codes " << us << " against " << them;
            }
        }
    EXPECT_EQ(faults, 0);
    // Whatever the weak side has, mating material keeps a chance.
    EXPECT_GT(entryOf(codeOf(0, 0, 1, 1, 0, 0), 0)->scale[0], 0); // bishop pair
    // Code 0 is a bare king. Only a scale above zero is asked for here; the worked endings pin the
    // exact 16 for bishop and knight.
    EXPECT_GT(entryOf(codeOf(0, 0, 1, 0, 1, 0), 0)->scale[0], 0); // bishop and knight
    EXPECT_GT(entryOf(codeOf(0, 0, 0, 0, 3, 0), 0)->scale[0], 0); // three knights
}

TEST_F(MaterialTable, SpecialTypesFollowTheFirstMatchingRule)
{
    // The type belongs to us, the side whose chances are judged, and them is only its opponent.
    // Some rows settle which rule wins where two could fit: rook and pawn against rook and bishop
    // is rookPawnVsMinor, yet against rook and knight it is rookPawnVsRook. Others show that the
    // opponent may own more than the type says, as in queen and pawn against queen and rook, while
    // an extra rook on our own side removes the type.
    const struct {
        int us, them, type;
    } cases[] = {
        {codeOf(0, 0, 0, 0, 0, 2), codeOf(1, 0, 0, 0, 0, 0), pawnsOnly},
        {codeOf(0, 0, 0, 0, 2, 0), codeOf(0, 0, 0, 0, 0, 1), twoKnightsVsPawns},
        {codeOf(0, 0, 0, 0, 2, 0), codeOf(0, 0, 0, 0, 1, 1), noSpecialEndgame},
        {codeOf(0, 0, 1, 0, 0, 3), codeOf(0, 1, 0, 0, 0, 0), bishopAndPawns},
        {codeOf(0, 1, 0, 0, 0, 1), codeOf(0, 1, 0, 1, 0, 0), rookPawnVsMinor}, // bishop and rook
        {codeOf(0, 1, 0, 0, 0, 1), codeOf(0, 1, 0, 0, 1, 0), rookPawnVsRook},
        {codeOf(0, 1, 0, 0, 0, 1), codeOf(0, 0, 0, 0, 1, 0), noSpecialEndgame},
        {codeOf(0, 1, 0, 0, 0, 2), codeOf(0, 2, 0, 0, 0, 0), rookTwoPawnsVsRook},
        {codeOf(1, 0, 0, 0, 0, 1), codeOf(1, 1, 0, 0, 0, 0), queenPawnVsQueen},
        {codeOf(1, 0, 0, 0, 0, 2), codeOf(1, 0, 0, 0, 0, 3), queenTwoPawnsVsQueen},
        {codeOf(1, 1, 0, 0, 0, 1), codeOf(1, 0, 0, 0, 0, 0), noSpecialEndgame},
    };
    for (const auto& c : cases) {
        // Each row is read from both halves of the table: as white in specialType[0], and with the
        // codes exchanged as black in specialType[1].
        EXPECT_EQ(entryOf(c.us, c.them)->specialType[0], c.type) << c.us << " against " << c.them;
        EXPECT_EQ(entryOf(c.them, c.us)->specialType[1], c.type) << c.us << " against " << c.them;
    }
}

struct ScaleCase {
    const char* fen;
    int value; // sign decides the side ahead
    // The scale expected for the side ahead, from 0 to 16, where 16 means the value is not scaled
    // down.
    int scale;
    const char* note;
};

TEST_F(MaterialTable, WorkedEndingsScaleAsTheRulesGive)
{
    // Rows are grouped so that neighbours differ in one feature and show where a rule stops. With
    // a light bishop and an h-pawn, a black king on h8 or g7 gives 0, but g6 is two squares from
    // the corner and gives 16. Adding a g-pawn, or using a dark bishop, gives 16 even with the
    // king on h8. When changing a rule, look at both sides of its boundary.
    const ScaleCase cases[] = {
        // No mating material.
        {"4k3/8/8/8/8/8/8/2B1K3 w - - 0 1", 100, 0, "bishop alone"},
        {"4k3/8/8/8/8/8/8/2NNK3 w - - 0 1", 100, 0, "two knights alone"},
        // Bishop and rook pawn: the wrong corner.
        {"7k/8/8/8/8/8/7P/4KB2 w - - 0 1", 100, 0, "light bishop, h-pawn, king h8"},
        {"8/6k1/8/8/8/8/7P/4KB2 w - - 0 1", 100, 0, "king beside the corner"},
        {"8/8/6k1/8/8/8/7P/4KB2 w - - 0 1", 100, 16, "king two squares from the corner"},
        {"7k/8/8/8/8/8/7P/2B1K3 w - - 0 1", 100, 16, "dark bishop covers h8"},
        {"7k/8/8/8/8/8/6PP/4KB2 w - - 0 1", 100, 16, "a g-pawn as well"},
        {"4kb2/7p/8/8/8/8/8/7K b - - 0 1", -100, 0, "black: light bishop, h-pawn, king h1"},
        // Two knights against pawns: the Troitzky line.
        {"4k3/8/8/8/8/3p4/8/1NN1K3 w - - 0 1", 100, 0, "pawn d3 has crossed the line"},
        {"4k3/8/8/8/3p4/8/8/1NN1K3 w - - 0 1", 100, 8, "pawn d4 held"},
        {"4k3/8/8/3p4/8/8/8/1NN1K3 w - - 0 1", 100, 8, "pawn d5 held"},
        {"4k3/8/6p1/8/8/8/8/1NN1K3 w - - 0 1", 100, 8,
         "pawn g6 held: the line is further back on the g-file"},
        {"4k3/8/8/6p1/8/8/8/1NN1K3 w - - 0 1", 100, 0, "pawn g5 has crossed it"},
        // Pawns only.
        {"k7/8/8/P7/8/8/8/4K3 w - - 0 1", 100, 0, "rook pawn, king in front"},
        {"k7/8/8/P7/P7/8/8/4K3 w - - 0 1", 100, 0, "doubled rook pawns, king in front"},
        {"k7/8/8/P6P/8/8/8/4K3 w - - 0 1", 100, 8,
         "a- and h-pawn: not held, the two-pawn scale stays"},
        {"4k3/8/8/3P4/8/8/8/4K3 w - - 0 1", 100, 16, "centre pawn"},
        {"4k3/8/8/3PP3/8/8/8/4K3 w - - 0 1", 100, 8, "two pawns against a bare king"},
        {"4k3/8/8/8/8/8/4P3/1n2K3 w - - 0 1", 100, 4, "pawn against a knight"},
        {"4k3/8/8/8/8/8/4P3/1b2K3 w - - 0 1", 100, 0, "pawn against a bishop"},
        {"4k3/8/8/8/8/8/3PP3/r3K3 w - - 0 1", 100, 8, "two pawns against a rook"},
        {"4k3/8/8/8/8/8/3PP3/rb2K3 w - - 0 1", 100, 2, "two pawns against two pieces"},
        // Bishops.
        {"4k3/8/8/8/8/2b5/PP6/4KB2 w - - 0 1", 100, 8, "opposite bishops, two pawns"},
        {"4k3/8/8/8/8/2b5/P7/4KB2 w - - 0 1", 100, 0, "opposite bishops, one pawn"},
        {"4k3/8/8/8/2b5/8/P7/4KB2 w - - 0 1", 100, 2,
         "same bishops: the bishop gives itself for the pawn"},
        // Rook endings.
        {"4k3/8/8/8/8/8/P7/R3K1b1 w - - 0 1", 100, 16,
         "rook and pawn against bishop keep the table scale"},
        {"k6r/8/8/P7/8/8/8/1R2K3 w - - 0 1", 100, 2, "rook pawn, king in front"},
        {"4k2r/8/8/4P3/4K3/8/8/R7 w - - 0 1", 100, 2, "king in front, pawn on the fifth"},
        {"4k2r/8/4PK2/8/8/8/8/R7 w - - 0 1", 100, 16, "pawn and king on the sixth"},
        {"7r/8/8/4P3/4K3/8/8/R5k1 w - - 0 1", 100, 16, "defending king cut off"},
        {"6k1/8/8/5P1P/8/8/8/R3K2r w - - 0 1", 100, 16, "two pawns, king on its back rank"},
        {"8/8/6k1/5P1P/8/8/8/R3K2r w - - 0 1", 100, 4, "f- and h-pawn, king in front of both"},
        {"8/8/6k1/3P3P/8/8/8/R3K2r w - - 0 1", 100, 16, "d-pawn three files from the king"},
        // Queen endings.
        {"3qk3/8/8/8/8/8/3P4/3QK3 w - - 0 1", 100, 4, "centre pawn, king in front"},
        {"3qk3/8/8/8/8/8/P7/3QK3 w - - 0 1", 100, 4, "a-pawn, strong king nearer"},
        {"3qk3/P7/8/8/8/8/8/3QK3 w - - 0 1", 100, 8,
         "a-pawn on the seventh, defending king nearer"},
        {"3qk3/8/8/8/8/8/3PP3/3QK3 w - - 0 1", 100, 16, "two centre pawns"},
        {"3q2k1/8/8/8/8/8/6PP/3QK3 w - - 0 1", 100, 4, "g- and h-pawn, king in front"},
        // Pawnless endings.
        {"4k3/8/8/8/8/8/8/R3K1b1 w - - 0 1", 100, 2, "rook against bishop"},
        {"4k3/8/8/8/8/8/8/R3Kn2 w - - 0 1", 100, 2, "rook against knight"},
        {"4k3/8/8/8/8/8/8/R3Knb1 w - - 0 1", 100, 1, "rook against two minors"},
        {"4k3/8/8/8/8/8/8/Q3Kbr1 w - - 0 1", 100, 1, "queen against rook and bishop"},
        {"4k3/8/8/8/8/8/8/Q3Knn1 w - - 0 1", 100, 1, "queen against two knights"},
        {"4k3/8/8/8/8/8/8/Q3K1r1 w - - 0 1", 100, 16, "queen against rook"},
        {"4k3/8/8/8/8/8/8/Q3K3 w - - 0 1", 100, 16, "queen against bare king"},
        {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", 100, 16, "rook against bare king"},
        {"4k3/8/8/8/8/8/8/1BB1K1r1 w - - 0 1", 100, 1, "bishop pair against rook"},
        {"4k3/8/8/8/8/8/8/NBB1K1r1 w - - 0 1", 100, 12, "bishop pair and knight against rook"},
        {"4k3/8/8/8/8/8/8/1BB1K1n1 w - - 0 1", 100, 8, "bishop pair against knight"},
        {"4k3/8/8/8/8/8/8/2BNK3 w - - 0 1", 100, 16, "bishop and knight against bare king"},
        {"4k3/8/8/8/8/8/8/R1R1K2q w - - 0 1", 100, 8, "two rooks against queen"},
        {"4k3/8/8/8/8/8/8/R1N1K2q w - - 0 1", 100, 1, "rook and knight against queen"},
        {"4k3/8/8/8/8/8/8/2BNK2r w - - 0 1", 100, 2, "bishop and knight against rook"},
        {"3qk3/8/8/8/8/8/8/3QK3 w - - 0 1", 100, 1, "queens cancel"},
        {"3qk3/8/8/8/8/8/8/2NQK3 w - - 0 1", 100, 1, "queens cancel, knight left"},
        {"4k1r1/8/8/8/8/8/8/4K1B1 b - - 0 1", -100, 2, "black rook against bishop"},
        // Never scaled.
        {"4k3/8/8/8/8/8/8/NNNNK2q w - - 0 1", 100, 16, "five pieces counting the king"},
        {"r3k2r/8/8/8/8/8/8/QQ2K3 w - - 0 1", 100, 16, "two queens against two rooks"},
        {"qq2k3/8/8/8/8/8/8/R3K2R b - - 0 1", -100, 16, "black's two queens"},
    };
    for (const ScaleCase& c : cases) {
        Position position;
        // A FEN that cannot be set up ends the test here, since a scale read from such a board
        // would mean nothing. A wrong scale only records a failure, so one run lists all the rows
        // that are off.
        ASSERT_TRUE(setTestPosition(&position, c.fen)) << c.fen;
        EXPECT_EQ(getScaleFactor(&position, c.value), c.scale) << c.note << ": " << c.fen;
    }
}

TEST_F(MaterialTable, ScaleSkipsOnlyWhereTheTableWouldScale)
{
    // The two never-scaled cases above would be scaled by their entries.
    Position position;
    // Four knights saturate to three in the code, and that entry scales to 1, while getScaleFactor
    // gives 16 for the same board. The exemption must therefore come from the board and not from
    // the table.
    ASSERT_TRUE(setTestPosition(&position, "4k3/8/8/8/8/8/8/NNNNK2q w - - 0 1"));
    EXPECT_EQ(materialInfoTable[getMaterialInfoIndex(&position)].scale[WHITE], 1);
    // Two queens pack as one, so this entry is that of a single queen against two rooks. Without
    // this check the worked row could pass simply because the entry held 16 already.
    ASSERT_TRUE(setTestPosition(&position, "r3k2r/8/8/8/8/8/8/QQ2K3 w - - 0 1"));
    EXPECT_EQ(materialInfoTable[getMaterialInfoIndex(&position)].scale[WHITE], 1);
}

TEST_F(MaterialTable, MaterialIndexCombinesCountsAndBishopColours)
{
    // The rows cover saturation on real boards as well: eight black pawns count as 3, four white
    // rooks as 3 and two black queens as 1. Bishops are sorted by the square they stand on, so c1
    // sets the dark field and f1 the light one, while for black c8 is light and f8 dark.
    const struct {
        const char* fen;
        unsigned index;
    } cases[] = {
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", 0},
        {"4k3/8/8/8/8/8/PPP5/2B1K3 w - - 0 1", (unsigned)codeOf(0, 0, 0, 1, 0, 3)},
        {"4k3/pppppppp/8/8/8/8/8/2B1KB2 w - - 0 1",
         (unsigned)codeOf(0, 0, 1, 1, 0, 0) + 512u * (unsigned)codeOf(0, 0, 0, 0, 0, 3)},
        {"qq2k3/8/8/8/8/8/8/RRRRK3 w - - 0 1",
         (unsigned)codeOf(0, 3, 0, 0, 0, 0) + 512u * (unsigned)codeOf(1, 0, 0, 0, 0, 0)},
        {"2b1kb2/8/8/8/8/8/8/1N2K1N1 w - - 0 1",
         (unsigned)codeOf(0, 0, 0, 0, 2, 0) + 512u * (unsigned)codeOf(0, 0, 1, 1, 0, 0)},
        {"4k3/8/8/8/8/8/8/B1B1K3 w - - 0 1", (unsigned)codeOf(0, 0, 0, 1, 0, 0)}, // both dark
    };
    for (const auto& c : cases) {
        Position position;
        ASSERT_TRUE(setTestPosition(&position, c.fen)) << c.fen;
        EXPECT_EQ(getMaterialInfoIndex(&position), c.index) << c.fen;
    }
}

// A random endgame: kings and a few pieces and pawns anywhere they may stand.
void placeRandomEnding(TestRandom* random, Position* position)
{
    // The caller hands over an uninitialised Position, so it is zeroed before emptySquare compares
    // board squares with 0.
    std::memset(position, 0, sizeof(*position));
    clearPosition(position);
    // Draws squares until one is free. This ends quickly because at most ten men are ever placed:
    // two kings and up to four men a side. Pawns are kept to squares 8 to 55, the second to
    // seventh ranks.
    auto emptySquare = [&](bool pawn) {
        for (;;) {
            int s = (int)(nextTestRandom(random) % 64);
            if (position->board[s] == 0 && (!pawn || (s >= 8 && s < 56)))
                return s;
        }
    };
    // Nothing keeps the kings apart or out of check, so the symmetry has to hold for boards that
    // no game could reach too.
    position->board[emptySquare(false)] = WHITE_KING;
    position->board[emptySquare(false)] = BLACK_KING;
    // Pawn is listed three times so that three draws in seven give one, which makes pawn endings
    // common in the sample.
    static const int kinds[] = {QUEEN, ROOK, BISHOP, KNIGHT, PAWN, PAWN, PAWN};
    for (int colour = WHITE; colour <= BLACK; colour++) {
        int men = (int)(nextTestRandom(random) % 5);
        for (int i = 0; i < men; i++) {
            int kind = kinds[nextTestRandom(random) % 7];
            position->board[emptySquare(kind == PAWN)] = kind | colour;
        }
    }
    position->activeColor = (int)(nextTestRandom(random) & 1);
    // The board was written directly, so the data derived from it has to be rebuilt last, once all
    // men are in place.
    derivePositionData(position);
}

TEST_F(MaterialTable, ScaleIsTheSameForColourFlippedAndMirroredEndings)
{
    // The fixed seed makes each run draw the same boards, so a trial number in a failure message
    // leads back to the same position.
    TestRandom random = {0x243f6a8885a308d3ULL};
    int scaledBelowFull = 0;
    for (int trial = 0; trial < 20000; trial++) {
        Position position, flipped, mirrored;
        placeRandomEnding(&random, &position);
        flipPositionColours(&position, &flipped);
        mirrorPositionFiles(&position, &mirrored);
        for (int value : {100, -100}) {
            int scale = getScaleFactor(&position, value);
            // The side ahead changes colour with the flip, so the value changes sign, but the
            // scale itself has none and must stay equal.
            ASSERT_EQ(getScaleFactor(&flipped, -value), scale) << "colour flip, trial " << trial;
            // Mirroring the files moves a bishop from c1 to f1, from a dark square to a light one,
            // so a different table entry is read. Both entries must rate the ending alike.
            ASSERT_EQ(getScaleFactor(&mirrored, value), scale) << "file mirror, trial " << trial;
            ASSERT_GE(scale, 0);
            ASSERT_LE(scale, 16);
            scaledBelowFull += scale < 16;
        }
    }
    // The sample must reach the scaled endings, not only unscaled ones.
    EXPECT_GT(scaledBelowFull, 2000);
}

TEST_F(MaterialTable, BuildIsRepeatable)
{
    // Copied by value, because entryOf points into the table that the next line refills; a pointer
    // would end up compared with itself.
    MaterialInfo before = *entryOf(codeOf(0, 1, 0, 0, 0, 1), codeOf(0, 1, 0, 0, 0, 0));
    fillMaterialTable();
    const MaterialInfo* after = entryOf(codeOf(0, 1, 0, 0, 0, 1), codeOf(0, 1, 0, 0, 0, 0));
    EXPECT_EQ(before.scale[0], after->scale[0]);
    EXPECT_EQ(before.specialType[0], after->specialType[0]);
    EXPECT_EQ(after->specialType[0], rookPawnVsRook);
}

// The table filled entry by entry as it was before every ordered pair was
// judged once for both halves: each side of each entry on its own.
TEST_F(MaterialTable, TableMatchesEntryByEntryBuilder)
{
    int mismatches = 0;
    for (int blackCode = 0; blackCode < MATERIAL_CODE_COUNT; blackCode++) {
        for (int whiteCode = 0; whiteCode < MATERIAL_CODE_COUNT; whiteCode++) {
            // Indexed by colour, so that side and 1 - side pick the two opponents in the loop
            // below.
            MaterialCode codes[2];
            unpackMaterialCode(whiteCode, &codes[WHITE]);
            unpackMaterialCode(blackCode, &codes[BLACK]);
            const MaterialInfo* entry = entryOf(whiteCode, blackCode);
            for (int side = WHITE; side <= BLACK; side++) {
                const MaterialCode* us = &codes[side];
                const MaterialCode* them = &codes[1 - side];
                int type = noSpecialEndgame, scale;
                const bool canMate = hasMatingMaterial(us, them, &type, false);
                if (!canMate) {
                    scale = 0;
                } else if (us->pawns > 0) {
                    scale = getPawnScale(us, them);
                } else {
                    // Cancelling works on copies, because the uncancelled codes are still needed
                    // for the second hasMatingMaterial call. Queen and knight against queen
                    // cancels down to a lone knight, which is why that worked ending scales to 1.
                    MaterialCode usLeft = *us, themLeft = *them;
                    cancelEqualMaterial(&usLeft, &themLeft);
                    int ignored;
                    // A side that passed the first call but fails this one gets 1, not 0; zero is
                    // kept for sides that failed the first. The type goes to a throwaway variable
                    // so that the one found by the first call survives.
                    scale = hasMatingMaterial(us, them, &ignored, true)
                                ? getPawnlessScale(&usLeft, &themLeft)
                                : 1;
                }
                mismatches += entry->scale[side] != scale || entry->specialType[side] != type;
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
}

} // namespace
