// Pawn endings the king-and-pawn bitbase knows as won, with their mirror
// images and the colours exchanged: the search scores them as wins for the
// winning side, searched to a fixed depth in the test program.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board_testing.h"
#include "search_testing.h"

TEST(PawnEndingSearch, MirroredAndColourReversedTexts)
{
    EXPECT_EQ(mirrorFenFiles("8/8/8/K7/P1k5/8/8/8 w - - 0 1"), "8/8/8/7K/5k1P/8/8/8 w - - 0 1");
    EXPECT_EQ(reverseFenColours("8/8/8/K7/P1k5/8/8/8 w - - 0 1"), "8/8/8/p1K5/k7/8/8/8 b - - 0 1");
}

TEST(PawnEndingSearch, WonPawnEndingsAreScoredAsWinsForTheWinningSide)
{
    // Won for the side to move; in the first the material stage scales the
    // rook pawn far down, in the others to an evaluation of exactly 0, so
    // only a search that does not take that 0 for the bitbase's draw finds
    // the promotion.
    const char* fens[] = {
        "8/8/8/K7/P1k5/8/8/8 w - - 0 1",
        "8/8/8/8/8/8/6kP/K7 w - - 0 1",
        "7k/pK6/8/8/8/8/8/8 b - - 0 1",
    };
    for (const char* fen : fens)
        for (const std::string& variant :
             {std::string(fen), mirrorFenFiles(fen), reverseFenColours(fen),
              mirrorFenFiles(reverseFenColours(fen))}) {
            SCOPED_TRACE(variant);
            // Through iteration 16 (a second's search of the release build
            // gets past 20), or to a mate it finds sooner; the value is the
            // side to move's.
            FixedDepthSearch result = searchToFixedDepth(variant.c_str(), 16);
            EXPECT_GE(result.value, 500);
        }
}
