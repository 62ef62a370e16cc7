// The test solver itself against published figures of the four endings.
#include <gtest/gtest.h>

#include "table_generator.h"

TEST(GeneratedEndings, LongestMatesMatchThePublishedFigures)
{
    // The longest forced mates (moves, best play by both sides).
    EXPECT_EQ(getGeneratedTable(endingKqk).longestWin, 10);
    EXPECT_EQ(getGeneratedTable(endingKrk).longestWin, 16);
    EXPECT_EQ(getGeneratedTable(endingKbnk).longestWin, 33);
    EXPECT_EQ(getGeneratedTable(endingKpk).longestWin, 28);
}
