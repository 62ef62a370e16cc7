// Tablebase descriptors and the material tree.
//
// tablebaseDescriptors holds one record per Nalimov table (ids 1-440, record
// 0 is the "no table" placeholder). The material tree maps the piece counts
// of a position to the id of the table that holds it: positive when the
// position's white is the table's white, negative when the colours must be
// exchanged (the probe then passes black's men first and sets invert).
//
// Use: buildMaterialTree() once before registering files (it also attaches
// the index functions); registerTableMaterial() per registered table;
// findTableId() per probe; then descriptor.indexFunctions[side](...).
#pragma once

#include <cstddef>
#include <cstdint>

#include "tbindex/allocation.h" // allocateCounted, shared with the enumeration tables
#include "tbindex/indexfunction.h"

constexpr int TABLEBASE_DESCRIPTOR_COUNT = 441; // ids 0..440
constexpr int TABLEBASE_TABLE_COUNT = 440;

// Bits of TablebaseDescriptor::flags.
enum TablebaseFlag : uint32_t {
    symmetricTable = 1, // both sides have the same men: one file (side 0) serves both sides
    wideEntries = 2,    // 16-bit little-endian signed entries instead of bytes
    splitFile = 4       // each side's data is split into extents of 2^31 bytes
};

// The constant fields come first and are set by the generated rows
// (descriptortable.cpp); run-time state of the table's files and cache
// follows them with default member initialisers, so the rows stay valid.
struct TablebaseDescriptor {
    int32_t tableId; // the record's own index in tablebaseDescriptors
    uint32_t flags;  // TablebaseFlag bits
    TablebaseIndexFunction indexFunctions[2] = {
        nullptr, nullptr};   // [0] white to move, [1] black to move; null = none yet
    char tableName[8];       // "k", white's men, "k", black's men, each in q r b n p order
    uint64_t entryCounts[2]; // entries stored for white to move [0], black to move [1]
};

// Generated from scripts/tablebase-tables.txt (scripts/generate-descriptors.py).
extern TablebaseDescriptor tablebaseDescriptors[TABLEBASE_DESCRIPTOR_COUNT];

// Piece counts, kings not counted: white pawns, knights, bishops, rooks,
// queens, then black's in the same order.
struct PieceCountKey {
    int32_t counts[10];
};

// One level of the material tree: children 0..maxCount. Above the last
// level a child is the next node, at the last level (black queens) a table
// id (0 = no table, negative = colours exchanged).
struct MaterialTreeNode {
    int32_t maxCount; // the largest count allowed at this level
    union {
        MaterialTreeNode* node;
        int32_t tableId;
    } children[5];
};

constexpr int MATERIAL_TREE_LEVELS = 10;

// First level, indexed by the number of white pawns 0..materialTreeMaxPawns.
extern MaterialTreeNode* materialTreeRoots[5];
extern int32_t materialTreeMaxPawns;

// Builds the tree once per process (later calls return at once) and
// attaches the index functions to the descriptor records.
void buildMaterialTree();
MaterialTreeNode* createMaterialTreeNode(int maxCount, int depth);

// Counts the piece letters of one side up to the end of the text or the next
// 'k' into pawns, knights, bishops, rooks, queens; returns where it stopped.
const char* countPieceLetters(int32_t counts[5], const char* text);
void parseTableName(PieceCountKey* key, const char* tableName);

bool setMaterialTreeEntry(int32_t tableId, const PieceCountKey* key);
// 0 when the key lies outside the tree or no table was entered there.
int findTableId(const PieceCountKey* key);
// Stores the table's id under its key and, unless symmetric, -id under the
// key with the colours exchanged (for kpkp the second store wins).
bool registerTableMaterial(const TablebaseDescriptor* descriptor);

// Copies every table's index functions from the lists of the index modules
// (tbindex/indexfunction.h) into its record; returns the number attached.
// Called by buildMaterialTree; safe to call again.
int attachIndexFunctions();
