// The probe's 6-man path end to end without real tables: sparse plain
// files of the sides' exact sizes (holes but for the entries the test
// writes) registered from a scratch directory, then probed for positions
// whose entries were written, with indices beyond 2^32, an en-passant
// capture, 16-bit entries and the colour exchange.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "probe_testing.h"
#include "program_testing.h"
#include "tablebase/descriptors.h"
#include "tablebase/probe.h"
#include "tablebase/registration.h"
#include "tbindex/index6.h"
#include "tbindex/indexframe.h"

namespace {

// A file of the side's exact size in which only the given entries hold
// data: the size is set by writing the last byte, so the rest stays a hole
// (zero, a draw) and takes no disk.
struct WrittenEntry {
    uint64_t index;
    int value; // a byte, or a 16-bit value for wide tables
};

void writeSparseTable(const std::string& path, const TablebaseDescriptor& d, int side,
                      std::initializer_list<WrittenEntry> entries)
{
    const int width = (d.flags & wideEntries) ? 2 : 1;
    std::fstream out(path, std::ios::binary | std::ios::out | std::ios::trunc);
    ASSERT_TRUE(out.good()) << path;
    const uint64_t bytes = d.entryCounts[side] * width;
    out.seekp((std::streamoff)(bytes - 1));
    out.put(0);
    for (const WrittenEntry& e : entries) {
        out.seekp((std::streamoff)(e.index * width));
        out.put((char)(e.value & 0xff));
        if (width == 2)
            out.put((char)((e.value >> 8) & 0xff));
    }
    out.close();
    ASSERT_FALSE(out.fail()) << path;
}

// The squares of one side in the index functions' slots.
struct SideSquares {
    int32_t slots[16] = {};
};

class SixManProbe : public testing::Test {
  protected:
    static void SetUpTestSuite()
    {
        directory = makeScratchDirectory();
        buildEnumerationTables();
        // kbnkbn: white K d4 B g8 N f8, black K h8 b e8 n d8, white to move:
        // the file's last entry (index 5489194799); a byte 126 is a mate in 1.
        SideSquares white, black;
        white.slots[15] = D4, white.slots[6] = G8, white.slots[3] = F8;
        black.slots[15] = H8, black.slots[6] = E8, black.slots[3] = D8;
        const uint64_t kbnkbnLast =
            indexKbnkbnWhiteToMove(white.slots, black.slots, noEnPassantSquare, 0);
        // The same men with black's bishop on a1 and knight on b1: a
        // loss in 123 for white (byte -3).
        black.slots[6] = A1, black.slots[3] = B1;
        const uint64_t kbnkbnLow =
            indexKbnkbnWhiteToMove(white.slots, black.slots, noEnPassantSquare, 0);
        writeSparseTable(directory + "/kbnkbn.nbw", tablebaseDescriptors[180], 0,
                         {{kbnkbnLast, 126}, {kbnkbnLow, -3}});
        // kppkpp (16-bit entries): white K a1 P d5 a2, black K h8 P e5 h7,
        // e6 en passant, white to move: value 32765, a mate in 2.
        SideSquares pw, pb;
        pw.slots[15] = A1, pw.slots[0] = D5, pw.slots[1] = A2;
        pb.slots[15] = H8, pb.slots[0] = E5, pb.slots[1] = H7;
        writeSparseTable(directory + "/kppkpp.nbw", tablebaseDescriptors[201], 0,
                         {{indexKppkppWhiteToMove(pw.slots, pb.slots, E6, 0), 32765}});
        // knnkpp (16-bit, two files), probed with the colours exchanged:
        // table white (the knights) K e8 N b8 g8, table black K e1 P a2 b2,
        // black to move in the table: value -32765, mated in 1.
        SideSquares nw, nb;
        nw.slots[15] = E8, nw.slots[3] = B8, nw.slots[4] = G8;
        nb.slots[15] = E1, nb.slots[0] = A2, nb.slots[1] = B2;
        writeSparseTable(directory + "/knnkpp.nbw", tablebaseDescriptors[204], 0, {});
        writeSparseTable(
            directory + "/knnkpp.nbb", tablebaseDescriptors[204], 1,
            {{indexKnnkppBlackToMove(nw.slots, nb.slots, noEnPassantSquare, 0), -32765}});
        ASSERT_EQ(setTablebasePath(directory), 0);
    }
    static void TearDownTestSuite()
    {
        lockTablebase();
        registerTablebases(nullptr);
        unlockTablebase();
        tablebasesReady = false;
        removeScratchDirectory(directory);
    }
    static std::string directory;
};
std::string SixManProbe::directory;

TEST_F(SixManProbe, AnEntryBeyondTwoToThe32ndIsReadBothWays)
{
    EXPECT_EQ(probeAnyFen("3nbNBk/8/8/8/3K4/8/8/8 w - - 0 1"), 29999);
    // Colours exchanged and the board turned: black to move reads the same
    // entry of the one file.
    EXPECT_EQ(probeAnyFen("8/8/8/3k4/8/8/8/3NBnbK b - - 0 1"), 29999);
    EXPECT_EQ(probeAnyFen("5NBk/8/8/8/3K4/8/8/bn6 w - - 0 1"), -29754);
    // An entry the test did not write reads as a draw.
    EXPECT_EQ(probeAnyFen("3nbNBk/8/8/8/8/3K4/8/8 w - - 0 1"), 0);
}

TEST_F(SixManProbe, EnPassantPositionsReadTheirRegionInBothColours)
{
    EXPECT_EQ(probeAnyFen("7k/7p/8/3Pp3/8/8/P7/K7 w - e6 0 1"), 29997);
    EXPECT_EQ(probeAnyFen("k7/p7/8/8/3pP3/8/7P/7K b - e3 0 1"), 29997);
    // Without the en-passant square it is another (unwritten) position.
    EXPECT_EQ(probeAnyFen("7k/7p/8/3Pp3/8/8/P7/K7 w - - 0 1"), 0);
}

TEST_F(SixManProbe, ExchangedColoursReadTheOtherSidesFile)
{
    // As the table has it: knights white, black to move.
    EXPECT_EQ(probeAnyFen("1N2K1N1/8/8/8/8/8/pp6/4k3 b - - 0 1"), -29998);
    // The colours exchanged and the board turned: knights black, white to
    // move; the probe passes black's men first with invert set.
    EXPECT_EQ(probeAnyFen("4K3/PP6/8/8/8/8/8/1n2k1n1 w - - 0 1"), -29998);
}

} // namespace
