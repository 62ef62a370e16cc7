/*
 * Builds the lookup tables for square sets and piece attacks at start-up, then answers attack,
 * pawn-push and square-list queries from them. initialiseBitboards fills them in dependency order:
 * the single-square masks come first because the attack, line and castling builders compose their
 * sets from them, and the magic tables come late because their masks are cut from the empty-board
 * attacks. The distance tables stand apart and are filled by fillSquareTables, which
 * initialiseBitboards does not call. The queries do not test whether the tables are filled; before
 * that they read zeros, so start-up must run first.
 */
#include "core/bitboard.h"

#include <cstdlib>
#include <cstring>

#include "core/position.h"

// Set on entry to initialiseBitboards, before the tables are filled, so a non-zero value means
// that filling has begun, not that it has finished.
uint8_t bitboardsInitialised = 0;

Bitboard squareMask[64];
Bitboard squareClearMask[64];
// Index 0 holds -1 here and in lowestBitOf16, other indexes hold 0 to 15. For 0x0050, with bits 4
// and 6 set, the three tables give highest 6, lowest 4 and count 2.
int8_t highestBitOf16[65536];
int8_t lowestBitOf16[65536];
uint8_t bitCountOf16[65536];
// The first index is the chunk, and its records already hold full square numbers 0 to 63, so a
// reader adds no offset. At 20 bytes a record the table takes about 5 MB.
SquareListRecord squareListOf16[4][65536];

// Both end files are included and the two indexes may be swapped: [2][4] and [4][2] both hold
// files c, d and e.
Bitboard fileRangeMask[8][8];
Bitboard squaresWestOf[64];
Bitboard squaresEastOf[64];
Bitboard squaresBelow[64];
Bitboard squaresAbove[64];

int32_t fileDistance[64][64];
int32_t rankDistance[64][64];
int32_t kingDistance[64][64];
int32_t taxicabDistance[64][64];

Bitboard darkSquares;
Bitboard lightSquares;
Bitboard notFileA;
Bitboard notFileH;
Bitboard borderSquares;
Bitboard seventhRank;

Bitboard pieceAttacks[15][64];
// Neither end square is included, and the set is empty for neighbouring squares and for squares
// that share no rank, file or diagonal. [a1][d4] holds b2 and c3, as does [d4][a1].
Bitboard betweenMask[64][64];
// The order of the indexes matters: the line runs from the second square through the first and on
// to the edge. [d4][a1] holds e5 to h8, while [a1][d4] is empty because the board ends at a1.
Bitboard beyondMask[64][64];
RookMagicRecord rookMagics[64];
BishopMagicRecord bishopMagics[64];
Bitboard castlingTargets[2][16][256];

Bitboard adjacentAhead[2][64];
Bitboard frontFile[2][64];

// Found by tools/magicfinder.cpp: with the fixed shifts every two subsets of
// a square's mask that differ in their attack sets get different entries.
const uint64_t rookMagicNumbers[64] = {
    0x1080004008801020ULL, 0x0840092002c03000ULL, 0x0408080040206400ULL, 0x1200020044042009ULL,
    0x0200042008100200ULL, 0x0480088004002600ULL, 0x20801100d8080882ULL, 0x030004420a218100ULL,
    0x12a0800040008020ULL, 0x8208404000200010ULL, 0x0200500020040130ULL, 0x1108200810224c80ULL,
    0x9030008841000810ULL, 0x0422800214028008ULL, 0x0840300100004081ULL, 0x4220081200c20023ULL,
    0x4080000821104000ULL, 0x0121a10408824002ULL, 0x0001060010205600ULL, 0x0010600204091040ULL,
    0x0100220016000402ULL, 0x0800408004020041ULL, 0x00051004b2100810ULL, 0x00122840008015a1ULL,
    0x2800c80090001002ULL, 0x0a48916020003814ULL, 0x1404388239040004ULL, 0x04a0500200060010ULL,
    0x8000100118000840ULL, 0x001c00240048d002ULL, 0x0042000080420100ULL, 0x0000010028009046ULL,
    0x2140401298080040ULL, 0x08000c20c0400241ULL, 0x008220810010c940ULL, 0x28100012001c1808ULL,
    0x0400880004034016ULL, 0x0940042801440008ULL, 0x0000006116043100ULL, 0x5000048005006002ULL,
    0x1281412110200800ULL, 0x0008830024010042ULL, 0x2000042400801200ULL, 0x8220400402442080ULL,
    0x2200022001401400ULL, 0x0002001580081010ULL, 0x00405102804004e2ULL, 0x0430004c10220001ULL,
    0x0100100800a30210ULL, 0x4000200140025410ULL, 0x1021000884410008ULL, 0x04000800043a2008ULL,
    0x0128000900840050ULL, 0x0000104008020088ULL, 0x4400010002028288ULL, 0x80020080013a0040ULL,
    0x000a20c100108001ULL, 0x2000202900409112ULL, 0x0420000502441209ULL, 0x0002081200204002ULL,
    0x1000100a22001582ULL, 0x8001815001820006ULL, 0x98801290500800a4ULL, 0x6090040021004882ULL};

// These numbers, the shift and the size of the attacks array belong together. A shift of 55 keeps
// the top nine bits of the product, an index of 0 to 511; the rook shift of 52 keeps twelve, 0 to
// 4095. A change to one calls for a new search for the numbers.
const uint64_t bishopMagicNumbers[64] = {
    0x0c11011208004003ULL, 0x0810150e1804c020ULL, 0x008c0014000c0100ULL, 0x10020a0104101110ULL,
    0x004e04a203040020ULL, 0x04048921a0860600ULL, 0x2440101500214c54ULL, 0x000c030410240200ULL,
    0x0080028042009680ULL, 0x008220044042800cULL, 0x8000212204005104ULL, 0x0810222020202080ULL,
    0x0020208228023808ULL, 0x8208122402044000ULL, 0x0004002012101000ULL, 0x000140132500804cULL,
    0x0684142000708012ULL, 0x0024808021001020ULL, 0x000424004102020cULL, 0x0604801028820000ULL,
    0x2022000420040040ULL, 0x0400400080504000ULL, 0x4014480032001000ULL, 0x0020240017010011ULL,
    0x000a202008200041ULL, 0x4018020000202065ULL, 0x0008224800910044ULL, 0x0140040006020908ULL,
    0x80a002002b010880ULL, 0x4004048203008080ULL, 0x0148001ca2004102ULL, 0x000090900034c108ULL,
    0x00008048e40c0020ULL, 0x0000820108200c20ULL, 0x0242010a01090a01ULL, 0x4102220280080080ULL,
    0x0944040400031010ULL, 0x1021020480800808ULL, 0x8402206520408040ULL, 0x00080021c000080aULL,
    0x200011507808a021ULL, 0x0802805006001480ULL, 0x1001002080400480ULL, 0x0002002008000020ULL,
    0x003016020c000032ULL, 0x8008300086810208ULL, 0x0010100160400884ULL, 0x0003141080441a08ULL,
    0x1240128800450250ULL, 0x4640818290008104ULL, 0x8421008e0a548004ULL, 0x0060232042002006ULL,
    0x1020020310048000ULL, 0x0001080208004c00ULL, 0x0010029090104058ULL, 0x0080c20421420021ULL,
    0x5000110048200102ULL, 0x006a004008201106ULL, 0x0090860806080c70ULL, 0x818000100c060200ULL,
    0x50000000008a1204ULL, 0x5000001020880041ULL, 0x8120101148804180ULL, 0x0820040400440021ULL};

// ---------------------------------------------------------------------------
// Table construction
// ---------------------------------------------------------------------------

static bool isOnBoard(int file, int rank) { return file >= 0 && file < 8 && rank >= 0 && rank < 8; }

// Each pair is a file step and a rank step. The order is relied on: entries 0 to 3 are the rook
// lines and 4 to 7 the diagonals, and rayTargets and buildMagicTables select them by index range.
static const int kingSteps[8][2] = {{1, 0}, {-1, 0}, {0, 1},  {0, -1},
                                    {1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
static const int knightJumps[8][2] = {{1, 2},   {2, 1},   {2, -1}, {1, -2},
                                      {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};

static Bitboard stepTargets(int square, const int steps[8][2])
{
    Bitboard targets = 0;
    for (int i = 0; i < 8; i++) {
        // File and rank are stepped and tested apart so that a step cannot wrap round the board.
        // One step east of h1 gives file 8 and is dropped, whereas adding 1 to square 7 would give
        // a2.
        int file = fileOf(square) + steps[i][0], rank = rankOf(square) + steps[i][1];
        if (isOnBoard(file, rank))
            targets |= squareMask[rank * 8 + file];
    }
    return targets;
}

// Rays of directions first..last of kingSteps, each walked up to and
// including its first occupied square, or to the board edge.
static Bitboard rayTargets(int square, int first, int last, Bitboard occupancy)
{
    Bitboard targets = 0;
    for (int d = first; d <= last; d++) {
        int file = fileOf(square) + kingSteps[d][0], rank = rankOf(square) + kingSteps[d][1];
        while (isOnBoard(file, rank)) {
            const Bitboard target = squareMask[rank * 8 + file];
            targets |= target;
            // The test follows the addition, so the blocker itself is in the set whatever its
            // colour. A caller that wants moves has to remove its own pieces.
            if (occupancy & target)
                break;
            file += kingSteps[d][0];
            rank += kingSteps[d][1];
        }
    }
    return targets;
}

static void buildPieceAttacks()
{
    memset(pieceAttacks, 0, sizeof(pieceAttacks));
    for (int square = 0; square < 64; square++) {
        int file = fileOf(square), rank = rankOf(square);
        pieceAttacks[KING][square] = stepTargets(square, kingSteps);
        pieceAttacks[KNIGHT][square] = stepTargets(square, knightJumps);
        pieceAttacks[ROOK][square] = rayTargets(square, 0, 3, 0);
        pieceAttacks[BISHOP][square] = rayTargets(square, 4, 7, 0);
        pieceAttacks[QUEEN][square] = pieceAttacks[ROOK][square] | pieceAttacks[BISHOP][square];
        for (int side = -1; side <= 1; side += 2) {
            // Without this test a pawn on a2, square 8, would be given 8 + 8 - 1 = 15, which is
            // h2.
            if (file + side < 0 || file + side > 7)
                continue;
            // The rank tests keep the index within 0 to 63. White entries exist on the first rank
            // too, so the table can be read backwards from there: the black pawns that attack e1
            // stand on the white pawn targets of e1, d2 and f2.
            if (rank < 7)
                pieceAttacks[WHITE_PAWN][square] |= squareMask[square + 8 + side];
            if (rank > 0)
                pieceAttacks[BLACK_PAWN][square] |= squareMask[square - 8 + side];
        }
    }
}

// Walks from every square in the eight directions: a square t met on the way
// has the squares walked before it between, and those after it beyond.
static void buildLineMasks()
{
    memset(betweenMask, 0, sizeof(betweenMask));
    memset(beyondMask, 0, sizeof(beyondMask));
    for (int a = 0; a < 64; a++) {
        for (int d = 0; d < 8; d++) {
            // Seven entries are enough, since at most seven squares lie ahead of a square in one
            // direction.
            int ray[7], length = 0;
            int file = fileOf(a) + kingSteps[d][0], rank = rankOf(a) + kingSteps[d][1];
            while (isOnBoard(file, rank)) {
                ray[length++] = rank * 8 + file;
                file += kingSteps[d][0];
                rank += kingSteps[d][1];
            }
            // From a1 along the diagonal the ray is b2, c3, d4 and so on. At k = 2, which is d4,
            // the first inner loop puts b2 and c3 between a1 and d4, and the second puts e5 to h8
            // beyond d4 as seen from a1. Pairs that share no line are not reached and keep the
            // zeros of the memset.
            for (int k = 0; k < length; k++) {
                for (int j = 0; j < k; j++)
                    betweenMask[a][ray[k]] |= squareMask[ray[j]];
                for (int j = k + 1; j < length; j++)
                    beyondMask[ray[k]][a] |= squareMask[ray[j]];
            }
        }
    }
}

static void buildCastlingTargets()
{
    for (int rights = 0; rights < 16; rights++) {
        for (int backRank = 0; backRank < 256; backRank++) {
            // Bits 5 and 6 are the f and g squares. The same masks serve Black because
            // getCastlingTargets shifts the eighth rank down to bits 0 to 7.
            bool kingSideEmpty = (backRank & 0x60) == 0;
            // Bits 1 to 3 are the b, c and d squares. The b square must be empty for the rook's
            // passage although the king does not cross it. With rights 3 and back rank 0x91,
            // pieces on a, e and h only, White gets both g1 and c1.
            bool queenSideEmpty = (backRank & 0x0e) == 0;
            Bitboard white = 0, black = 0;
            if ((rights & 1) && kingSideEmpty)
                white |= squareMask[G1];
            if ((rights & 2) && queenSideEmpty)
                white |= squareMask[C1];
            if ((rights & 4) && kingSideEmpty)
                black |= squareMask[G8];
            if ((rights & 8) && queenSideEmpty)
                black |= squareMask[C8];
            castlingTargets[WHITE][rights][backRank] = white;
            castlingTargets[BLACK][rights][backRank] = black;
        }
    }
}

// The list of a value is the list of the value without its lowest square,
// that square appended (it comes last, highest first); the upper chunks
// are chunk 0 moved up by 16 squares a chunk.
static void buildSquareLists()
{
    SquareListRecord* first = squareListOf16[0];
    memset(&first[0], 0, sizeof first[0]);
    // The values must rise, because each record copies that of a smaller value, and lowestBitOf16
    // must be filled already. For 11, binary 1011, the record of 10 holds 3, 1 and bit 0 is
    // appended, giving 3, 1, 0.
    for (int value = 1; value < 65536; value++) {
        SquareListRecord* record = &first[value];
        *record = first[value & (value - 1)];
        record->squares[record->count++] = (uint8_t)lowestBitOf16[value];
    }
    for (int chunk = 1; chunk < 4; chunk++) {
        for (int value = 0; value < 65536; value++) {
            SquareListRecord* record = &squareListOf16[chunk][value];
            *record = first[value];
            for (int i = 0; i < record->count; i++)
                record->squares[i] = (uint8_t)(record->squares[i] + 16 * chunk);
        }
    }
}

// Every subset of a mask, from the empty set up (each subset once).
static Bitboard nextSubset(Bitboard subset, Bitboard mask) { return (subset - mask) & mask; }

static void buildMagicTables()
{
    for (int square = 0; square < 64; square++) {
        RookMagicRecord* rook = &rookMagics[square];
        BishopMagicRecord* bishop = &bishopMagics[square];

        // 1. Masks: the rays without their edge squares; magics from the constants.
        Bitboard rookEdges = 0;
        // Only the last square of each ray is dropped, not the whole border. A rook on a1 moves
        // along the border itself, so removing borderSquares would leave it an empty mask; this
        // way it keeps a2 to a7 and b1 to g1, twelve squares or 4096 subsets.
        for (int d = 0; d < 4; d++) {
            int file = fileOf(square) + kingSteps[d][0], rank = rankOf(square) + kingSteps[d][1];
            int last = -1;
            while (isOnBoard(file, rank)) {
                last = rank * 8 + file;
                file += kingSteps[d][0];
                rank += kingSteps[d][1];
            }
            // last stays -1 when the rook already stands on that edge and the ray has no squares.
            if (last >= 0)
                rookEdges |= squareMask[last];
        }
        rook->mask = pieceAttacks[ROOK][square] & ~rookEdges;
        rook->magic = rookMagicNumbers[square];
        // A diagonal ray meets the border only at its end, so here the plain border mask is
        // enough. On d4 nine squares remain, which gives the 512 subsets the array has room for.
        bishop->mask = pieceAttacks[BISHOP][square] & ~borderSquares;
        bishop->magic = bishopMagicNumbers[square];
        memset(rook->attacks, 0, sizeof(rook->attacks));
        memset(bishop->attacks, 0, sizeof(bishop->attacks));

        // 2. Every subset of each mask: its attacks by walking the rays.
        //    Entries no subset reaches stay empty.
        Bitboard subset = 0;
        // The empty set is both the first subset and the sign that the walk has come round, so the
        // test has to come after the body. For mask 101 in binary the subsets run 0, 1, 4, 5 and
        // then 0 again.
        do {
            // The index must be formed exactly as in getRookAttacks. Blockers on the last square
            // of a ray are masked out there, which changes nothing because the ray ends on that
            // square anyway.
            rook->attacks[(unsigned)((subset * rook->magic) >> ROOK_MAGIC_SHIFT)] =
                rayTargets(square, 0, 3, subset);
            subset = nextSubset(subset, rook->mask);
        } while (subset != 0);
        // subset is 0 again after the rook loop, so the bishop loop also starts with the empty
        // set.
        do {
            bishop->attacks[(unsigned)((subset * bishop->magic) >> BISHOP_MAGIC_SHIFT)] =
                rayTargets(square, 4, 7, subset);
            subset = nextSubset(subset, bishop->mask);
        } while (subset != 0);
    }
}

void fillSquareTables()
{
    for (int a = 0; a < 64; a++) {
        for (int b = 0; b < 64; b++) {
            int files = abs(fileOf(a) - fileOf(b));
            int ranks = abs(rankOf(a) - rankOf(b));
            fileDistance[a][b] = files;
            rankDistance[a][b] = ranks;
            // A diagonal king step covers a file and a rank at once, so the larger difference
            // counts. From a1 to c4 the files differ by 2 and the ranks by 3: king distance 3,
            // taxicab distance 5.
            kingDistance[a][b] = files > ranks ? files : ranks;
            taxicabDistance[a][b] = files + ranks;
        }
    }
}

// The order of the steps matters: 2 feeds nearly all that follows, 3 must precede the square lists
// of 9, 6 and 7 supply the border and empty-board attacks for 10, and 8 supplies the half-boards
// for 11.
void initialiseBitboards()
{
    // 1. Only the first call does the work.
    if (bitboardsInitialised)
        return;
    bitboardsInitialised = 1;

    // 2. Single-square masks.
    for (int square = 0; square < 64; square++) {
        squareMask[square] = 1ULL << square;
        squareClearMask[square] = ~squareMask[square];
    }

    // 3. Scan and count tables of the 16-bit chunks.
    highestBitOf16[0] = -1;
    lowestBitOf16[0] = -1;
    bitCountOf16[0] = 0;
    // Each from the value shifted down by one bit.
    for (int value = 1; value < 65536; value++) {
        // The -1 stored for 0 makes the recurrence start correctly: value 1 gets -1 + 1 = 0. For
        // 12 the entries of 6 are highest 2, lowest 1 and count 2, which become 3, 2 and 2.
        highestBitOf16[value] = (int8_t)(highestBitOf16[value >> 1] + 1);
        lowestBitOf16[value] = (int8_t)((value & 1) ? 0 : lowestBitOf16[value >> 1] + 1);
        bitCountOf16[value] = (uint8_t)(bitCountOf16[value >> 1] + (value & 1));
    }

    // 4. Square colours: a1 is dark.
    darkSquares = lightSquares = 0;
    for (int square = 0; square < 64; square++) {
        if ((fileOf(square) + rankOf(square)) % 2 == 0)
            darkSquares |= squareMask[square];
        else
            lightSquares |= squareMask[square];
    }

    // 5. File ranges in either order.
    for (int i = 0; i < 8; i++) {
        for (int j = 0; j < 8; j++) {
            int low = i < j ? i : j, high = i < j ? j : i;
            fileRangeMask[i][j] = 0;
            for (int file = low; file <= high; file++)
                fileRangeMask[i][j] |= fileMask[file];
        }
    }

    // 6. Fixed regions.
    notFileA = ~fileMask[0];
    notFileH = ~fileMask[7];
    borderSquares = fileMask[0] | fileMask[7] | rankMask[0] | rankMask[7];
    // This is the seventh rank from White's side only; it is not mirrored for Black.
    seventhRank = rankMask[6];

    // 7. Empty-board attacks, between and beyond masks, castling.
    buildPieceAttacks();
    buildLineMasks();
    buildCastlingTargets();

    // 8. Half-boards to each side of a square.
    for (int square = 0; square < 64; square++) {
        // The comparisons below are strict, so the square's own file is in neither the west nor
        // the east set, and its own rank in neither the lower nor the upper one.
        squaresWestOf[square] = squaresEastOf[square] = 0;
        squaresBelow[square] = squaresAbove[square] = 0;
        for (int other = 0; other < 64; other++) {
            if (fileOf(other) < fileOf(square))
                squaresWestOf[square] |= squareMask[other];
            if (fileOf(other) > fileOf(square))
                squaresEastOf[square] |= squareMask[other];
            if (rankOf(other) < rankOf(square))
                squaresBelow[square] |= squareMask[other];
            if (rankOf(other) > rankOf(square))
                squaresAbove[square] |= squareMask[other];
        }
    }

    // 9. Square lists of the four chunks.
    buildSquareLists();

    // 10. Magic attack records.
    buildMagicTables();

    // 11. Pawn fronts: the squares ahead of a pawn on its own file and on
    //     the two files beside it, for each direction of march.
    for (int square = 0; square < 64; square++) {
        const int file = fileOf(square);
        // The file tests come before the lookups so that fileMask is not read at -1 or 8. For a
        // white pawn on a2 only the b-file counts: adjacentAhead is b3 to b8 and frontFile a3 to
        // a8, so a pawn level with it on b2 is not ahead.
        const Bitboard sideFiles =
            (file > 0 ? fileMask[file - 1] : 0) | (file < 7 ? fileMask[file + 1] : 0);
        frontFile[WHITE][square] = fileMask[file] & squaresAbove[square];
        frontFile[BLACK][square] = fileMask[file] & squaresBelow[square];
        adjacentAhead[WHITE][square] = sideFiles & squaresAbove[square];
        adjacentAhead[BLACK][square] = sideFiles & squaresBelow[square];
    }
}

// ---------------------------------------------------------------------------
// Primitives
// ---------------------------------------------------------------------------

int getSquareList(Bitboard b, uint8_t* out)
{
    int count = 0;
    for (int chunk = 0; chunk < 4; chunk++) {
        // The result is sorted only within a chunk of two ranks, not over the whole board: a1, b1
        // and a3 come out as 1, 0, 16. Code that depends on the order of squares, such as the
        // order in which moves are listed, depends on this.
        const SquareListRecord* record = &squareListOf16[chunk][(b >> (16 * chunk)) & 0xffff];
        memcpy(out + count, record->squares, (size_t)record->count);
        count += record->count;
    }
    return count;
}

void spreadToNeighbours(Bitboard* b)
{
    Bitboard v = *b;
    // Squares on the edge files are removed before the sideways shifts, or they would reappear on
    // the opposite file a rank away. The vertical shifts need no mask because bits simply leave
    // the word. A square of the old set stays only if it neighbours another one: e4 alone yields
    // its eight neighbours without e4.
    Bitboard west = v & notFileA, east = v & notFileH;
    *b = (west >> 1) | (east << 1) | (v << 8) | (v >> 8) | (east << 9) | (west << 7) | (east >> 7) |
         (west >> 9);
}

Bitboard addSquaresBetween(int square, Bitboard b)
{
    Bitboard result = b;
    int target;
    // b is this function's own copy and is emptied by the loop, hence the separate result. The
    // test is for 0 or more because a1 is square 0. With square a1 and the set a4, b3 the loop
    // adds a2 and a3; b3 shares no line with a1 and adds nothing.
    while ((target = popHighestSquare(&b)) >= 0)
        result |= betweenMask[square][target];
    return result;
}

Bitboard getPawnPushTargets(int colour, int square, Bitboard occupancy)
{
    // Shifts, so a pawn on its last rank has no square ahead.
    const Bitboard target = squareMask[square];
    const Bitboard single = (colour == WHITE ? target << 8 : target >> 8) & ~occupancy;
    // An empty single step also rules out the double one, since a pawn cannot jump. A white pawn
    // on e2 with e3 free and e4 occupied passes this test, and the last line then drops e4.
    if (!single || rankOf(square) != (colour == WHITE ? 1 : 6))
        return single;
    return single | ((colour == WHITE ? single << 8 : single >> 8) & ~occupancy);
}

Bitboard getPieceMoveTargets(int square, int code, Bitboard occupancy)
{
    switch (pieceType(code)) {
    case KING:
        // Castling is not included; getCastlingTargets gives those squares separately.
        return pieceAttacks[KING][square];
    case KNIGHT:
        return pieceAttacks[KNIGHT][square];
    case ROOK:
        return getRookAttacks(square, occupancy);
    case BISHOP:
        return getBishopAttacks(square, occupancy);
    case PAWN:
        // The full code is passed because capture directions depend on colour. Captures are
        // limited to occupied squares, so an en-passant target, being empty, does not appear.
        return getPawnCaptureTargets(code, square, occupancy) |
               getPawnPushTargets(colourOf(code), square, occupancy);
    // The queen is handled here together with any type not listed above, so the code must be that
    // of a real piece.
    default:
        return getQueenAttacks(square, occupancy);
    }
}

Bitboard getPieceAttacks(int square, int code, Bitboard occupancy)
{
    // Only occupied squares are returned for a pawn, so an empty square it guards is missing. For
    // the other pieces moves and attacks are the same set.
    if (pieceType(code) == PAWN)
        return getPawnCaptureTargets(code, square, occupancy);
    return getPieceMoveTargets(square, code, occupancy);
}

Bitboard getPawnPushOrigin(int colour, int square, Bitboard occupancy)
{
    // No pawn pushes onto the rank behind its own first rank.
    if (colour == WHITE) {
        if (square < 8)
            return 0;
        // The result is where the pawn must have come from, not proof that one stands there, so
        // the caller has to know that the push is real. For a push to e4 the origin is e2 when e3
        // is empty and e3 when anything stands on it.
        if (rankOf(square) == 3 && !(occupancy & squareMask[square - 8]))
            return squareMask[square - 16];
        return squareMask[square - 8];
    }
    if (square > 55)
        return 0;
    // The mirrored case: for a push to e5 the origin is e7 when e6 is empty, otherwise e6.
    if (rankOf(square) == 4 && !(occupancy & squareMask[square + 8]))
        return squareMask[square + 16];
    return squareMask[square + 8];
}

// ---------------------------------------------------------------------------
// Lookups on a position
// ---------------------------------------------------------------------------

Bitboard getPiecesExceptPawns(const Position* p, int colour)
{
    // The king stays in this set, unlike in getPiecesExceptPawnsAndKing.
    return p->piecesOfColor[colour] & ~p->piecesOfCode[PAWN + colour];
}

Bitboard getPiecesExceptPawnsAndKing(const Position* p, int colour)
{
    return p->piecesOfCode[KNIGHT + colour] | p->piecesOfCode[BISHOP + colour] |
           p->piecesOfCode[ROOK + colour] | p->piecesOfCode[QUEEN + colour];
}

Bitboard getRookAttacksBeyond(const Position* p, int a, int b)
{
    // The mask keeps only the ray that leads away from b. With a on d4 and b on d1 this is d5
    // upwards, to the first occupied square inclusive. It is empty when a and b share no rank or
    // file, as a diagonal ray has no square in common with rook attacks.
    return getRookAttacks(a, p->occupied) & beyondMask[a][b];
}

Bitboard getBishopAttacksBeyond(const Position* p, int a, int b)
{
    // The diagonal counterpart, empty when a and b do not share a diagonal.
    return getBishopAttacks(a, p->occupied) & beyondMask[a][b];
}
