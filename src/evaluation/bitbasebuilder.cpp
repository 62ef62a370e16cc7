#include "evaluation/bitbasebuilder.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "evaluation/bitbase.h"

// Every ending of two kings and at most one extra man per side is one
// table. A table is stored for one colour order only, the side with the
// higher man kind playing white (the other order reads it colour-exchanged),
// and for one half of the board: with pawns the half where the white pawn
// (else the black pawn) stands on files a-d, without pawns the half where
// the white king does. No placement equals its own mirror image, so the
// halves count moves exactly.
//
// Tables are solved in an order in which every capture and promotion leads
// to a table already solved: pawnless endings first, then kings and one
// pawn, then a piece against a pawn, then a pawn each. Within a table with
// pawns the pawn squares are fixed for a slice; a pawn move leads to a slice
// solved before. Within a slice the kings and pieces move back and forth, so
// it is solved by a counting retrograde analysis: a position is won when one
// move reaches a position lost for the opponent, lost when every move
// reaches a position the opponent wins, and drawn when neither ever holds.

namespace {

typedef uint64_t SquareSet;

struct Geometry {
    SquareSet kingSteps[64];
    SquareSet knightSteps[64];
    SquareSet pawnHits[2][64]; // squares a pawn of the colour attacks
    SquareSet between[64][64]; // squares strictly between two aligned squares
    uint8_t aligned[64][64];   // 1 on a rank or file, 2 on a diagonal, 0 otherwise
    // Rays: the squares in each of eight directions, nearest first.
    int8_t ray[64][8][8];
    int8_t rayLength[64][8];
};

Geometry geometry;
std::once_flag geometryBuilt;

const int directionFile[8] = {1, -1, 0, 0, 1, 1, -1, -1};
const int directionRank[8] = {0, 0, 1, -1, 1, -1, 1, -1}; // 0-3 straight, 4-7 diagonal

SquareSet bit(int square) { return (SquareSet)1 << square; }
int fileAt(int square) { return square & 7; }
int rankAt(int square) { return square >> 3; }

void buildGeometry()
{
    Geometry& g = geometry;
    for (int s = 0; s < 64; s++) {
        g.kingSteps[s] = g.knightSteps[s] = g.pawnHits[0][s] = g.pawnHits[1][s] = 0;
        for (int df = -2; df <= 2; df++)
            for (int dr = -2; dr <= 2; dr++) {
                int f = fileAt(s) + df, r = rankAt(s) + dr;
                if (f < 0 || f > 7 || r < 0 || r > 7 || (!df && !dr))
                    continue;
                int t = r * 8 + f;
                int ad = std::abs(df), ar = std::abs(dr);
                if (ad <= 1 && ar <= 1)
                    g.kingSteps[s] |= bit(t);
                if (ad * ar == 2)
                    g.knightSteps[s] |= bit(t);
                if (ad == 1 && dr == 1)
                    g.pawnHits[0][s] |= bit(t);
                if (ad == 1 && dr == -1)
                    g.pawnHits[1][s] |= bit(t);
            }
        for (int t = 0; t < 64; t++) {
            g.between[s][t] = 0;
            g.aligned[s][t] = 0;
        }
        for (int d = 0; d < 8; d++) {
            int n = 0;
            SquareSet passed = 0;
            for (int f = fileAt(s) + directionFile[d], r = rankAt(s) + directionRank[d];
                 f >= 0 && f < 8 && r >= 0 && r < 8; f += directionFile[d], r += directionRank[d]) {
                int t = r * 8 + f;
                g.ray[s][d][n++] = (int8_t)t;
                g.aligned[s][t] = d < 4 ? 1 : 2;
                g.between[s][t] = passed;
                passed |= bit(t);
            }
            g.rayLength[s][d] = (int8_t)n;
        }
    }
}

// A placement during the analysis; squares -1 for an absent man.
struct Men {
    int side;
    int king[2];
    int square[2];
    int kind[2];
    int enPassant; // square passed by the pawn that just made a double step, or -1
};

SquareSet getOccupancy(const Men& m)
{
    SquareSet occupied = bit(m.king[0]) | bit(m.king[1]);
    for (int c = 0; c < 2; c++)
        if (m.square[c] >= 0)
            occupied |= bit(m.square[c]);
    return occupied;
}

bool doesManHit(int kind, int colour, int from, int target, SquareSet occupied)
{
    const Geometry& g = geometry;
    switch (kind) {
    case ENDING_PAWN:
        return (g.pawnHits[colour][from] & bit(target)) != 0;
    case ENDING_KNIGHT:
        return (g.knightSteps[from] & bit(target)) != 0;
    case ENDING_BISHOP:
        return g.aligned[from][target] == 2 && !(g.between[from][target] & occupied);
    case ENDING_ROOK:
        return g.aligned[from][target] == 1 && !(g.between[from][target] & occupied);
    case ENDING_QUEEN:
        return g.aligned[from][target] != 0 && !(g.between[from][target] & occupied);
    default:
        return false;
    }
}

bool isAttackedBy(const Men& m, int target, int colour, SquareSet occupied)
{
    if (geometry.kingSteps[m.king[colour]] & bit(target))
        return true;
    return m.square[colour] >= 0 &&
           doesManHit(m.kind[colour], colour, m.square[colour], target, occupied);
}

bool isInCheck(const Men& m)
{
    return isAttackedBy(m, m.king[m.side], 1 - m.side, getOccupancy(m));
}

// Squares apart, kings not touching, pawns off the edge ranks, and the side
// that just moved not in check.
bool isLegalPlacement(const Men& m)
{
    SquareSet occupied = bit(m.king[0]) | bit(m.king[1]);
    if (occupied == bit(m.king[0]) || (geometry.kingSteps[m.king[0]] & bit(m.king[1])))
        return false;
    for (int c = 0; c < 2; c++) {
        if (m.square[c] < 0)
            continue;
        if (occupied & bit(m.square[c]))
            return false;
        occupied |= bit(m.square[c]);
        if (m.kind[c] == ENDING_PAWN && (rankAt(m.square[c]) == 0 || rankAt(m.square[c]) == 7))
            return false;
    }
    int mover = 1 - m.side;
    return !isAttackedBy(m, m.king[mover], m.side, occupied);
}

// The colour order and board half a placement is stored in.
void canonicalise(Men* m)
{
    if (m->kind[0] < m->kind[1]) {
        Men c = *m;
        m->side = 1 - c.side;
        for (int colour = 0; colour < 2; colour++) {
            m->king[colour] = c.king[1 - colour] ^ 56;
            m->kind[colour] = c.kind[1 - colour];
            m->square[colour] = c.square[1 - colour] < 0 ? -1 : c.square[1 - colour] ^ 56;
        }
        m->enPassant = c.enPassant < 0 ? -1 : c.enPassant ^ 56;
    }
    int lead = m->kind[0] == ENDING_PAWN   ? m->square[0]
               : m->kind[1] == ENDING_PAWN ? m->square[1]
                                           : m->king[0];
    if (fileAt(lead) >= 4) {
        m->king[0] ^= 7;
        m->king[1] ^= 7;
        for (int colour = 0; colour < 2; colour++)
            if (m->square[colour] >= 0)
                m->square[colour] ^= 7;
        if (m->enPassant >= 0)
            m->enPassant ^= 7;
    }
}

// A square on files a-d as 0..31.
int getHalfIndex(int square) { return rankAt(square) * 4 + fileAt(square); }

struct Table {
    int whiteKind, blackKind;
    bool hasPawn;
    int kingSize, whiteSize, blackSize; // dimensions: 32 for a half-board square, 64, or 1
    std::vector<uint8_t> values;

    uint32_t indexOf(const Men& m) const
    {
        uint32_t index = (uint32_t)m.side;
        index = index * kingSize + (kingSize == 32 ? getHalfIndex(m.king[0]) : m.king[0]);
        index = index * 64 + m.king[1];
        if (whiteSize > 1)
            index = index * whiteSize + (whiteSize == 32 ? getHalfIndex(m.square[0]) : m.square[0]);
        if (blackSize > 1)
            index = index * blackSize + (blackSize == 32 ? getHalfIndex(m.square[1]) : m.square[1]);
        return index;
    }
};

struct Solution {
    Table tables[6][6]; // [white kind][black kind], white kind >= black kind
};

void setUpTable(Table* t, int whiteKind, int blackKind)
{
    t->whiteKind = whiteKind;
    t->blackKind = blackKind;
    t->hasPawn = whiteKind == ENDING_PAWN || blackKind == ENDING_PAWN;
    // The half-board coordinate: the white pawn, else the black pawn, else
    // the white king.
    t->kingSize = t->hasPawn ? 64 : 32;
    t->whiteSize = whiteKind == ENDING_NONE ? 1 : whiteKind == ENDING_PAWN ? 32 : 64;
    t->blackSize = blackKind == ENDING_NONE                               ? 1
                   : blackKind == ENDING_PAWN && whiteKind != ENDING_PAWN ? 32
                                                                          : 64;
    t->values.assign((size_t)2 * t->kingSize * 64 * t->whiteSize * t->blackSize, ENDING_DRAW);
}

// The stored result of a legal placement without en-passant right.
int lookUp(const Solution* s, Men m)
{
    canonicalise(&m);
    const Table& t = s->tables[m.kind[0]][m.kind[1]];
    if (t.values.empty())
        return ENDING_DRAW; // kings alone
    return t.values[t.indexOf(m)];
}

// The position after the move, with the side to move passed on and no
// en-passant right.
Men getChild(const Men& m)
{
    Men child = m;
    child.side = 1 - m.side;
    child.enPassant = -1;
    return child;
}

void removeMan(Men* m, int colour)
{
    m->square[colour] = -1;
    m->kind[colour] = ENDING_NONE;
}

// Calls visit(to) for every square a knight, bishop, rook or queen on from
// reaches: each knight step, or each square of its lines up to and including
// the first occupied one.
template <typename Visit>
void forEachPieceTarget(int kind, int from, SquareSet occupied, Visit&& visit)
{
    const Geometry& g = geometry;
    if (kind == ENDING_KNIGHT) {
        SquareSet targets = g.knightSteps[from];
        while (targets) {
            visit(__builtin_ctzll(targets));
            targets &= targets - 1;
        }
        return;
    }
    int firstDirection = kind == ENDING_BISHOP ? 4 : 0;
    int lastDirection = kind == ENDING_ROOK ? 3 : 7;
    for (int d = firstDirection; d <= lastDirection; d++)
        for (int i = 0; i < g.rayLength[from][d]; i++) {
            int to = g.ray[from][d][i];
            visit(to);
            if (occupied & bit(to))
                break;
        }
}

// Calls visit(child, inside) for every legal move of the side to move;
// inside is true for a move of a king or piece that takes nothing, which
// stays in the same slice.
template <int Side, typename Visit>
void forEachMove(const Men& m, Visit&& visit)
{
    constexpr int Other = 1 - Side;
    const Geometry& g = geometry;
    SquareSet occupied = getOccupancy(m);
    auto offer = [&](const Men& child, bool inside) {
        if (!isAttackedBy(child, child.king[Side], Other, getOccupancy(child)))
            visit(child, inside);
    };
    // 1. King steps, taking the other side's man where it stands.
    SquareSet steps = g.kingSteps[m.king[Side]] & ~bit(m.king[Other]);
    if (m.square[Side] >= 0)
        steps &= ~bit(m.square[Side]);
    while (steps) {
        int to = __builtin_ctzll(steps);
        steps &= steps - 1;
        Men child = getChild(m);
        child.king[Side] = to;
        bool takes = to == m.square[Other];
        if (takes)
            removeMan(&child, Other);
        offer(child, !takes);
    }
    int from = m.square[Side];
    if (from < 0)
        return;
    int kind = m.kind[Side];
    if (kind == ENDING_PAWN) {
        // 2. Pawn pushes, double steps, captures, promotions, en passant.
        const int forward = Side == 0 ? 8 : -8;
        const int lastRank = Side == 0 ? 7 : 0;
        auto promoteOrMove = [&](Men child, int to) {
            child.square[Side] = to;
            if (rankAt(to) == lastRank) {
                for (int newKind = ENDING_KNIGHT; newKind <= ENDING_QUEEN; newKind++) {
                    child.kind[Side] = newKind;
                    offer(child, false);
                }
            } else {
                offer(child, false);
            }
        };
        int push = from + forward;
        if (!(occupied & bit(push))) {
            promoteOrMove(getChild(m), push);
            int jump = push + forward;
            if (rankAt(from) == (Side == 0 ? 1 : 6) && !(occupied & bit(jump))) {
                Men child = getChild(m);
                child.square[Side] = jump;
                int other = m.square[Other];
                if (m.kind[Other] == ENDING_PAWN && rankAt(other) == rankAt(jump) &&
                    std::abs(fileAt(other) - fileAt(jump)) == 1)
                    child.enPassant = push;
                offer(child, false);
            }
        }
        if (m.square[Other] >= 0 && (g.pawnHits[Side][from] & bit(m.square[Other]))) {
            Men child = getChild(m);
            removeMan(&child, Other);
            child.kind[Side] = ENDING_PAWN;
            promoteOrMove(child, m.square[Other]);
        }
        if (m.enPassant >= 0 && (g.pawnHits[Side][from] & bit(m.enPassant))) {
            Men child = getChild(m);
            removeMan(&child, Other);
            child.square[Side] = m.enPassant;
            offer(child, false);
        }
        return;
    }
    // 3. Piece moves: knight steps or slides until blocked.
    auto moveTo = [&](int to) {
        if (to == m.king[Side] || to == m.king[Other])
            return;
        Men child = getChild(m);
        child.square[Side] = to;
        bool takes = to == m.square[Other];
        if (takes)
            removeMan(&child, Other);
        offer(child, !takes);
    };
    forEachPieceTarget(kind, from, occupied, moveTo);
}

template <typename Visit>
void forEachLegalMove(const Men& m, Visit&& visit)
{
    if (m.side == 0)
        forEachMove<0>(m, visit);
    else
        forEachMove<1>(m, visit);
}

// Calls visit(before) for every placement from which a king or piece move
// that takes nothing leads to m (the side that made it is the one not to
// move in m); the placements are legal.
template <int Mover, typename Visit>
void forEachUnmove(const Men& m, Visit&& visit)
{
    const Geometry& g = geometry;
    SquareSet occupied = getOccupancy(m);
    auto offer = [&](const Men& before) {
        if (isLegalPlacement(before))
            visit(before);
    };
    Men base = m;
    base.side = Mover;
    base.enPassant = -1;
    SquareSet steps = g.kingSteps[m.king[Mover]] & ~occupied;
    while (steps) {
        Men before = base;
        before.king[Mover] = __builtin_ctzll(steps);
        steps &= steps - 1;
        offer(before);
    }
    int from = m.square[Mover];
    int kind = m.kind[Mover];
    if (from < 0 || kind == ENDING_PAWN)
        return;
    // The piece came from an empty square it reaches (a slider's line ends
    // before the first occupied square).
    forEachPieceTarget(kind, from, occupied, [&](int to) {
        if (occupied & bit(to))
            return;
        Men before = base;
        before.square[Mover] = to;
        offer(before);
    });
}

int getResultAfterDoubleStep(const Solution* s, const Men& m);

// The result of a move's child for the side then to move.
int getChildResult(const Solution* s, const Men& child)
{
    return child.enPassant >= 0 ? getResultAfterDoubleStep(s, child) : lookUp(s, child);
}

// A pawn just made a double step past an enemy pawn: the placement as
// stored, plus the capture en passant, one move deep.
int getResultAfterDoubleStep(const Solution* s, const Men& m)
{
    bool anyMove = false, win = false, allLost = true;
    forEachLegalMove(m, [&](const Men& child, bool) {
        anyMove = true;
        int result = getChildResult(s, child);
        win |= result == ENDING_LOSS;
        allLost &= result == ENDING_WIN;
    });
    if (!anyMove)
        return isInCheck(m) ? ENDING_LOSS : ENDING_DRAW;
    return win ? ENDING_WIN : allLost ? ENDING_LOSS : ENDING_DRAW;
}

// Working state of one table's analysis.
struct Work {
    std::vector<uint8_t> movesLeft; // king and piece moves not yet known to lose
    std::vector<uint8_t> escapes;   // 1: a capture or pawn move holds at least a draw
};

// Calls visit(men) for every canonical placement of a slice: the pawns fixed
// as given, kings and pieces everywhere; legality is left to the caller.
template <typename Visit>
void forEachSlicePlacement(const Table& t, int whitePawn, int blackPawn, Visit&& visit)
{
    Men m;
    m.enPassant = -1;
    m.kind[0] = t.whiteKind;
    m.kind[1] = t.blackKind;
    bool whitePiece = t.whiteKind != ENDING_NONE && t.whiteKind != ENDING_PAWN;
    bool blackPiece = t.blackKind != ENDING_NONE && t.blackKind != ENDING_PAWN;
    for (m.side = 0; m.side < 2; m.side++)
        for (m.king[0] = 0; m.king[0] < 64; m.king[0]++) {
            if (!t.hasPawn && fileAt(m.king[0]) >= 4)
                continue;
            for (m.king[1] = 0; m.king[1] < 64; m.king[1]++)
                for (int a = whitePiece ? 0 : -1; a < (whitePiece ? 64 : 0); a++)
                    for (int b = blackPiece ? 0 : -1; b < (blackPiece ? 64 : 0); b++) {
                        m.square[0] = t.whiteKind == ENDING_PAWN ? whitePawn : a;
                        m.square[1] = t.blackKind == ENDING_PAWN ? blackPawn : b;
                        visit(m);
                    }
        }
}

// A placement of a table packed into 32 bits for the analysis queue.
uint32_t packMen(const Men& m)
{
    return (uint32_t)m.side | (uint32_t)m.king[0] << 1 | (uint32_t)m.king[1] << 7 |
           (uint32_t)(m.square[0] + 1) << 13 | (uint32_t)(m.square[1] + 1) << 20;
}

Men unpackMen(const Table& t, uint32_t packed)
{
    Men m;
    m.side = (int)(packed & 1);
    m.king[0] = (int)(packed >> 1) & 63;
    m.king[1] = (int)(packed >> 7) & 63;
    m.square[0] = (int)((packed >> 13) & 127) - 1;
    m.square[1] = (int)((packed >> 20) & 127) - 1;
    m.kind[0] = t.whiteKind;
    m.kind[1] = t.blackKind;
    m.enPassant = -1;
    return m;
}

// Solves one slice of a table by counting retrograde analysis.
void solveSlice(Solution* s, Table* t, Work* w, int whitePawn, int blackPawn)
{
    std::vector<uint32_t> queue;
    // 1. Every legal placement: its captures and pawn moves decide at once
    //    where they win, mates and stalemates end the game, and the king and
    //    piece moves are counted.
    forEachSlicePlacement(*t, whitePawn, blackPawn, [&](const Men& m) {
        if (!isLegalPlacement(m))
            return;
        uint32_t index = t->indexOf(m);
        int inside = 0;
        bool anyMove = false, win = false, escape = false;
        forEachLegalMove(m, [&](const Men& child, bool isInside) {
            anyMove = true;
            if (isInside) {
                inside++;
                return;
            }
            int result = getChildResult(s, child);
            win |= result == ENDING_LOSS;
            escape |= result == ENDING_DRAW;
        });
        w->movesLeft[index] = (uint8_t)inside;
        w->escapes[index] = escape;
        int result = ENDING_DRAW;
        if (!anyMove)
            result = isInCheck(m) ? ENDING_LOSS : ENDING_DRAW;
        else if (win)
            result = ENDING_WIN;
        else if (inside == 0 && !escape)
            result = ENDING_LOSS;
        t->values[index] = (uint8_t)result;
        if (result != ENDING_DRAW)
            queue.push_back(packMen(m));
    });
    // 2. Back through the king and piece moves: before a lost position is a
    //    won one; a position whose last open move reaches a won one is lost.
    for (size_t next = 0; next < queue.size(); next++) {
        const Men done = unpackMen(*t, queue[next]);
        const int result = t->values[t->indexOf(done)];
        auto step = [&](const Men& before) {
            Men stored = before;
            canonicalise(&stored);
            uint32_t index = t->indexOf(stored);
            if (t->values[index] != ENDING_DRAW)
                return;
            if (result == ENDING_LOSS) {
                t->values[index] = ENDING_WIN;
            } else if (--w->movesLeft[index] == 0 && !w->escapes[index]) {
                t->values[index] = ENDING_LOSS;
            } else {
                return;
            }
            queue.push_back(packMen(stored));
        };
        if (done.side == 0)
            forEachUnmove<1>(done, step);
        else
            forEachUnmove<0>(done, step);
    }
}

// Slices of a table with pawns in an order in which every pawn move leads to
// a slice solved before; one slice without pawns.
void solveTable(Solution* s, int whiteKind, int blackKind)
{
    Table* t = &s->tables[whiteKind][blackKind];
    setUpTable(t, whiteKind, blackKind);
    Work w;
    w.movesLeft.assign(t->values.size(), 0);
    w.escapes.assign(t->values.size(), 0);
    bool whitePawn = whiteKind == ENDING_PAWN, blackPawn = blackKind == ENDING_PAWN;
    if (!whitePawn && !blackPawn) {
        solveSlice(s, t, &w, -1, -1);
    } else if (whitePawn && !blackPawn) {
        for (int rank = 6; rank >= 1; rank--)
            for (int file = 0; file < 4; file++)
                solveSlice(s, t, &w, rank * 8 + file, -1);
    } else if (!whitePawn) {
        for (int rank = 1; rank <= 6; rank++)
            for (int file = 0; file < 4; file++)
                solveSlice(s, t, &w, -1, rank * 8 + file);
    } else {
        // Both pawns: by falling total advance, which every pawn move raises.
        for (int advance = 12; advance >= 2; advance--)
            for (int whiteRank = 1; whiteRank <= 6; whiteRank++) {
                int blackRank = 7 - (advance - whiteRank);
                if (blackRank < 1 || blackRank > 6)
                    continue;
                for (int whiteFile = 0; whiteFile < 4; whiteFile++)
                    for (int blackFile = 0; blackFile < 8; blackFile++) {
                        int wp = whiteRank * 8 + whiteFile, bp = blackRank * 8 + blackFile;
                        if (wp != bp)
                            solveSlice(s, t, &w, wp, bp);
                    }
            }
    }
}

// Runs the jobs on up to threads threads.
void runJobs(const std::vector<std::function<void()>>& jobs, int threads)
{
    std::atomic<size_t> next{0};
    auto worker = [&]() {
        for (size_t i = next++; i < jobs.size(); i = next++)
            jobs[i]();
    };
    std::vector<std::thread> pool;
    for (int i = 1; i < threads && (size_t)i < jobs.size(); i++)
        pool.emplace_back(worker);
    worker();
    for (std::thread& thread : pool)
        thread.join();
}

} // namespace

struct EndingSolution {
    Solution solution;
};

EndingSolution* solveKingPawnEndings(int threads)
{
    std::call_once(geometryBuilt, buildGeometry);
    EndingSolution* result = new EndingSolution;
    Solution* s = &result->solution;
    auto solve = [s](int whiteKind, int blackKind) {
        return [=]() { solveTable(s, whiteKind, blackKind); };
    };
    // 1. One piece against a bare king. Each group below reaches by a capture
    // or a promotion only tables of the groups before it, so a group's tables
    // run side by side once those are solved.
    std::vector<std::function<void()>> jobs;
    for (int kind = ENDING_KNIGHT; kind <= ENDING_QUEEN; kind++)
        jobs.push_back(solve(kind, ENDING_NONE));
    runJobs(jobs, threads);
    // 2. A piece each (captures lead to group 1); the queen tables, the longest,
    // first.
    jobs.clear();
    for (int white = ENDING_QUEEN; white >= ENDING_KNIGHT; white--)
        for (int black = white; black >= ENDING_KNIGHT; black--)
            jobs.push_back(solve(white, black));
    runJobs(jobs, threads);
    // 3. A pawn against a bare king (it promotes into group 1), then a piece
    // against a pawn (it promotes into group 2).
    solveTable(s, ENDING_PAWN, ENDING_NONE);
    jobs.clear();
    for (int kind = ENDING_QUEEN; kind >= ENDING_KNIGHT; kind--)
        jobs.push_back(solve(kind, ENDING_PAWN));
    runJobs(jobs, threads);
    // 4. A pawn each, which captures or promotes into group 3.
    solveTable(s, ENDING_PAWN, ENDING_PAWN);
    return result;
}

void releaseEndingSolution(EndingSolution* solution) { delete solution; }

// The file: a tag, then for each table in [white kind][black kind] order its
// entry count (8 bytes, native order: the file never leaves the build tree)
// and its results, four to a byte (two bits each, the first in the low bits).
static const char solutionFileTag[8] = {'K', 'P', 'S', 'O', 'L', 'V', '1', '\n'};

bool saveEndingSolution(const EndingSolution* solution, const char* path)
{
    FILE* out = std::fopen(path, "wb");
    if (out == nullptr)
        return false;
    bool ok = std::fwrite(solutionFileTag, sizeof solutionFileTag, 1, out) == 1;
    for (int w = 0; w < 6 && ok; w++)
        for (int b = 0; b < 6 && ok; b++) {
            const std::vector<uint8_t>& values = solution->solution.tables[w][b].values;
            uint64_t count = values.size();
            std::vector<uint8_t> packed((count + 3) / 4, 0);
            for (uint64_t i = 0; i < count; i++)
                packed[i / 4] |= (uint8_t)(values[i] << (2 * (i % 4)));
            ok = std::fwrite(&count, sizeof count, 1, out) == 1 &&
                 (count == 0 || std::fwrite(packed.data(), packed.size(), 1, out) == 1);
        }
    return std::fclose(out) == 0 && ok;
}

EndingSolution* loadEndingSolution(const char* path)
{
    std::call_once(geometryBuilt, buildGeometry);
    FILE* in = std::fopen(path, "rb");
    if (in == nullptr)
        return nullptr;
    EndingSolution* result = new EndingSolution;
    char tag[sizeof solutionFileTag];
    bool ok = std::fread(tag, sizeof tag, 1, in) == 1 &&
              std::memcmp(tag, solutionFileTag, sizeof tag) == 0;
    for (int w = 0; w < 6 && ok; w++)
        for (int b = 0; b < 6 && ok; b++) {
            Table* t = &result->solution.tables[w][b];
            uint64_t count = 0;
            ok = std::fread(&count, sizeof count, 1, in) == 1;
            if (!ok || count == 0)
                continue;
            // A stored table must have the dimensions its kinds give.
            setUpTable(t, w, b);
            std::vector<uint8_t> packed((count + 3) / 4);
            ok = count == t->values.size() && std::fread(packed.data(), packed.size(), 1, in) == 1;
            for (uint64_t i = 0; ok && i < count; i++) {
                t->values[i] = (uint8_t)((packed[i / 4] >> (2 * (i % 4))) & 3);
                ok = t->values[i] <= ENDING_LOSS;
            }
        }
    ok = ok && std::fgetc(in) == EOF;
    std::fclose(in);
    if (!ok) {
        delete result;
        return nullptr;
    }
    return result;
}

int getEndingResult(const EndingSolution* solution, const EndingPlacement* placement)
{
    Men m;
    m.side = placement->sideToMove;
    m.enPassant = -1;
    for (int c = 0; c < 2; c++) {
        m.king[c] = placement->king[c];
        m.square[c] = placement->manKind[c] == ENDING_NONE ? -1 : placement->manSquare[c];
        m.kind[c] = m.square[c] < 0 ? ENDING_NONE : placement->manKind[c];
    }
    if (!isLegalPlacement(m))
        return ENDING_DRAW;
    return lookUp(&solution->solution, m);
}

void writeKingPawnBitbase(const EndingSolution* solution, uint64_t* table)
{
    // White to move with the white king on files a-d; one word holds the 32
    // king squares of one black king square.
    for (int word = 0; word < KING_PAWN_BITBASE_WORDS; word++)
        table[word] = 0;
    for (int blackSlot = 0; blackSlot <= 48; blackSlot++)
        for (int whiteSlot = 0; whiteSlot <= 48; whiteSlot++) {
            if (blackSlot == whiteSlot && blackSlot != 48)
                continue;
            for (int bk = 0; bk < 64; bk++) {
                uint64_t word = 0;
                for (int wk = 0; wk < 64; wk++) {
                    if (fileAt(wk) >= 4)
                        continue;
                    EndingPlacement p = {0,
                                         {wk, bk},
                                         {whiteSlot + 8, blackSlot + 8},
                                         {whiteSlot == 48 ? ENDING_NONE : ENDING_PAWN,
                                          blackSlot == 48 ? ENDING_NONE : ENDING_PAWN}};
                    uint64_t entry = (uint64_t)getEndingResult(solution, &p);
                    word |= entry << (2 * (rankAt(wk) * 4 + fileAt(wk)));
                }
                table[(64 * bk + 4096 * whiteSlot + 200704 * blackSlot) >> 6] = word;
            }
        }
}
