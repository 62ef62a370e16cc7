// The index-function type shared by the tablebase descriptors and the index
// functions, and the lists through which each table's pair of functions
// reaches its descriptor record.
//
// Extension point: every file of index functions defines one
// TableIndexFunctionList naming (tableId, tableName, white-to-move and
// black-to-move function) per table; attachIndexFunctions (tablebase
// descriptors) walks every list in tableIndexFunctionLists and copies the
// pointers into the descriptor records. The 3- to 5-man functions (ids
// 1-145) come from index5.cpp, the 6-man functions (ids 146-440) from
// index6.cpp, which replaces its empty list with the real one. A table
// without an entry keeps null pointers and is never indexed.
#pragma once

#include <cstdint>

#include "tarvendil.h"

// The en-passant argument when no en-passant capture is possible.
constexpr int32_t noEnPassantSquare = 127;

// Index of a placement in one table file. firstSide holds the men of the
// side that plays white in the table, secondSide those of the side that
// plays black, each in 16 slots: pawns 0-2, knights 3-5, bishops 6-8,
// rooks 9-11, queens 12-14, the king 15; a group fills its slots from the
// first. enPassantSquare is in real board coordinates (127 = none); invert
// is 1 when the caller exchanged the colours to fit the table. Pure.
typedef uint64_t (*TablebaseIndexFunction)(const int32_t* firstSide, const int32_t* secondSide,
                                           int32_t enPassantSquare, int32_t invert);

// One table's pair of index functions, [0] white to move, [1] black to move.
struct TableIndexFunctions {
    int32_t tableId;       // the table's record in tablebaseDescriptors
    const char* tableName; // must equal that record's tableName
    TablebaseIndexFunction functions[2];
};

struct TableIndexFunctionList {
    const TableIndexFunctions* entries;
    int32_t count;
};

// Ids 1-145 (index5.cpp) and ids 146-440 (index6.cpp).
extern const TableIndexFunctionList indexFunctionsUpToFiveMen;
extern const TableIndexFunctionList indexFunctionsSixMen;

// Every list, for attachIndexFunctions.
inline const TableIndexFunctionList* const tableIndexFunctionLists[] = {&indexFunctionsUpToFiveMen,
                                                                        &indexFunctionsSixMen};
