// Index functions of the 6-man tables: random legal placements (uniform,
// crowded toward either edge of the board, and with en-passant captures)
// map into their files, the board symmetries and the order of like men do
// not change an index, colour-reversed positions of the symmetric tables
// read the same entry, and the ends of the stated index ranges come out
// exactly.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <unordered_map>
#include <vector>

#include "build_budget.h"
#include "table_placements.h"
#include "tablebase/descriptors.h"
#include "tbindex/index6.h"
#include "tbindex/indexframe.h"

namespace {

using namespace tbtest;

// Placements per table side; the sanitizer and i386 builds take fewer.
constexpr int sampleScale = perBuild(1, 4, 8, 8);
constexpr int uniformSamples = 6000 / sampleScale;
constexpr int edgeSamples = 3000 / sampleScale;
constexpr int enPassantSamples = 2000 / sampleScale;
constexpr int symmetrySamples = 400 / sampleScale;
// Squares of a neighbourhood enumerated whole, and neighbourhoods per side.
constexpr int neighbourhoodSquares = sampleScale == 1 ? 14 : 9;
constexpr int neighbourhoods = sampleScale == 1 ? 2 : 1;

constexpr int firstSixManTable = 146;

class SixManIndex : public ::testing::Test {
  protected:
    static void SetUpTestSuite()
    {
        buildEnumerationTables();
        attachIndexFunctions();
    }
};

// Number of group values of a combination of kinds.
uint64_t totalOf(int variant, int t1, int t2 = NO_KIND, int t3 = NO_KIND)
{
    return enumerationTotal[variant][combinationIndex(t1, t2, t3)];
}

uint64_t entryCountOf(const TablebaseDescriptor& d, int side)
{
    return d.entryCounts[(d.flags & symmetricTable) ? 0 : side];
}

// A legal placement whose kings and men all stand near one edge of the
// board: ranks 6-8 (high) or 1-3 (low), pawns on ranks 6-7 or 2-3. The
// largest index values of a table come from such crowded corners (high for
// the side whose board is not turned, low for a turned one).
Placement edgeLegalPlacement(const TableMenList& men, int sideToMove, bool high,
                             std::mt19937_64& random)
{
    for (;;) {
        Placement p;
        auto square = [&](bool pawn) {
            int low = high ? 40 : (pawn ? 8 : 0);
            int span = pawn ? 16 : 24;
            return low + (int)(random() % span);
        };
        p.kings[0] = square(false);
        p.kings[1] = square(false);
        for (int i = 0; i < men.count; i++)
            p.squares[i] = square(men.letter[i] == 'p');
        if (isLegalPlacement(men, p, sideToMove))
            return p;
    }
}

// A legal placement in which the side to move can capture en passant: the
// opponent's pawn just made its double step beside one of its pawns.
Placement enPassantLegalPlacement(const TableMenList& men, int sideToMove, std::mt19937_64& random)
{
    std::vector<int> own, other;
    for (int i = 0; i < men.count; i++)
        if (men.letter[i] == 'p')
            (men.colour[i] == sideToMove ? own : other).push_back(i);
    int forward = sideToMove == WHITE ? 8 : -8;
    for (;;) {
        Placement p = randomLegalPlacement(men, sideToMove, random);
        int file = random() % 8;
        int e = (sideToMove == WHITE ? 40 : 16) + file;
        int capturerFile = file + (random() % 2 ? 1 : -1);
        if (capturerFile < 0 || capturerFile > 7)
            continue;
        p.squares[other[random() % other.size()]] = e - forward;
        p.squares[own[random() % own.size()]] = e - forward - file + capturerFile;
        p.ep = e;
        if (isLegalPlacement(men, p, sideToMove))
            return p;
    }
}

// The same position with the colours exchanged and the board turned
// upside down: the second side's men become the first side's.
Placement colourReversed(const TableMenList& men, const Placement& p)
{
    int half = men.count / 2;
    Placement r;
    r.kings[0] = p.kings[1] ^ 56;
    r.kings[1] = p.kings[0] ^ 56;
    for (int i = 0; i < men.count; i++)
        r.squares[i] = p.squares[(i + half) % men.count] ^ 56;
    r.ep = p.ep == noEnPassantSquare ? p.ep : p.ep ^ 56;
    return r;
}

// Both kings on one long diagonal: the one case in which the fold of a
// table without pawns leaves a reflection in the diagonal unresolved.
bool kingsShareLongDiagonal(const Placement& p)
{
    auto onMain = [](int s) { return fileOf(s) == rankOf(s); };
    auto onAnti = [](int s) { return fileOf(s) + rankOf(s) == 7; };
    return (onMain(p.kings[0]) && onMain(p.kings[1])) || (onAnti(p.kings[0]) && onAnti(p.kings[1]));
}

// The square of man m of a placement: 0 and 1 the kings, then the men.
int& squareOfMan(Placement& p, int m) { return m < 2 ? p.kings[m] : p.squares[m - 2]; }

// Climbs from a legal placement to a local maximum of the index: moves of
// one man to any square and exchanges of two men first, then moves of two
// men at once (a check given by a rook on the waiting king's rank is legal
// only while another man blocks it). Each candidate is tried without and
// with every possible en-passant square.
uint64_t climbToLargestIndex(const TableMenList& men, int side, TablebaseIndexFunction f,
                             Placement p)
{
    uint64_t best = indexOf(f, men, p);
    Placement found = p;
    auto consider = [&](Placement q) {
        q.ep = noEnPassantSquare;
        auto tryOne = [&](const Placement& r) {
            if (!isLegalPlacement(men, r, side))
                return;
            uint64_t index = indexOf(f, men, r);
            if (index > best) {
                best = index;
                found = r;
            }
        };
        tryOne(q);
        forEachEnPassantSquare(men, q, side, tryOne);
    };
    int menAndKings = men.count + 2;
    for (bool pairs = false;; pairs = true) {
        for (uint64_t before = ~0ull; before != best;) {
            before = best;
            p = found;
            for (int a = 0; a < menAndKings; a++) {
                for (int s = 0; s < 64 && !pairs; s++) {
                    Placement q = p;
                    squareOfMan(q, a) = s;
                    consider(q);
                }
                for (int b = a + 1; b < menAndKings; b++) {
                    Placement q = p;
                    std::swap(squareOfMan(q, a), squareOfMan(q, b));
                    consider(q);
                    for (int sa = 0; sa < 64 && pairs; sa++)
                        for (int sb = 0; sb < 64; sb++) {
                            Placement r = p;
                            squareOfMan(r, a) = sa;
                            squareOfMan(r, b) = sb;
                            consider(r);
                        }
                }
            }
        }
        if (pairs)
            return best;
    }
}

TEST_F(SixManIndex, EverySixManTableHasBothFunctions)
{
    for (int id = firstSixManTable; id <= TABLEBASE_TABLE_COUNT; id++) {
        const TablebaseDescriptor& d = tablebaseDescriptors[id];
        EXPECT_NE(d.indexFunctions[0], nullptr) << d.tableName;
        EXPECT_NE(d.indexFunctions[1], nullptr) << d.tableName;
    }
    ASSERT_EQ(indexFunctionsSixMen.count, TABLEBASE_TABLE_COUNT - firstSixManTable + 1);
    for (int i = 0; i < indexFunctionsSixMen.count; i++) {
        const TableIndexFunctions& entry = indexFunctionsSixMen.entries[i];
        EXPECT_EQ(entry.tableId, firstSixManTable + i);
        EXPECT_STREQ(entry.tableName, tablebaseDescriptors[entry.tableId].tableName);
    }
}

// Uniform, edge-crowded and en-passant placements of every side all land
// below the side's entry count (the file's size), which exceeds 2^32 for
// many tables, and sampled placements sharing an index are equivalent.
TEST_F(SixManIndex, RandomLegalPlacementsMapIntoTheirFiles)
{
    std::mt19937_64 random(0x6d616e36);
    for (int id = firstSixManTable; id <= TABLEBASE_TABLE_COUNT; id++) {
        const TablebaseDescriptor& d = tablebaseDescriptors[id];
        TableMenList men = menOfTable(d.tableName);
        for (int side = 0; side < 2; side++) {
            uint64_t count = entryCountOf(d, side);
            TablebaseIndexFunction f = d.indexFunctions[side];
            int outside = 0, collisions = 0;
            uint64_t largest = 0;
            Placement worst;
            std::unordered_map<uint64_t, uint64_t> owner;
            auto check = [&](const Placement& p) {
                uint64_t index = indexOf(f, men, p);
                if (index >= count && outside++ == 0)
                    worst = p;
                largest = std::max(largest, index);
                uint64_t key = classKey(men, p);
                auto [slot, inserted] = owner.emplace(index, key);
                collisions += !inserted && slot->second != key;
            };
            for (int i = 0; i < uniformSamples; i++)
                check(randomLegalPlacement(men, side, random));
            for (int i = 0; i < edgeSamples; i++)
                check(edgeLegalPlacement(men, side, i % 2 == 0, random));
            if (men.pawnsOfBoth)
                for (int i = 0; i < enPassantSamples; i++)
                    check(enPassantLegalPlacement(men, side, random));
            EXPECT_EQ(outside, 0) << d.tableName << " side " << side << ": e.g. kings "
                                  << worst.kings[0] << "," << worst.kings[1] << " ep " << worst.ep;
            EXPECT_EQ(collisions, 0) << d.tableName << " side " << side;
            // The crowded corners reach the top of the range.
            EXPECT_GT(largest, count / 2) << d.tableName << " side " << side;
        }
    }
}

// The entry counts are the files' sizes, which end at the last legal
// placement of each side: a search from a few random placements finds a
// largest legal index one below the entry count, for every table side.
// This ties the top of every recipe (its group and digit ranges, and the
// en-passant region that ends the pawn tables) to the real files. The
// sanitizer and i386 builds search every eighth table.
TEST_F(SixManIndex, LargestLegalIndexIsTheLastEntryOfEveryFile)
{
    std::mt19937_64 random(0x746f7036);
    for (int id = firstSixManTable; id <= TABLEBASE_TABLE_COUNT; id += sampleScale == 1 ? 1 : 8) {
        const TablebaseDescriptor& d = tablebaseDescriptors[id];
        TableMenList men = menOfTable(d.tableName);
        for (int side = 0; side < 2; side++) {
            uint64_t count = entryCountOf(d, side);
            uint64_t largest = 0;
            for (int start = 0; start < 12 && largest + 1 < count; start++) {
                Placement p = men.pawnsOfBoth && start % 2
                                  ? enPassantLegalPlacement(men, side, random)
                                  : randomLegalPlacement(men, side, random);
                largest =
                    std::max(largest, climbToLargestIndex(men, side, d.indexFunctions[side], p));
            }
            EXPECT_EQ(largest + 1, count) << d.tableName << " side " << side;
        }
    }
}

// Every placement of the men on a few squares around one king pair
// (representative, not both kings on the long diagonal), with every
// possible en-passant square, maps below the entry count and to an index
// of its own: like men counted once, different placements never share an
// index. The squares are drawn at random, so the men crowd each other
// and the kings as in no uniform sample.
TEST_F(SixManIndex, PlacementsOfOneNeighbourhoodGetIndicesOfTheirOwn)
{
    std::mt19937_64 random(0x6e656967);
    std::vector<uint64_t> indices;
    for (int id = firstSixManTable; id <= TABLEBASE_TABLE_COUNT; id++) {
        const TablebaseDescriptor& d = tablebaseDescriptors[id];
        TableMenList men = menOfTable(d.tableName);
        for (int side = 0; side < 2; side++) {
            uint64_t count = entryCountOf(d, side);
            for (int n = 0; n < neighbourhoods; n++) {
                Placement p;
                int moving, waiting;
                randomRepresentativeKingPair(men, random, &moving, &waiting);
                p.kings[side] = moving;
                p.kings[1 - side] = waiting;
                // Squares of the neighbourhood, at least half of them on a2-h7.
                std::vector<int> squares;
                while ((int)squares.size() < neighbourhoodSquares) {
                    int s = (int)squares.size() % 2 ? 8 + random() % 48 : random() % 64;
                    if (s != moving && s != waiting &&
                        std::find(squares.begin(), squares.end(), s) == squares.end())
                        squares.push_back(s);
                }
                std::sort(squares.begin(), squares.end());
                indices.clear();
                uint64_t outside = 0;
                auto visit = [&](const Placement& q) {
                    uint64_t index = indexOf(d.indexFunctions[side], men, q);
                    outside += index >= count;
                    indices.push_back(index);
                };
                auto place = [&](auto&& self, int i, size_t from) -> void {
                    if (i >= men.count || i >= 6) {
                        p.ep = noEnPassantSquare;
                        if (isLegalPlacement(men, p, side)) {
                            visit(p);
                            forEachEnPassantSquare(men, p, side, visit);
                        }
                        return;
                    }
                    for (size_t j = followsLikeMan(men, i) ? from : 0; j < squares.size(); j++) {
                        int s = squares[j];
                        if (men.letter[i] == 'p' && (s < 8 || s > 55))
                            continue;
                        bool taken = false;
                        for (int m = 0; m < i; m++)
                            taken |= p.squares[m] == s;
                        if (taken)
                            continue;
                        p.squares[i] = s;
                        self(self, i + 1, j + 1);
                    }
                };
                place(place, 0, 0);
                std::sort(indices.begin(), indices.end());
                size_t distinct = std::unique(indices.begin(), indices.end()) - indices.begin();
                EXPECT_EQ(outside, 0u) << d.tableName << " side " << side;
                EXPECT_EQ(distinct, indices.size()) << d.tableName << " side " << side;
            }
        }
    }
}

// Every board symmetry (without pawns all eight, with pawns the file
// mirror) and every order of like men gives the same index; with both kings
// on one long diagonal a pawnless placement and its reflection in that
// diagonal may keep two indices, and every symmetric image gets one of the
// two. Turning the board upside down while declaring the colours exchanged
// (invert) gives the same index too.
TEST_F(SixManIndex, SymmetriesAndLikeMenKeepTheIndex)
{
    std::mt19937_64 random(0x73796d36);
    for (int id = firstSixManTable; id <= TABLEBASE_TABLE_COUNT; id++) {
        const TablebaseDescriptor& d = tablebaseDescriptors[id];
        TableMenList men = menOfTable(d.tableName);
        for (int side = 0; side < 2; side++) {
            TablebaseIndexFunction f = d.indexFunctions[side];
            int failures = 0;
            for (int n = 0; n < symmetrySamples && failures == 0; n++) {
                Placement p = men.pawnsOfBoth && n % 2 ? enPassantLegalPlacement(men, side, random)
                                                       : randomLegalPlacement(men, side, random);
                uint64_t index = indexOf(f, men, p);
                std::set<uint64_t> allowed = {index};
                if (!men.hasPawns && kingsShareLongDiagonal(p))
                    allowed.insert(indexOf(f, men, transformPlacement(men, p, 4)));
                for (int g = 1; g < (men.hasPawns ? 2 : 8); g++)
                    failures += !allowed.count(indexOf(f, men, transformPlacement(men, p, g)));
                for (int i = 1; i < men.count; i++)
                    for (int j = i; j > 0 && followsLikeMan(men, j); j--) {
                        Placement swapped = p;
                        std::swap(swapped.squares[i], swapped.squares[j - 1]);
                        failures += indexOf(f, men, swapped) != index;
                    }
                int32_t first[16], second[16];
                fillSlots(men, transformPlacement(men, p, 2), first, second);
                int32_t ep = p.ep == noEnPassantSquare ? p.ep : p.ep ^ 56;
                failures += !allowed.count(f(first, second, ep, 1));
            }
            EXPECT_EQ(failures, 0) << d.tableName << " side " << side;
        }
    }
}

// A symmetric table keeps one file: a black-to-move position reads the
// entry of its colour-reversed image with white to move. For the five
// tables with pawns this is their black-to-move function's only work.
TEST_F(SixManIndex, SymmetricTablesReadBlackToMoveFromTheWhiteToMoveFile)
{
    std::mt19937_64 random(0x7477696e);
    int tables = 0;
    for (int id = firstSixManTable; id <= TABLEBASE_TABLE_COUNT; id++) {
        const TablebaseDescriptor& d = tablebaseDescriptors[id];
        if (!(d.flags & symmetricTable))
            continue;
        tables++;
        TableMenList men = menOfTable(d.tableName);
        int failures = 0;
        for (int n = 0; n < symmetrySamples * 4; n++) {
            Placement p = men.pawnsOfBoth && n % 2 ? enPassantLegalPlacement(men, BLACK, random)
                                                   : randomLegalPlacement(men, BLACK, random);
            Placement reversed = colourReversed(men, p);
            failures +=
                indexOf(d.indexFunctions[1], men, p) != indexOf(d.indexFunctions[0], men, reversed);
        }
        EXPECT_EQ(failures, 0) << d.tableName;
    }
    EXPECT_EQ(tables, 15);

    // The stated form: black to move with invert 0 is white to move with
    // the square arrays exchanged and invert 1.
    int32_t white[16] = {}, black[16] = {};
    white[15] = E1, white[0] = D5, white[1] = A2;
    black[15] = H8, black[0] = E7, black[1] = C4;
    EXPECT_EQ(indexKppkppBlackToMove(white, black, noEnPassantSquare, 0),
              indexKppkppWhiteToMove(black, white, noEnPassantSquare, 1));
    EXPECT_EQ(indexKppkppBlackToMove(white, black, B3, 0),
              indexKppkppWhiteToMove(black, white, B3, 1));
}

// kbnkbn: the recipe has 5489198340 values, 3540 more than the file; the
// last 3540 belong to the last group value, which puts the white bishop
// and knight on one square. The file's last entry is the last legal
// placement: kings d4 and h8, white B g8 N f8, black b e8 n d8.
TEST_F(SixManIndex, KbnkbnEndsOneGroupBeforeItsRange)
{
    const TablebaseDescriptor& d = tablebaseDescriptors[180];
    ASSERT_STREQ(d.tableName, "kbnkbn");
    uint64_t count = d.entryCounts[0];
    EXPECT_EQ(count, 5489194800ull);
    uint64_t range = totalOf(kingPairs462, movingBishop, movingKnight) * 3540;
    EXPECT_EQ(range, 5489198340ull);
    int32_t white[16] = {}, black[16] = {};
    white[15] = D4, white[6] = G8, white[3] = F8;
    black[15] = H8, black[6] = E8, black[3] = D8;
    EXPECT_EQ(indexKbnkbnWhiteToMove(white, black, noEnPassantSquare, 0), count - 1);
    // The same position with black to move, colours exchanged, reads it too.
    int32_t whiteReversed[16] = {}, blackReversed[16] = {};
    for (int slot : {15, 6, 3}) {
        whiteReversed[slot] = black[slot] ^ 56;
        blackReversed[slot] = white[slot] ^ 56;
    }
    EXPECT_EQ(indexKbnkbnBlackToMove(whiteReversed, blackReversed, noEnPassantSquare, 0),
              count - 1);
    // Bishop and knight on g8: the last group value, beyond the file.
    white[3] = G8;
    for (int b1 : {A1, C2, F5}) {
        black[6] = b1, black[3] = b1 + 1;
        uint64_t index = indexKbnkbnWhiteToMove(white, black, noEnPassantSquare, 0);
        EXPECT_GE(index, count);
        EXPECT_EQ(index / 3540, range / 3540 - 1);
    }
}

// kqnpkb black to move has the largest file, 18096480000 entries, which
// its range fills: the last placement (kings d8 and h8, black b g8, white
// Q f8 N e8 P h7) is its last entry.
TEST_F(SixManIndex, KqnpkbBlackToMoveFillsTheLargestFile)
{
    const TablebaseDescriptor& d = tablebaseDescriptors[407];
    ASSERT_STREQ(d.tableName, "kqnpkb");
    EXPECT_EQ(d.entryCounts[1], 18096480000ull);
    EXPECT_EQ(totalOf(kingPairs1806, movingBishop) * 169920, d.entryCounts[1]);
    int32_t white[16] = {}, black[16] = {};
    white[15] = H8, white[12] = F8, white[3] = E8, white[0] = H7;
    black[15] = D8, black[6] = G8;
    EXPECT_EQ(indexKqnpkbBlackToMove(white, black, noEnPassantSquare, 0), d.entryCounts[1] - 1);
}

// knnkpp white to move: white has no pawn, so no en-passant region; every
// index lies below the two knights' group total times C(48, 2).
TEST_F(SixManIndex, KnnkppWhiteToMoveHasNoEnPassantRegion)
{
    const TablebaseDescriptor& d = tablebaseDescriptors[204];
    ASSERT_STREQ(d.tableName, "knnkpp");
    uint64_t range = totalOf(kingPairs1806, movingKnight, movingKnight) * 1128;
    EXPECT_LE(d.entryCounts[0], range);
    TableMenList men = menOfTable("knnkpp");
    std::mt19937_64 random(0x6b6e6e);
    uint64_t largest = 0;
    for (int i = 0; i < uniformSamples; i++)
        largest = std::max(largest, indexOf(d.indexFunctions[0], men,
                                            edgeLegalPlacement(men, WHITE, true, random)));
    EXPECT_LT(largest, range);
}

// kXpkYp white to move with en passant: the black piece skips both kings,
// the white piece, both pawns, e and e + 8, so it takes 57 consecutive
// digit values (stride 14, the configurations) over the free squares.
TEST_F(SixManIndex, EnPassantPieceDigitOfKXpkYpHasRadix57)
{
    const TablebaseDescriptor& d = tablebaseDescriptors[217];
    ASSERT_STREQ(d.tableName, "krpknp");
    // White: K a1, R c3, P d5; black: K h8, N (varied), P e5 just moved; e6.
    int32_t white[16] = {}, black[16] = {};
    white[15] = A1, white[9] = C3, white[0] = D5;
    black[15] = H8, black[0] = E5;
    std::vector<uint64_t> indices;
    for (int s = 0; s < 64; s++) {
        if (s == A1 || s == C3 || s == D5 || s == H8 || s == E5 || s == E6 || s == E7)
            continue;
        black[3] = s;
        indices.push_back(indexKrpknpWhiteToMove(white, black, E6, 0));
    }
    ASSERT_EQ(indices.size(), 57u);
    for (size_t i = 1; i < indices.size(); i++)
        EXPECT_EQ(indices[i], indices[i - 1] + 14);
    uint64_t normal = totalOf(kingPairs1806, movingRook, movingPawn) * 2773;
    ASSERT_GE(indices[0], normal);
    EXPECT_EQ((indices[0] - normal) % 14, 10u); // d5 takes toward file h
}

// kppkpp with an en-passant square: after all normal values, the king pair
// times 26488 and the configuration with its free pawns. K a1, k h8 (pair
// 59); white d5 a2, black e5 (just moved) h7: d5 takes toward file h (10),
// the free black pawn h7 skips e5 e6 e7 d5 a2 (digit 42), a2 digit 0.
TEST_F(SixManIndex, KppkppEnPassantWorkedValue)
{
    int32_t white[16] = {}, black[16] = {};
    white[15] = A1, white[0] = D5, white[1] = A2;
    black[15] = H8, black[0] = E5, black[1] = H7;
    uint64_t normal = totalOf(kingPairs1806, movingPawn, movingPawn) * 1035;
    EXPECT_EQ(indexKppkppWhiteToMove(white, black, E6, 0),
              normal + 59 * 26488 + 42 * 616 + 0 * 14 + 10);
    std::swap(black[0], black[1]);
    std::swap(white[0], white[1]);
    EXPECT_EQ(indexKppkppWhiteToMove(white, black, E6, 0),
              normal + 59 * 26488 + 42 * 616 + 0 * 14 + 10);
}

} // namespace
