// A retrograde solver for the tests: KQK, KRK, KBNK and KPK (whose
// promotions lead into the solved KQK and KRK), with white the stronger side.
// It writes plain table files of the tables' exact entry counts through the
// engine's index functions, and answers the value of any position of those
// endings as an oracle for the probe and the search. It shares no code with
// the engine's move generation or probe.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum GeneratedEnding { endingKqk, endingKrk, endingKbnk, endingKpk, GENERATED_ENDINGS };

struct GeneratedTable {
    const char* name; // table name: "kqk", "krk", "kbnk", "kpk"
    int tableId;
    std::vector<uint8_t> bytes[2]; // file contents, white to move [0] and black to move [1]
    int longestWin;                // moves of the longest forced mate
    std::string fault;             // empty unless the index functions disagreed with the solution
};

// Solved once per process (KPK solves KQK and KRK first).
const GeneratedTable& getGeneratedTable(GeneratedEnding ending);
// Writes name.nbw and name.nbb into the directory.
void writeGeneratedTable(const std::string& directory, GeneratedEnding ending);

// The value of a position of the ending with white the stronger side:
// squares of the white king, the black king and white's men in the order
// of the ending (q; r; b, n; p), and the side to move. Returns moves to
// mate: > 0 the side to move mates in that many moves, < 0 it is mated in
// -value moves (GENERATED_MATED_NOW when checkmated), 0 a draw, and
// GENERATED_ILLEGAL for a placement that cannot occur with that side to move.
constexpr int GENERATED_MATED_NOW = -1000;
constexpr int GENERATED_ILLEGAL = 9999;
int lookupGeneratedValue(GeneratedEnding ending, int sideToMove, int whiteKing, int blackKing,
                         const int* men);
// The engine score of such a value: mate in d moves is 30001 - 2d, mated in
// m moves -30000 + 2m, a draw 0.
int generatedValueToScore(int value);
