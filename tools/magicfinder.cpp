// Finds multipliers for the rook and bishop attack lookups with fixed index
// widths (12 bits for rooks, 9 bits for bishops) and prints them as the C++
// tables rookMagicNumbers and bishopMagicNumbers.
//
// A multiplier m is good for a square when any two subsets of the square's
// mask with different attack sets land on different entries of
// ((subset * m) mod 2^64) >> shift. Candidates are sparse random numbers
// from a fixed-seed generator, so every run prints the same tables.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

typedef uint64_t Bitboard;

static uint64_t randomState = 0x9e3779b97f4a7c15ULL;

// xorshift64*: a small, fast generator that is good enough for the search.
static uint64_t nextRandom()
{
    randomState ^= randomState >> 12;
    randomState ^= randomState << 25;
    randomState ^= randomState >> 27;
    return randomState * 0x2545f4914f6cdd1dULL;
}

static uint64_t sparseRandom() { return nextRandom() & nextRandom() & nextRandom(); }

static const int rookDirections[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
static const int bishopDirections[4][2] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}};

static bool onBoard(int file, int rank) { return file >= 0 && file < 8 && rank >= 0 && rank < 8; }

// Squares reached along the four rays, each up to and including the first
// occupied square.
static Bitboard slidingAttacks(int square, Bitboard occupancy, const int directions[4][2])
{
    Bitboard attacks = 0;
    for (int d = 0; d < 4; d++) {
        int file = (square & 7) + directions[d][0];
        int rank = (square >> 3) + directions[d][1];
        while (onBoard(file, rank)) {
            Bitboard bit = 1ULL << (rank * 8 + file);
            attacks |= bit;
            if (occupancy & bit)
                break;
            file += directions[d][0];
            rank += directions[d][1];
        }
    }
    return attacks;
}

// The rays without their last square: a piece there never blocks anything.
static Bitboard relevantMask(int square, const int directions[4][2])
{
    Bitboard mask = 0;
    for (int d = 0; d < 4; d++) {
        int file = (square & 7) + directions[d][0];
        int rank = (square >> 3) + directions[d][1];
        while (onBoard(file + directions[d][0], rank + directions[d][1])) {
            mask |= 1ULL << (rank * 8 + file);
            file += directions[d][0];
            rank += directions[d][1];
        }
    }
    return mask;
}

static uint64_t findMagic(int square, const int directions[4][2], int shift)
{
    // 1. Enumerate every subset of the mask with its attack set.
    Bitboard mask = relevantMask(square, directions);
    std::vector<Bitboard> subsets, attacks;
    Bitboard subset = 0;
    do {
        subsets.push_back(subset);
        attacks.push_back(slidingAttacks(square, subset, directions));
        subset = (subset - mask) & mask;
    } while (subset != 0);

    // 2. Try candidates until one separates all different attack sets.
    size_t entries = size_t(1) << (64 - shift);
    std::vector<Bitboard> table(entries);
    std::vector<uint32_t> usedIn(entries, 0);
    for (uint32_t attempt = 1;; attempt++) {
        uint64_t magic = sparseRandom();
        // Cheap filter: the high byte of mask * magic needs a few bits set.
        Bitboard high = (mask * magic) & 0xff00000000000000ULL;
        int bits = 0;
        for (; high; high &= high - 1)
            bits++;
        if (bits < 6)
            continue;
        bool good = true;
        for (size_t i = 0; i < subsets.size() && good; i++) {
            size_t index = (size_t)((subsets[i] * magic) >> shift);
            if (usedIn[index] != attempt) {
                usedIn[index] = attempt;
                table[index] = attacks[i];
            } else if (table[index] != attacks[i]) {
                good = false;
            }
        }
        if (good)
            return magic;
    }
}

static void printTable(const char* name, const uint64_t* magics)
{
    printf("const uint64_t %s[64] = {\n", name);
    for (int square = 0; square < 64; square++) {
        printf("%s0x%016llxULL%s", square % 4 == 0 ? "    " : "",
               (unsigned long long)magics[square],
               square == 63 ? "};\n" : (square % 4 == 3 ? ",\n" : ", "));
    }
}

int main()
{
    uint64_t rookMagics[64], bishopMagics[64];
    for (int square = 0; square < 64; square++)
        rookMagics[square] = findMagic(square, rookDirections, 52);
    for (int square = 0; square < 64; square++)
        bishopMagics[square] = findMagic(square, bishopDirections, 55);
    printf("// Multipliers for 12-bit rook and 9-bit bishop attack indices "
           "(tools/magicfinder.cpp).\n");
    printTable("rookMagicNumbers", rookMagics);
    printf("\n");
    printTable("bishopMagicNumbers", bishopMagics);
    return 0;
}
