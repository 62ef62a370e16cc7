// En-passant configurations: the stated captures, the choice of the
// capturing pawn, and every function mapping its captures onto its range
// exactly once.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "tarvendil.h"
#include "tbindex/enpassant.h"

namespace {

TEST(EnPassantIndex, StatedCaptureConfigurations)
{
    // White d5 takes e5 toward file h; from f5 toward file a.
    EXPECT_EQ(indexEnPassant1v1WhiteToMove(D5, E5, E6), 10u);
    EXPECT_EQ(indexEnPassant1v1WhiteToMove(F5, E5, E6), 4u);
    // Black a4 takes b4 toward file h.
    EXPECT_EQ(indexEnPassant1v1BlackToMove(B4, A4, B3), 7u);
    // d5 and f5 around e5: the lower pawn captures, f5 is free.
    uint64_t v = indexEnPassant2v1WhiteToMove(F5, D5, E5, E6);
    EXPECT_EQ(v % 14, 10u);
    EXPECT_EQ(v / 14, (uint64_t)(F5 - 8 - 2)); // of the skipped squares only d5 and e5 lie below f5
    EXPECT_EQ(indexEnPassant2v1WhiteToMove(D5, F5, E5, E6), v);
}

// Placements of one en-passant situation: e, the double-stepped pawn, the
// capturing pawns around it and the free pawns anywhere else.
struct Situation {
    int e;
    std::vector<int> movers;  // side to move's pawns
    std::vector<int> waiters; // the other side's pawns, the double-stepped one first
};

// Every capture situation with the given pawn counts, the free pawns on
// a2-h7 off the fixed squares (the start square and e empty).
std::vector<Situation> situations(bool whiteToMove, int movers, int waiters)
{
    std::vector<Situation> list;
    for (int file = 0; file < 8; file++) {
        int e = whiteToMove ? 40 + file : 16 + file;
        int stepped = whiteToMove ? e - 8 : e + 8, start = whiteToMove ? e + 8 : e - 8;
        for (int side : {-1, 1}) {
            if (file + side < 0 || file + side > 7)
                continue;
            int capturer = stepped + side;
            auto taken = [&](int s, const Situation& so) {
                if (s == e || s == stepped || s == start || s == capturer)
                    return true;
                for (int m : so.movers)
                    if (m == s)
                        return true;
                for (int w : so.waiters)
                    if (w == s)
                        return true;
                return false;
            };
            Situation base{e, {capturer}, {stepped}};
            std::vector<Situation> partial = {base};
            // Add the free pawns one at a time, movers first.
            for (int extra = 0; extra < movers - 1 + waiters - 1; extra++) {
                bool mover = extra < movers - 1;
                std::vector<Situation> next;
                for (const Situation& so : partial)
                    for (int s = 8; s < 56; s++) {
                        if (taken(s, so))
                            continue;
                        Situation grown = so;
                        (mover ? grown.movers : grown.waiters).push_back(s);
                        next.push_back(grown);
                    }
                partial.swap(next);
            }
            list.insert(list.end(), partial.begin(), partial.end());
        }
    }
    return list;
}

// Calls the function for one situation in the table's argument order.
uint64_t enPassantValue(int which, const Situation& s)
{
    const std::vector<int>& m = s.movers;
    const std::vector<int>& w = s.waiters;
    switch (which) {
    case 0:
        return indexEnPassant1v1WhiteToMove(m[0], w[0], s.e);
    case 1:
        return indexEnPassant1v1BlackToMove(w[0], m[0], s.e);
    case 2:
        return indexEnPassant2v1WhiteToMove(m[0], m[1], w[0], s.e);
    case 3:
        return indexEnPassant2v1BlackToMove(std::min(w[0], w[1]), std::max(w[0], w[1]), m[0], s.e);
    case 4:
        return indexEnPassant3v1WhiteToMove(m[0], m[1], m[2], w[0], s.e);
    case 5: {
        int a[3] = {w[0], w[1], w[2]};
        std::sort(a, a + 3);
        return indexEnPassant3v1BlackToMove(a[0], a[1], a[2], m[0], s.e);
    }
    case 6:
        return indexEnPassant1v2WhiteToMove(m[0], w[0], w[1], s.e);
    case 7:
        return indexEnPassant1v2BlackToMove(w[0], m[0], m[1], s.e);
    default:
        return indexEnPassant2v2WhiteToMove(m[0], m[1], w[0], w[1], s.e);
    }
}

TEST(EnPassantIndex, EveryFunctionCoversItsRangeWithoutCollisions)
{
    struct Case {
        int which;
        bool white;
        int movers, waiters;
        uint64_t range;
    } cases[] = {{0, true, 1, 1, 14},   {1, false, 1, 1, 14},   {2, true, 2, 1, 616},
                 {3, false, 1, 2, 616}, {4, true, 3, 1, 13244}, {5, false, 1, 3, 13244},
                 {6, true, 1, 2, 616},  {7, false, 2, 1, 616},  {8, true, 2, 2, 26488}};
    for (const Case& c : cases) {
        std::set<uint64_t> values;
        std::set<std::vector<int>> placements;
        for (const Situation& s : situations(c.white, c.movers, c.waiters)) {
            uint64_t v = enPassantValue(c.which, s);
            ASSERT_LT(v, c.range) << c.which;
            // The same set of squares reached by another capture choice is
            // one placement: key by the sorted pawns of each side.
            std::vector<int> m = s.movers, w = s.waiters;
            std::sort(m.begin(), m.end());
            std::sort(w.begin(), w.end());
            std::vector<int> key = {s.e};
            key.insert(key.end(), m.begin(), m.end());
            key.push_back(-1);
            key.insert(key.end(), w.begin(), w.end());
            if (placements.insert(key).second) {
                EXPECT_TRUE(values.insert(v).second) << "function " << c.which << " value " << v;
            }
        }
        EXPECT_FALSE(values.empty());
    }
}

} // namespace
