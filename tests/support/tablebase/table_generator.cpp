/*
 * Solves small endings against a lone black king by working backwards from the mates, and stores
 * the results in the engine's table layout. Symmetry reduces each placement to a state number; the
 * solver then steps through unmoves, marking wins for white and losses for black in turn. The pawn
 * ending needs the solved queen and rook endings first, as their losses seed its promotions.
 * getSolver does all this on first use and keeps the result for tables and lookups alike. Trouble
 * with the engine's index functions is left as text in the table's fault field.
 */
#include "table_generator.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "tablebase/descriptors.h"
#include "tbindex/indexframe.h"

namespace {

// Solved values are 0 or more: the white moves until mate, 0 being a black king already mated.
// Both markers are negative, so a sign test separates them from results.
constexpr int16_t UNRESOLVED = -1; // a draw once the solution is complete
constexpr int16_t ILLEGAL = -3;
constexpr int WHITE_SIDE = 0, BLACK_SIDE = 1;

int fileOfSquare(int s) { return s & 7; }
int rankOfSquare(int s) { return s >> 3; }
int kingDistance(int a, int b)
{
    int df = abs(fileOfSquare(a) - fileOfSquare(b)), dr = abs(rankOfSquare(a) - rankOfSquare(b));
    return df > dr ? df : dr;
}
bool onBoard(int file, int rank) { return file >= 0 && file < 8 && rank >= 0 && rank < 8; }

// The four straight steps come first and the four diagonal ones after them; the slider unmoves
// tell the two kinds apart by index.
const int kingSteps[8][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
const int knightSteps[8][2] = {{1, 2},  {2, 1},  {-1, 2},  {-2, 1},
                               {1, -2}, {2, -1}, {-1, -2}, {-2, -1}};

// Does a white man of the type on from attack target, the occupied squares
// given as a bit set?
bool attacks(char type, int from, int target, uint64_t occupied)
{
    const int df = fileOfSquare(target) - fileOfSquare(from),
              dr = rankOfSquare(target) - rankOfSquare(from);
    if (from == target)
        return false;
    switch (type) {
    case 'K':
        return kingDistance(from, target) == 1;
    case 'N':
        return (abs(df) == 1 && abs(dr) == 2) || (abs(df) == 2 && abs(dr) == 1);
    case 'P':
        return dr == 1 && abs(df) == 1;
    default:
        break;
    }
    const bool straight = df == 0 || dr == 0, diagonal = abs(df) == abs(dr);
    if (!((straight && type != 'B') || (diagonal && type != 'R')))
        return false;
    const int sf = (df > 0) - (df < 0), sr = (dr > 0) - (dr < 0);
    for (int f = fileOfSquare(from) + sf, r = rankOfSquare(from) + sr; r * 8 + f != target;
         f += sf, r += sr)
        if (occupied >> (r * 8 + f) & 1)
            return false;
    return true;
}

struct Placement {
    int whiteKing, blackKing;
    int men[2];
};

// One ending with its solution. value[side][state], with side the one to move, holds a move count
// or one of the negative markers.
struct Solver {
    GeneratedEnding ending;
    int menCount;
    char types[2];
    bool pawns;
    uint32_t stateCount;
    std::vector<int16_t> value[2];
    GeneratedTable table;
};

std::unique_ptr<Solver> solvers[GENERATED_ENDINGS];

uint64_t occupancyOf(const Solver& s, const Placement& p)
{
    uint64_t o = 1ull << p.whiteKing | 1ull << p.blackKing;
    for (int i = 0; i < s.menCount; i++)
        o |= 1ull << p.men[i];
    return o;
}

// occupied is passed in rather than derived, so that a caller can lift the black king off the
// board first. skipMan leaves out a man about to be captured, whose attacks no longer count.
bool isAttackedByWhite(const Solver& s, const Placement& p, int target, uint64_t occupied,
                       int skipMan = -1)
{
    if (kingDistance(p.whiteKing, target) == 1)
        return true;
    for (int i = 0; i < s.menCount; i++)
        if (i != skipMan && attacks(s.types[i], p.men[i], target, occupied))
            return true;
    return false;
}

// seen ends up as the full occupancy for the check test. White cannot be in check here: the lone
// king could give it only from an adjacent square, which is rejected for both sides.
bool isLegal(const Solver& s, const Placement& p, int side)
{
    uint64_t seen = 1ull << p.whiteKing;
    if (seen & (1ull << p.blackKing))
        return false;
    seen |= 1ull << p.blackKing;
    for (int i = 0; i < s.menCount; i++) {
        if (seen & (1ull << p.men[i]))
            return false;
        seen |= 1ull << p.men[i];
        if (s.types[i] == 'P' && (p.men[i] < 8 || p.men[i] >= 56))
            return false;
    }
    if (kingDistance(p.whiteKing, p.blackKing) <= 1)
        return false;
    // White to move: black may not stand in check.
    return side == BLACK_SIDE || !isAttackedByWhite(s, p, p.blackKing, seen);
}

// Swaps file and rank, a reflection in the a1-h8 diagonal: b1 = 1 becomes a2 = 8.
int transpose(int sq) { return (sq & 7) << 3 | sq >> 3; }

const int triangleSquares[10] = {0, 1, 2, 3, 9, 10, 11, 18, 19, 27};

// The state of a placement: the white king brought into a1-d1-d4 (no pawns)
// or onto files a-d (pawns) by the board's symmetries.
uint32_t stateOf(const Solver& s, Placement p)
{
    // White king h8, black king f7 and queen a1 (63, 53, 0) become 56, 50, 7 after the file flip
    // and 0, 10, 63 after the rank flip. The white king is on the diagonal, and black's 10 is
    // below its reflection 17, so nothing is reflected. The state is (0 * 64 + 10) * 64 + 63 =
    // 703.
    int squares[4] = {p.whiteKing, p.blackKing, p.men[0], p.men[1]};
    const int count = 2 + s.menCount;
    if (fileOfSquare(squares[0]) >= 4)
        for (int i = 0; i < count; i++)
            squares[i] ^= 7;
    int slot;
    if (s.pawns) {
        slot = rankOfSquare(squares[0]) * 4 + fileOfSquare(squares[0]);
    } else {
        if (rankOfSquare(squares[0]) >= 4)
            for (int i = 0; i < count; i++)
                squares[i] ^= 56;
        // With the king on the a1-h8 diagonal a position and its reflection
        // in that diagonal are one state: the smaller encoding stands for both.
        bool reflect = rankOfSquare(squares[0]) > fileOfSquare(squares[0]);
        if (rankOfSquare(squares[0]) == fileOfSquare(squares[0])) {
            // The first piece off the diagonal decides. When all stand on it, reflection changes
            // nothing and either choice gives the same state.
            for (int i = 1; i < count && !reflect; i++) {
                if (transpose(squares[i]) != squares[i]) {
                    reflect = transpose(squares[i]) < squares[i];
                    break;
                }
            }
        }
        if (reflect)
            for (int i = 0; i < count; i++)
                squares[i] = transpose(squares[i]);
        slot = 0;
        while (triangleSquares[slot] != squares[0])
            slot++;
    }
    uint32_t state = (uint32_t)slot;
    for (int i = 1; i < count; i++)
        state = state * 64 + (uint32_t)squares[i];
    return state;
}

// Undoes stateOf digit by digit, last man first. A number that stateOf would never produce still
// decodes to a placement, which is why solve encodes it again to find out.
Placement placementOf(const Solver& s, uint32_t state)
{
    Placement p{0, 0, {0, 0}};
    for (int i = s.menCount - 1; i >= 0; i--) {
        p.men[i] = (int)(state % 64);
        state /= 64;
    }
    p.blackKing = (int)(state % 64);
    state /= 64;
    p.whiteKing = s.pawns ? (int)(state / 4) * 8 + (int)(state % 4) : triangleSquares[state];
    return p;
}

// Calls visit for every white-to-move placement black's king could have come
// from (black's last move, never a capture).
template <class Visit>
void forEachBlackUnmove(const Solver& s, const Placement& p, Visit visit)
{
    // Captures need no unmove, since taking a man draws and such a position is never lost. The
    // caller must check the placements for legality.
    const uint64_t occupied = occupancyOf(s, p);
    for (const auto& step : kingSteps) {
        int f = fileOfSquare(p.blackKing) + step[0], r = rankOfSquare(p.blackKing) + step[1];
        if (!onBoard(f, r) || (occupied >> (r * 8 + f) & 1))
            continue;
        Placement q = p;
        q.blackKing = r * 8 + f;
        visit(q);
    }
}

// Calls visit for every placement (white to move) white's last move came
// from; promotions are seeded separately.
template <class Visit>
void forEachWhiteUnmove(const Solver& s, const Placement& p, Visit visit)
{
    const uint64_t occupied = occupancyOf(s, p);
    auto empty = [&](int f, int r) { return onBoard(f, r) && !(occupied >> (r * 8 + f) & 1); };
    for (int i = -1; i < s.menCount; i++) {
        const int from = i < 0 ? p.whiteKing : p.men[i];
        const char type = i < 0 ? 'K' : s.types[i];
        auto place = [&](int square) {
            Placement q = p;
            (i < 0 ? q.whiteKing : q.men[i]) = square;
            visit(q);
        };
        const int f0 = fileOfSquare(from), r0 = rankOfSquare(from);
        if (type == 'K' || type == 'N') {
            for (const auto& step : type == 'K' ? kingSteps : knightSteps)
                if (empty(f0 + step[0], r0 + step[1]))
                    place((r0 + step[1]) * 8 + f0 + step[0]);
        } else if (type == 'P') {
            if (r0 >= 2 && empty(f0, r0 - 1))
                place(from - 8);
            // A pawn on e4 (28) may also come from e2 (12) when both e3 (20) and e2 are empty.
            if (r0 == 3 && empty(f0, r0 - 1) && empty(f0, r0 - 2))
                place(from - 16);
        } else {
            for (int d = 0; d < 8; d++) {
                const bool diagonal = d >= 4;
                if ((diagonal && type == 'R') || (!diagonal && type == 'B'))
                    continue;
                for (int f = f0 + kingSteps[d][0], r = r0 + kingSteps[d][1]; empty(f, r);
                     f += kingSteps[d][0], r += kingSteps[d][1])
                    place(r * 8 + f);
            }
        }
    }
}

// Black to move: 1 when some king move escapes (a capture, or a square whose
// white-to-move position is not won), 0 when every move loses, -1 without a
// legal move.
int findBlackEscape(const Solver& s, const Placement& p)
{
    const uint64_t occupied = occupancyOf(s, p);
    bool moved = false;
    for (const auto& step : kingSteps) {
        const int f = fileOfSquare(p.blackKing) + step[0], r = rankOfSquare(p.blackKing) + step[1];
        if (!onBoard(f, r))
            continue;
        const int to = r * 8 + f;
        if (to == p.whiteKing)
            continue;
        int captured = -1;
        for (int i = 0; i < s.menCount; i++)
            if (p.men[i] == to)
                captured = i;
        // Left on its old square, the king would shield the squares behind it: on d1, facing a
        // rook on a1, it would seem free to step to e1.
        const uint64_t after = occupied & ~(1ull << p.blackKing);
        if (isAttackedByWhite(s, p, to, after, captured))
            continue;
        if (captured >= 0)
            return 1; // the lone king that takes a man draws
        moved = true;
        Placement q = p;
        q.blackKing = to;
        // A win for white is at least 1, so an unresolved position counts as an escape. If it
        // turns into a win later, the black position is tested again through that win's unmoves.
        if (s.value[WHITE_SIDE][stateOf(s, q)] < 1)
            return 1;
    }
    return moved ? 0 : -1;
}

void solve(Solver& s, const Solver* queenSolver, const Solver* rookSolver)
{
    // 1. Every state legal or not; checkmates are lost now.
    std::vector<uint32_t> lost;
    for (int side = 0; side < 2; side++)
        s.value[side].assign(s.stateCount, UNRESOLVED);
    for (uint32_t state = 0; state < s.stateCount; state++) {
        Placement p = placementOf(s, state);
        // The encoding of a position whose reflection stands for it is unused.
        const bool unused = stateOf(s, p) != state;
        for (int side = 0; side < 2; side++)
            if (unused || !isLegal(s, p, side))
                s.value[side][state] = ILLEGAL;
    }
    for (uint32_t state = 0; state < s.stateCount; state++) {
        if (s.value[BLACK_SIDE][state] == ILLEGAL)
            continue;
        Placement p = placementOf(s, state);
        // No white value is set yet, so a legal king move always reports an escape, and -1 means
        // no move at all. Without check that is stalemate, which stays unresolved and ends as a
        // draw.
        if (findBlackEscape(s, p) == -1 &&
            isAttackedByWhite(s, p, p.blackKing, occupancyOf(s, p))) {
            s.value[BLACK_SIDE][state] = 0;
            lost.push_back(state);
        }
    }
    // 2. Promotions: a pawn move into the solved queen and rook endings wins
    //    one move more than that ending's loss.
    std::vector<std::vector<uint32_t>> seeds(256);
    if (s.pawns) {
        for (uint32_t state = 0; state < s.stateCount; state++) {
            if (s.value[WHITE_SIDE][state] == ILLEGAL)
                continue;
            Placement p = placementOf(s, state);
            const int to = p.men[0] + 8;
            if (p.men[0] < 48 || to == p.whiteKing || to == p.blackKing)
                continue;
            // Draws and illegal placements are negative and give no seed. Bishop and knight are
            // left out, since neither can mate alone.
            for (const Solver* promoted : {queenSolver, rookSolver}) {
                Placement q{p.whiteKing, p.blackKing, {to, 0}};
                int v = promoted->value[BLACK_SIDE][stateOf(*promoted, q)];
                if (v >= 0)
                    seeds[v + 1].push_back(state);
            }
        }
    }
    // 3. Level by level: white wins in k + 1 by moving into a loss in k;
    //    black loses in k + 1 when every move reaches such a win.
    for (int k = 0; k < 255; k++) {
        std::vector<uint32_t> won;
        // Levels rise, so the first value a state gets is its smallest and later routes to it are
        // ignored. The test also keeps a state from entering won twice.
        auto markWon = [&](uint32_t w) {
            if (s.value[WHITE_SIDE][w] == UNRESOLVED) {
                s.value[WHITE_SIDE][w] = (int16_t)(k + 1);
                won.push_back(w);
            }
        };
        for (uint32_t b : lost)
            forEachWhiteUnmove(s, placementOf(s, b), [&](const Placement& q) {
                if (isLegal(s, q, WHITE_SIDE))
                    markWon(stateOf(s, q));
            });
        for (uint32_t w : seeds[k + 1])
            markWon(w);
        std::vector<uint32_t> next;
        // A black position turns lost at the level where its last remaining escape becomes a win,
        // so testing the unmoves of the new wins is enough.
        for (uint32_t w : won)
            forEachBlackUnmove(s, placementOf(s, w), [&](const Placement& q) {
                if (!isLegal(s, q, BLACK_SIDE))
                    return;
                uint32_t b = stateOf(s, q);
                if (s.value[BLACK_SIDE][b] == UNRESOLVED &&
                    findBlackEscape(s, placementOf(s, b)) == 0) {
                    s.value[BLACK_SIDE][b] = (int16_t)(k + 1);
                    next.push_back(b);
                }
            });
        lost.swap(next);
        // Both lists can run empty while later promotion seeds still wait, so the loop may end
        // only when no level ahead has any.
        bool pending = false;
        for (int j = k + 2; j < 256 && !pending; j++)
            pending = !seeds[j].empty();
        if (lost.empty() && won.empty() && !pending)
            break;
    }
}

// White wins count down from 127: mate in 1 is 126. Black losses count up from -126: mated is
// -126, lost in 1 is -125. At 126 the difference would reach 0, which means a draw, so losses from
// there on become -127.
uint8_t encodeValue(int side, int v)
{
    if (v < 0)
        return 0; // a draw
    if (side == WHITE_SIDE)
        return (uint8_t)(127 - v);
    return (uint8_t)(int8_t)(v <= 125 ? v - 126 : -127);
}

// The table's files through the engine's index functions: every legal
// placement (every symmetric copy reaches the same index) writes its value.
void writeFiles(Solver& s)
{
    const TablebaseDescriptor& d = tablebaseDescriptors[s.table.tableId];
    auto slotOfType = [](char type) {
        return type == 'P' ? 0 : type == 'N' ? 3 : type == 'B' ? 6 : type == 'R' ? 9 : 12;
    };
    for (int side = 0; side < 2; side++) {
        TablebaseIndexFunction index = d.indexFunctions[side];
        if (index == nullptr) {
            s.table.fault = std::string("no index function for ") + s.table.name;
            return;
        }
        std::vector<uint8_t>& bytes = s.table.bytes[side];
        std::vector<bool> written(d.entryCounts[side], false);
        // 127 is no encoded value, as white wins reach at most 126, so it marks entries that no
        // legal placement reaches.
        bytes.assign(d.entryCounts[side], 127);
        for (uint32_t state = 0; state < s.stateCount; state++) {
            const int v = s.value[side][state];
            if (v == ILLEGAL)
                continue;
            const Placement canonical = placementOf(s, state);
            const uint8_t stored = encodeValue(side, v);
            // Every image under the board's symmetries: the format keeps some
            // of them apart (both kings on the long diagonal, for example).
            for (int symmetry = 0; symmetry < (s.pawns ? 2 : 8); symmetry++) {
                // Bit 1 mirrors the files, bit 2 the ranks, and bit 4 swaps the two; together they
                // give the 8 board symmetries. With a pawn the loop stops after the file mirror,
                // since the others would change the pawn's direction.
                auto transform = [symmetry](int square) {
                    if (symmetry & 1)
                        square ^= 7;
                    if (symmetry & 2)
                        square ^= 56;
                    return (symmetry & 4) ? transpose(square) : square;
                };
                Placement p = canonical;
                p.whiteKing = transform(p.whiteKing);
                p.blackKing = transform(p.blackKing);
                for (int i = 0; i < s.menCount; i++)
                    p.men[i] = transform(p.men[i]);
                int32_t white[16] = {}, black[16] = {};
                white[15] = p.whiteKing;
                black[15] = p.blackKing;
                for (int i = 0; i < s.menCount; i++)
                    white[slotOfType(s.types[i])] = p.men[i];
                const uint64_t at = index(white, black, 127, 0);
                char text[160];
                if (at >= bytes.size()) {
                    snprintf(text, sizeof text, "%s side %d: index %llu beyond %zu", s.table.name,
                             side, (unsigned long long)at, bytes.size());
                    s.table.fault = text;
                    return;
                }
                // Placements that share an index must agree in value, or one result would
                // overwrite another.
                if (written[at] && bytes[at] != stored) {
                    snprintf(text, sizeof text, "%s side %d: index %llu holds two values",
                             s.table.name, side, (unsigned long long)at);
                    s.table.fault = text;
                    return;
                }
                written[at] = true;
                bytes[at] = stored;
            }
        }
    }
}

Solver& getSolver(GeneratedEnding ending)
{
    if (solvers[ending])
        return *solvers[ending];
    // Rows are picked by the ending's number, so their order must follow GeneratedEnding.
    static const struct {
        const char* name;
        int men;
        char types[2];
    } endings[GENERATED_ENDINGS] = {
        {"kqk", 1, {'Q', 0}}, {"krk", 1, {'R', 0}}, {"kbnk", 2, {'B', 'N'}}, {"kpk", 1, {'P', 0}}};
    buildEnumerationTables();
    buildMaterialTree();
    auto s = std::make_unique<Solver>();
    s->ending = ending;
    s->menCount = endings[ending].men;
    s->types[0] = endings[ending].types[0];
    s->types[1] = endings[ending].types[1];
    s->pawns = ending == endingKpk;
    // The white king has 32 squares on files a-d with a pawn, 10 in the triangle without; black's
    // king and each man add a factor of 64. kqk has 10 * 64 * 64 = 40960 states, kbnk 2621440.
    s->stateCount = (s->pawns ? 32 : 10) * 64;
    for (int i = 0; i < s->menCount; i++)
        s->stateCount *= 64;
    s->table.name = endings[ending].name;
    s->table.longestWin = 0;
    s->table.tableId = 0;
    for (int id = 1; id <= TABLEBASE_TABLE_COUNT; id++)
        if (std::string(tablebaseDescriptors[id].tableName) == s->table.name)
            s->table.tableId = id;
    const Solver* queen = s->pawns ? &getSolver(endingKqk) : nullptr;
    const Solver* rook = s->pawns ? &getSolver(endingKrk) : nullptr;
    solve(*s, queen, rook);
    for (int16_t v : s->value[WHITE_SIDE])
        if (v > s->table.longestWin)
            s->table.longestWin = v;
    writeFiles(*s);
    solvers[ending] = std::move(s);
    return *solvers[ending];
}

} // namespace

const GeneratedTable& getGeneratedTable(GeneratedEnding ending) { return getSolver(ending).table; }

void writeGeneratedTable(const std::string& directory, GeneratedEnding ending)
{
    const GeneratedTable& t = getGeneratedTable(ending);
    for (int side = 0; side < 2; side++) {
        std::string path = directory + "/" + t.name + (side == 0 ? ".nbw" : ".nbb");
        FILE* f = fopen(path.c_str(), "wb");
        if (f == nullptr)
            abort();
        fwrite(t.bytes[side].data(), 1, t.bytes[side].size(), f);
        fclose(f);
    }
}

// men lists the squares in the order of the ending's types: bishop before knight for kbnk.
int lookupGeneratedValue(GeneratedEnding ending, int sideToMove, int whiteKing, int blackKing,
                         const int* men)
{
    const Solver& s = getSolver(ending);
    Placement p{whiteKing, blackKing, {men[0], s.menCount > 1 ? men[1] : 0}};
    if (!isLegal(s, p, sideToMove))
        return GENERATED_ILLEGAL;
    const int v = s.value[sideToMove][stateOf(s, p)];
    if (v < 0)
        return 0;
    if (sideToMove == WHITE_SIDE)
        return v;
    // A mate on the board has v = 0, which would read as a draw when negated, so it has its own
    // code.
    return v == 0 ? GENERATED_MATED_NOW : -v;
}

// The size of a score is 30000 less the plies to mate: a win in 3 takes 5 plies and gives 29995, a
// loss in 3 takes 6 and gives -29994. The code for mated now must be tested before the sign.
int generatedValueToScore(int value)
{
    if (value == 0)
        return 0;
    if (value == GENERATED_MATED_NOW)
        return -30000;
    return value > 0 ? 30001 - 2 * value : -30000 + 2 * -value;
}
