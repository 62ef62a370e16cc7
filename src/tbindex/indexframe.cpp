/*
 * Computes at run time the lookup tables from which the templates in placement.h form group
 * values. buildEnumerationTables first ranks the squares each kind may take for each waiting king,
 * then sizes one block per king pair for each combination of kinds and stores the running sums as
 * block starts. The builders reach the results through the global arrays, so the ranks must exist
 * before any base is computed. A block's size has to equal the product of the digit ranges used in
 * placement.h, or group values would overlap or leave gaps.
 */
#include "tbindex/indexframe.h"

#include <cstring>

#include "tbindex/allocation.h"

uint8_t* squareOrdinal[ENUMERATION_KIND_COUNT];
uint8_t legalSquareCount[ENUMERATION_KIND_COUNT][64];
uint64_t* kingPairBase[2][COMBINATION_SLOTS];
uint64_t enumerationTotal[2][COMBINATION_SLOTS];

static bool enumerationBuilt = false;

bool enumerationTablesBuilt() { return enumerationBuilt; }

// Whether a man of the kind on square s is left out with the waiting king on k.
static bool isExcludedSquare(int kind, int s, int k)
{
    if (s == k)
        return true;
    // Differences run from the man to the king, so dr == 1 puts the king one rank above the man.
    // With the king on e5, moving pawns on d4 and f4 are left out.
    int df = fileOf(k) - fileOf(s), dr = rankOf(k) - rankOf(s);
    int adf = df < 0 ? -df : df, adr = dr < 0 ? -dr : dr;
    switch (kind) {
    case movingPawn:
        return dr == 1 && adf == 1; // it would capture the king next move
    case movingKnight:
        return (adf == 1 && adr == 2) || (adf == 2 && adr == 1);
    case movingBishop:
        return adf == 1 && adr == 1;
    // Only direct neighbours count for sliding pieces: a check from further away can be blocked by
    // another man, which this function does not know about.
    case movingRook:
        return adf + adr == 1;
    case movingQueen:
        return adf <= 1 && adr <= 1;
    default:
        return false;
    }
}

void buildSquareOrdinals(int kind, uint8_t* ordinals, uint8_t counts[64])
{
    bool pawnKind = kind == waitingPawn || kind == movingPawn;
    // 255 cannot clash with a real ordinal, since no kind has more than 62 allowed squares. The
    // buffer must hold 64 * 64 bytes.
    memset(ordinals, 255, 4096);
    for (int k = 0; k < 64; k++) {
        int next = 0;
        for (int s = pawnKind ? 8 : 0; s < (pawnKind ? 56 : 64); s++)
            if (!isExcludedSquare(kind, s, k))
                ordinals[k * 64 + s] = (uint8_t)next++;
        counts[k] = (uint8_t)next;
    }
}

// Squares open to one man of a kind: its allowed squares but the moving
// king's, when the king stands on one of them.
static uint64_t squaresForMan(int K, int k, const uint8_t* counts, const uint8_t* ordinals)
{
    // A king on a square already barred to the kind takes nothing away. With the waiting king on
    // a1 a knight has 61 squares (a1, b3 and c2 are out): a moving king on c2 leaves 61, one on d4
    // leaves 60. manRange must give the same number.
    return counts[k] - (ordinals[k * 64 + K] != 255 ? 1 : 0);
}

// Matches combineLikePair: for n = 48 the highest ranks 46 and 47 give 46 + 1081 = 1127, the last
// of 1128 values.
static uint64_t pairsOf(uint64_t n) { return n < 2 ? 0 : n * (n - 1) / 2; }
static uint64_t triplesOf(uint64_t n) { return n < 3 ? 0 : n * (n - 1) * (n - 2) / 6; }

// Walks the king pairs in index order, storing each block's first value and
// summing the block sizes; blockSize gives the size for one pair.
template <typename BlockSize>
static void fillBases(uint64_t* bases, const KingPairTable& kingPairTable, uint64_t* total,
                      BlockSize blockSize)
{
    uint64_t sum = 0;
    for (int K = 0; K < 64; K++)
        for (int k = 0; k < 64; k++) {
            int pair = kingPairTable[K][k];
            if (pair == illegalKingPair)
                continue;
            // Stored before the addition, so pair 0 starts at 0. For a lone bishop with kings on
            // a1 and c1 the block holds 60 values, and the next pair, a1 and d1, starts at 60.
            bases[pair] = sum;
            sum += blockSize(K, k);
        }
    *total = sum;
}

void buildOnePieceBases(uint64_t* bases, const KingPairTable& kingPairTable, const uint8_t* counts,
                        const uint8_t* ordinals, uint64_t* total)
{
    fillBases(bases, kingPairTable, total,
              [&](int K, int k) { return squaresForMan(K, k, counts, ordinals); });
}

void buildTwoPieceBases(uint64_t* bases, const KingPairTable& kingPairTable, const uint8_t* counts1,
                        const uint8_t* ordinals1, const uint8_t* counts2, const uint8_t* ordinals2,
                        uint64_t* total)
{
    // Kinds are compared by the address of their ordinals, not by content, so like men must be
    // passed the same array.
    bool alike = ordinals1 == ordinals2;
    fillBases(bases, kingPairTable, total, [&](int K, int k) {
        uint64_t n1 = squaresForMan(K, k, counts1, ordinals1);
        return alike ? pairsOf(n1) : n1 * squaresForMan(K, k, counts2, ordinals2);
    });
}

void buildThreePieceBases(uint64_t* bases, const KingPairTable& kingPairTable,
                          const uint8_t* counts1, const uint8_t* ordinals1, const uint8_t* counts2,
                          const uint8_t* ordinals2, const uint8_t* counts3,
                          const uint8_t* ordinals3, uint64_t* total)
{
    // Neighbour tests suffice because kinds come in descending order, which puts equal ones side
    // by side.
    bool firstPair = ordinals1 == ordinals2, secondPair = ordinals2 == ordinals3;
    fillBases(bases, kingPairTable, total, [&](int K, int k) {
        uint64_t n1 = squaresForMan(K, k, counts1, ordinals1);
        uint64_t n2 = squaresForMan(K, k, counts2, ordinals2);
        uint64_t n3 = squaresForMan(K, k, counts3, ordinals3);
        if (firstPair && secondPair)
            return triplesOf(n1);
        if (firstPair)
            return pairsOf(n1) * n3;
        if (secondPair)
            return n1 * pairsOf(n2);
        return n1 * n2 * n3;
    });
}

// Allocates and fills the bases of one combination in one variant.
static void buildCombination(int variant, int t1, int t2, int t3)
{
    int combination = combinationIndex(t1, t2, t3);
    uint64_t* bases = (uint64_t*)allocateCounted(sizeof(uint64_t) * kingPairCount[variant]);
    const KingPairTable& pairs = *kingPairTables[variant];
    uint64_t* total = &enumerationTotal[variant][combination];
    // NO_KIND is one past the last kind, so it must be ruled out before t2 or t3 subscripts the
    // arrays.
    if (t2 == NO_KIND)
        buildOnePieceBases(bases, pairs, legalSquareCount[t1], squareOrdinal[t1], total);
    else if (t3 == NO_KIND)
        buildTwoPieceBases(bases, pairs, legalSquareCount[t1], squareOrdinal[t1],
                           legalSquareCount[t2], squareOrdinal[t2], total);
    else
        buildThreePieceBases(bases, pairs, legalSquareCount[t1], squareOrdinal[t1],
                             legalSquareCount[t2], squareOrdinal[t2], legalSquareCount[t3],
                             squareOrdinal[t3], total);
    kingPairBase[variant][combination] = bases;
}

void buildEnumerationTables()
{
    if (enumerationBuilt)
        return;
    enumerationBuilt = true;
    // The ordinals of every kind.
    for (int kind = 0; kind < ENUMERATION_KIND_COUNT; kind++) {
        squareOrdinal[kind] = (uint8_t*)allocateCounted(4096);
        buildSquareOrdinals(kind, squareOrdinal[kind], legalSquareCount[kind]);
    }
    // The combinations: waiting pawns only among themselves, moving pawns
    // alone or as the lower kinds below a piece; the 462 variant (no pawns)
    // only for pieces.
    for (int t1 = 0; t1 < ENUMERATION_KIND_COUNT; t1++) {
        buildCombination(kingPairs1806, t1, NO_KIND, NO_KIND);
        if (t1 >= movingKnight)
            buildCombination(kingPairs462, t1, NO_KIND, NO_KIND);
        for (int t2 = t1 == 0 ? 0 : 1; t2 <= t1; t2++) {
            buildCombination(kingPairs1806, t1, t2, NO_KIND);
            if (t2 >= movingKnight)
                buildCombination(kingPairs462, t1, t2, NO_KIND);
            // Pawn kinds combine only with themselves, giving a single t3. For t1 = movingBishop,
            // t2 runs 1 to 3 and t3 from 1 to t2, six triples in all.
            int lowest = t1 <= movingPawn ? t1 : 1;
            int highest = t1 <= movingPawn ? t1 : t2;
            for (int t3 = lowest; t3 <= highest; t3++) {
                buildCombination(kingPairs1806, t1, t2, t3);
                if (t3 >= movingKnight)
                    buildCombination(kingPairs462, t1, t2, t3);
            }
        }
    }
}
