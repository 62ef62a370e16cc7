// The probe against the test solver's tables: every table side, plain and
// compressed files, the colour exchange, the score conversion and the
// placements the probe refuses.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <random>
#include <string>

#include "board_testing.h"
#include "core/fen.h"
#include "core/makemove.h"
#include "core/position.h"
#include "probe_testing.h"
#include "program_testing.h"
#include "table_compressor.h"
#include "table_generator.h"
#include "tablebase/cache.h"
#include "tablebase/probe.h"
#include "tablebase/registration.h"

namespace {

struct EndingMen {
    GeneratedEnding ending;
    int count;
    char letters[2];
};
const EndingMen endings[] = {{endingKqk, 1, {'Q', 0}},
                             {endingKrk, 1, {'R', 0}},
                             {endingKbnk, 2, {'B', 'N'}},
                             {endingKpk, 1, {'P', 0}}};

// FEN of the placement; with flip the colours are exchanged and the board
// mirrored top to bottom (the same position for the other side).
std::string placementFen(const EndingMen& e, int side, int whiteKing, int blackKing, const int* men,
                         bool flip)
{
    char board[64] = {};
    auto put = [&](int square, char letter) {
        const char swapped = isupper(letter) ? (char)tolower(letter) : (char)toupper(letter);
        board[flip ? square ^ 56 : square] = flip ? swapped : letter;
    };
    put(whiteKing, 'K');
    put(blackKing, 'k');
    for (int i = 0; i < e.count; i++)
        put(men[i], e.letters[i]);
    std::string fen;
    for (int rank = 7; rank >= 0; rank--) {
        int empty = 0;
        for (int file = 0; file < 8; file++) {
            char c = board[rank * 8 + file];
            if (c == 0) {
                empty++;
                continue;
            }
            if (empty)
                fen += (char)('0' + empty);
            empty = 0;
            fen += c;
        }
        if (empty)
            fen += (char)('0' + empty);
        if (rank)
            fen += '/';
    }
    fen += (side ^ flip) ? " b - - 0 1" : " w - - 0 1";
    return fen;
}

int probeFen(const std::string& fen)
{
    auto context = makeBoardContext(fen.c_str());
    return probeTablebase(&context->position);
}

class TablebaseProbe : public testing::Test {
  protected:
    static void SetUpTestSuite()
    {
        plainDirectory = makeScratchDirectory();
        compressedDirectory = makeScratchDirectory();
        for (const EndingMen& e : endings) {
            const GeneratedTable& t = getGeneratedTable(e.ending);
            if (!t.fault.empty()) {
                fault = t.fault;
                return;
            }
            writeGeneratedTable(plainDirectory, e.ending);
            for (int side = 0; side < 2; side++) {
                std::ofstream out(compressedDirectory + "/" + t.name +
                                      (side ? ".nbb.emd" : ".nbw.emd"),
                                  std::ios::binary);
                out << compressTableData(t.bytes[side]);
            }
        }
    }
    static void TearDownTestSuite()
    {
        lockTablebase();
        registerTablebases(nullptr);
        unlockTablebase();
        tablebasesReady = false;
        removeScratchDirectory(plainDirectory);
        removeScratchDirectory(compressedDirectory);
    }
    void SetUp() override
    {
        if (!fault.empty())
            GTEST_SKIP() << "tables not generated: " << fault;
    }

    // Probes random legal placements of every ending, both sides to move,
    // as they stand and with the colours exchanged.
    void expectProbesEqualTheSolver(int samplesPerSide)
    {
        std::mt19937 random(42);
        for (const EndingMen& e : endings) {
            for (int side = 0; side < 2; side++) {
                int checked = 0;
                while (checked < samplesPerSide) {
                    int wk = random() % 64, bk = random() % 64,
                        men[2] = {(int)(random() % 64), (int)(random() % 64)};
                    int v = lookupGeneratedValue(e.ending, side, wk, bk, men);
                    if (v == GENERATED_ILLEGAL)
                        continue;
                    checked++;
                    const int expected = generatedValueToScore(v);
                    for (bool flip : {false, true}) {
                        std::string fen = placementFen(e, side, wk, bk, men, flip);
                        ASSERT_EQ(probeFen(fen), expected) << fen;
                    }
                }
            }
        }
    }

    static std::string plainDirectory, compressedDirectory, fault;
};

std::string TablebaseProbe::plainDirectory, TablebaseProbe::compressedDirectory,
    TablebaseProbe::fault;

} // namespace

TEST(TablebaseScores, ConversionOfWinsAndLosses)
{
    // Moves to mate (negative: to be mated) and the engine score.
    const int cases[][2] = {{1, 29999}, {126, 29749}, {0, -30000}, {-126, -29748}, {-127, -29746}};
    for (const auto& c : cases)
        EXPECT_EQ(convertTablebaseScore(c[0]), c[1]) << c[0];
}

TEST_F(TablebaseProbe, PlainFilesGiveTheSolversValues)
{
    ASSERT_EQ(setTablebasePath(plainDirectory), 0);
    expectProbesEqualTheSolver(400);
}

TEST_F(TablebaseProbe, CompressedFilesGiveTheSameValues)
{
    ASSERT_EQ(setTablebasePath(compressedDirectory), 0);
    ASSERT_NE(tableFiles[25].compressedInfo[0][0], nullptr);
    expectProbesEqualTheSolver(400);
}

TEST_F(TablebaseProbe, KnownPositions)
{
    ASSERT_EQ(setTablebasePath(plainDirectory), 0);
    struct Case {
        const char* fen;
        int score;
    };
    const Case cases[] = {
        {"7k/8/6K1/8/8/8/8/R7 w - - 0 1", 29999},      // Ra8 mates
        {"R6k/8/6K1/8/8/8/8/8 b - - 0 1", -30000},     // checkmated
        {"7K/8/6k1/8/8/8/8/r7 b - - 0 1", 29999},      // the same with colours exchanged
        {"8/8/8/8/8/8/8/K6k w - - 0 1", TB_NO_RESULT}, // no table for two kings
        {"k7/8/K7/8/8/8/8/7R b - - 0 1", -29996},      // mated in 2
        {"8/8/8/4k3/8/8/4P3/4K3 w - - 0 1", 0},        // not won
    };
    for (const Case& c : cases)
        EXPECT_EQ(probeFen(c.fen), c.score) << c.fen;
}

TEST_F(TablebaseProbe, PlacementsOutsideTheIndexFunctionsGiveNoValue)
{
    ASSERT_EQ(setTablebasePath(plainDirectory), 0);
    const char* fens[] = {
        "8/8/8/8/8/8/8/KRk5 w - - 0 1",    // kings in contact
        "k7/8/8/8/8/8/8/R3K3 w - - 0 1",   // black, not to move, in check
        "8/8/8/8/8/8/8/KQQQQ2k w - - 0 1", // more than three of a kind
        "8/8/8/8/8/8/8/K1Q1q2k w - - 0 1", // kqkq: not registered
    };
    for (const char* fen : fens)
        EXPECT_EQ(probeAnyFen(fen), TB_NO_RESULT) << fen;
    // Without a block cache a registered table gives nothing either.
    CapturedOutput out = captureOutput([] { setTablebaseCacheSize(0); });
    EXPECT_EQ(probeFen("7k/8/6K1/8/8/8/8/R7 w - - 0 1"), TB_NO_RESULT);
}
