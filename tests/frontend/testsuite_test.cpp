#include <gtest/gtest.h>

#include "frontend/testsuite.h"

// The White tag of a mate problem: the number after "[#", kept within what
// the mate search holds; no mark, no mate problem.
TEST(MateProblemDepth, ReadFromTheWhiteTagAndKeptWithinTheMateSearch)
{
    const struct {
        const char* white;
        int depth;
    } cases[] = {
        {"Mate in two [#2]", 2},
        {"[# 3]", 3},
        {"[#  +4]", 4},
        {"[#32]", 32},
        {"[#33]", 32},
        {"[#99999999999999999999999]", 32},
        {"[#0]", 1},
        {"[#-3]", 1},
        {"[#]", 1},
        {"x [#7 and more", 7},
        {"", 0},
        {"Mate in 2", 0},
        {"#2", 0},
        {"[ #2]", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(getMateProblemDepth(c.white), c.depth) << c.white;
}
