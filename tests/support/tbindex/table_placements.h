// Placements of a table's men for the index-function tests: legality,
// enumeration, random placements and board symmetries, written from the
// rules of chess with the core attack functions and without any of the
// index code.
#pragma once

#include <cstdint>
#include <cstring>
#include <random>
#include <string>

#include "core/bitboard.h"
#include "tarvendil.h"
#include "tbindex/indexfunction.h"

namespace tbtest {

// The men of a table besides the kings: letter, colour and slot in the
// square arrays of the index-function contract.
struct TableMenList {
    int count = 0;
    char letter[6] = {};
    int colour[6] = {};
    int slot[6] = {};
    bool hasPawns = false;
    bool pawnsOfBoth = false;
};

inline TableMenList menOfTable(const char* name)
{
    TableMenList men;
    int colour = -1;
    int used[2][5] = {};
    bool pawns[2] = {};
    for (const char* c = name; *c; c++) {
        if (*c == 'k') {
            colour++;
            continue;
        }
        int group = std::string("pnbrq").find(*c);
        men.letter[men.count] = *c;
        men.colour[men.count] = colour;
        men.slot[men.count] = group * 3 + used[colour][group]++;
        men.count++;
        if (*c == 'p')
            pawns[colour] = true;
    }
    men.hasPawns = pawns[0] || pawns[1];
    men.pawnsOfBoth = pawns[0] && pawns[1];
    return men;
}

// Squares of the kings (white, black) and the men, and the en-passant square.
struct Placement {
    int kings[2] = {};
    int squares[6] = {};
    int ep = noEnPassantSquare;
};

inline bool kingsAdjacent(int a, int b)
{
    return std::abs(fileOf(a) - fileOf(b)) <= 1 && std::abs(rankOf(a) - rankOf(b)) <= 1;
}

inline Bitboard occupancyOf(const TableMenList& men, const Placement& p)
{
    Bitboard occupied = (1ull << p.kings[0]) | (1ull << p.kings[1]);
    for (int i = 0; i < men.count; i++)
        occupied |= 1ull << p.squares[i];
    return occupied;
}

// Whether the men of colour attack the square (kings aside).
inline bool attacksSquare(const TableMenList& men, const Placement& p, int colour, int target)
{
    Bitboard occupied = occupancyOf(men, p);
    for (int i = 0; i < men.count; i++) {
        if (men.colour[i] != colour)
            continue;
        int s = p.squares[i];
        Bitboard attacks = 0;
        switch (men.letter[i]) {
        case 'n':
            attacks = getKnightAttacks(s);
            break;
        case 'b':
            attacks = getBishopAttacks(s, occupied);
            break;
        case 'r':
            attacks = getRookAttacks(s, occupied);
            break;
        case 'q':
            attacks = getQueenAttacks(s, occupied);
            break;
        default: {
            int forward = colour == WHITE ? 8 : -8;
            if (fileOf(s) > 0 && s + forward - 1 == target)
                return true;
            if (fileOf(s) < 7 && s + forward + 1 == target)
                return true;
        }
        }
        if (attacks & (1ull << target))
            return true;
    }
    return false;
}

// A placement the index functions must accept with this side to move:
// distinct squares, pawns on a2-h7, kings apart, the other side not in
// check, and an en-passant square only when the capture exists after a
// possible double step.
inline bool isLegalPlacement(const TableMenList& men, const Placement& p, int sideToMove)
{
    if (p.kings[0] == p.kings[1] || kingsAdjacent(p.kings[0], p.kings[1]))
        return false;
    Bitboard occupied = (1ull << p.kings[0]) | (1ull << p.kings[1]);
    for (int i = 0; i < men.count; i++) {
        Bitboard bit = 1ull << p.squares[i];
        if (occupied & bit)
            return false;
        occupied |= bit;
        if (men.letter[i] == 'p' && (p.squares[i] < 8 || p.squares[i] > 55))
            return false;
    }
    if (attacksSquare(men, p, sideToMove, p.kings[1 - sideToMove]))
        return false;
    if (p.ep == noEnPassantSquare)
        return true;
    int e = p.ep;
    int forward = sideToMove == WHITE ? 8 : -8;
    if (rankOf(e) != (sideToMove == WHITE ? 5 : 2))
        return false;
    if (occupied & ((1ull << e) | (1ull << (e + forward))))
        return false;
    bool stepped = false, capturer = false;
    for (int i = 0; i < men.count; i++) {
        if (men.letter[i] != 'p')
            continue;
        int s = p.squares[i];
        if (men.colour[i] != sideToMove && s == e - forward)
            stepped = true;
        if (men.colour[i] == sideToMove && rankOf(s) == rankOf(e - forward) &&
            std::abs(fileOf(s) - fileOf(e)) == 1)
            capturer = true;
    }
    return stepped && capturer;
}

// The en-passant squares a placement without one could also have.
template <typename Visit>
void forEachEnPassantSquare(const TableMenList& men, Placement p, int sideToMove, Visit visit)
{
    if (!men.pawnsOfBoth)
        return;
    int forward = sideToMove == WHITE ? 8 : -8;
    for (int i = 0; i < men.count; i++) {
        if (men.letter[i] != 'p' || men.colour[i] == sideToMove)
            continue;
        p.ep = p.squares[i] + forward;
        if (isLegalPlacement(men, p, sideToMove))
            visit(p);
    }
}

inline void fillSlots(const TableMenList& men, const Placement& p, int32_t first[16],
                      int32_t second[16])
{
    for (int i = 0; i < 16; i++)
        first[i] = second[i] = -1;
    first[15] = p.kings[0];
    second[15] = p.kings[1];
    for (int i = 0; i < men.count; i++)
        (men.colour[i] == WHITE ? first : second)[men.slot[i]] = p.squares[i];
}

inline uint64_t indexOf(TablebaseIndexFunction f, const TableMenList& men, const Placement& p,
                        int invert = 0)
{
    int32_t first[16], second[16];
    fillSlots(men, p, first, second);
    return f(first, second, p.ep, invert);
}

// Whether man i follows a like man of its colour (same letter): like men
// are enumerated in ascending squares only.
inline bool followsLikeMan(const TableMenList& men, int i)
{
    return i > 0 && men.letter[i] == men.letter[i - 1] && men.colour[i] == men.colour[i - 1];
}

// Whether the men of colour attack the target, the occupancy given.
inline bool attacksSquareWith(const TableMenList& men, const Placement& p, int colour, int target,
                              Bitboard occupied)
{
    Bitboard targetBit = 1ull << target;
    for (int i = 0; i < men.count; i++) {
        if (men.colour[i] != colour)
            continue;
        int s = p.squares[i];
        switch (men.letter[i]) {
        case 'n':
            if (getKnightAttacks(s) & targetBit)
                return true;
            break;
        case 'b':
            if (getBishopAttacks(s, occupied) & targetBit)
                return true;
            break;
        case 'r':
            if (getRookAttacks(s, occupied) & targetBit)
                return true;
            break;
        case 'q':
            if (getQueenAttacks(s, occupied) & targetBit)
                return true;
            break;
        default: {
            int ahead = colour == WHITE ? s + 8 : s - 8;
            if ((fileOf(s) > 0 && ahead - 1 == target) || (fileOf(s) < 7 && ahead + 1 == target))
                return true;
        }
        }
    }
    return false;
}

// Every legal placement with the side to move whose king squares pass the
// filter (moving king, waiting king), like men in ascending order, each
// also with every possible en-passant square.
template <typename Visit, typename KingFilter>
void forEachLegalPlacement(const TableMenList& men, int sideToMove, Visit visit,
                           KingFilter kingFilter)
{
    Placement p;
    auto placeMan = [&](auto&& self, int i, Bitboard occupied) -> void {
        if (i == men.count) {
            if (attacksSquareWith(men, p, sideToMove, p.kings[1 - sideToMove], occupied))
                return;
            visit(p);
            forEachEnPassantSquare(men, p, sideToMove, visit);
            return;
        }
        bool pawn = men.letter[i] == 'p';
        int low = pawn ? 8 : 0, high = pawn ? 55 : 63;
        if (followsLikeMan(men, i))
            low = std::max(low, p.squares[i - 1] + 1);
        for (int s = low; s <= high; s++) {
            if (occupied & (1ull << s))
                continue;
            p.squares[i] = s;
            self(self, i + 1, occupied | (1ull << s));
        }
    };
    for (int wk = 0; wk < 64; wk++)
        for (int bk = 0; bk < 64; bk++) {
            if (wk == bk || kingsAdjacent(wk, bk))
                continue;
            if (!kingFilter(sideToMove == WHITE ? wk : bk, sideToMove == WHITE ? bk : wk))
                continue;
            p.kings[0] = wk;
            p.kings[1] = bk;
            p.ep = noEnPassantSquare;
            placeMan(placeMan, 0, (1ull << wk) | (1ull << bk));
        }
}

template <typename Visit>
void forEachLegalPlacement(const TableMenList& men, int sideToMove, Visit visit)
{
    forEachLegalPlacement(men, sideToMove, visit, [](int, int) { return true; });
}

// One king pair of every class: without pawns the moving king in the
// a1-d1-d4 triangle and, on its diagonal, the other king on or below it;
// with pawns the moving king on files a-d. Two different placements in it
// are never equivalent but when both kings stand on the a1-h8 diagonal.
inline bool isRepresentativeKingPair(const TableMenList& men, int movingKing, int waitingKing)
{
    if (men.hasPawns)
        return fileOf(movingKing) < 4;
    if (fileOf(movingKing) >= 4 || rankOf(movingKing) > fileOf(movingKing))
        return false;
    return rankOf(movingKing) != fileOf(movingKing) || rankOf(waitingKing) <= fileOf(waitingKing);
}

// A random representative king pair, apart and not both on the a1-h8
// diagonal (where distinct placements may still be equivalent).
inline void randomRepresentativeKingPair(const TableMenList& men, std::mt19937_64& random,
                                         int* movingKing, int* waitingKing)
{
    int moving, waiting;
    do {
        moving = random() % 64;
        waiting = random() % 64;
    } while (moving == waiting || kingsAdjacent(moving, waiting) ||
             !isRepresentativeKingPair(men, moving, waiting) ||
             (fileOf(moving) == rankOf(moving) && fileOf(waiting) == rankOf(waiting)));
    *movingKing = moving;
    *waitingKing = waiting;
}

// A random legal placement; with an en-passant square when one is possible
// and the coin says so.
inline Placement randomLegalPlacement(const TableMenList& men, int sideToMove,
                                      std::mt19937_64& random)
{
    for (;;) {
        Placement p;
        p.kings[0] = random() % 64;
        p.kings[1] = random() % 64;
        for (int i = 0; i < men.count; i++)
            p.squares[i] = men.letter[i] == 'p' ? 8 + random() % 48 : random() % 64;
        if (!isLegalPlacement(men, p, sideToMove))
            continue;
        if (men.pawnsOfBoth && random() % 2) {
            bool found = false;
            forEachEnPassantSquare(men, p, sideToMove, [&](const Placement& withEp) {
                if (!found)
                    p = withEp;
                found = true;
            });
        }
        return p;
    }
}

// Board symmetry g: bit 0 mirrors the files, bit 1 the ranks, bit 2
// reflects in the a1-h8 diagonal (applied last).
inline int transformSquare(int s, int g)
{
    if (s == noEnPassantSquare)
        return s;
    if (g & 1)
        s ^= 7;
    if (g & 2)
        s ^= 56;
    if (g & 4)
        s = fileOf(s) * 8 + rankOf(s);
    return s;
}

inline Placement transformPlacement(const TableMenList& men, const Placement& p, int g)
{
    Placement t = p;
    t.kings[0] = transformSquare(p.kings[0], g);
    t.kings[1] = transformSquare(p.kings[1], g);
    for (int i = 0; i < men.count; i++)
        t.squares[i] = transformSquare(p.squares[i], g);
    t.ep = transformSquare(p.ep, g);
    return t;
}

// A key of the placement's class under the symmetries (all eight without
// pawns, the file mirror with pawns) and the order of like men.
inline uint64_t classKey(const TableMenList& men, const Placement& p)
{
    uint64_t best = ~0ull;
    for (int g = 0; g < 8; g++) {
        if (men.hasPawns && g > 1)
            break;
        Placement t = transformPlacement(men, p, g);
        int squares[6];
        for (int i = 0; i < men.count; i++)
            squares[i] = t.squares[i];
        for (int i = 1; i < men.count; i++)
            for (int j = i; j > 0 && followsLikeMan(men, j) && squares[j] < squares[j - 1]; j--)
                std::swap(squares[j], squares[j - 1]);
        uint64_t key = (uint64_t)t.kings[0] | (uint64_t)t.kings[1] << 6;
        for (int i = 0; i < men.count; i++)
            key |= (uint64_t)squares[i] << (12 + 6 * i);
        key |= (uint64_t)(t.ep & 127) << 48;
        best = std::min(best, key);
    }
    return best;
}

} // namespace tbtest
