/*
 * Maps the piece counts of a position to a signed table id through a ten-level tree, white's five
 * kinds first, then black's. Storing and looking up share one walk, findMaterialLeaf, so both
 * accept the same keys. The tree must be built before a table is registered: until then the walk
 * finds no leaf, stores fail and lookups give 0. Building also copies the index functions into the
 * descriptor records that the probe reads.
 */
#include "tablebase/descriptors.h"

#include <cstring>

MaterialTreeNode* materialTreeRoots[5];
int32_t materialTreeMaxPawns = 0;

static bool materialTreeBuilt = false;

void buildMaterialTree()
{
    if (materialTreeBuilt)
        return;
    materialTreeBuilt = true;
    attachIndexFunctions();
    // At most four men besides the kings: below r white pawns 4 - r remain.
    materialTreeMaxPawns = 4;
    // The root array is level 0, so nine levels of nodes follow: depth 8 for white's knights down
    // to 0 for black's queens.
    for (int pawns = 0; pawns <= materialTreeMaxPawns; pawns++)
        materialTreeRoots[pawns] = createMaterialTreeNode(4 - pawns, MATERIAL_TREE_LEVELS - 2);
}

// maxCount is what remains of the four men, so each path adds up to at most four. With 4 left and
// 1 knight taken, the bishops' node allows 0 to 3.
MaterialTreeNode* createMaterialTreeNode(int maxCount, int depth)
{
    MaterialTreeNode* node = (MaterialTreeNode*)allocateCounted(sizeof(MaterialTreeNode));
    memset(node, 0, sizeof(MaterialTreeNode));
    node->maxCount = maxCount;
    for (int count = 0; count <= maxCount; count++) {
        if (depth > 0)
            node->children[count].node = createMaterialTreeNode(maxCount - count, depth - 1);
        else
            node->children[count].tableId = 0;
    }
    return node;
}

const char* countPieceLetters(int32_t counts[5], const char* text)
{
    for (int i = 0; i < 5; i++)
        counts[i] = 0;
    for (; *text != '\0' && *text != 'k'; text++) {
        switch (*text) {
        case 'n':
            counts[1]++;
            break;
        case 'b':
            counts[2]++;
            break;
        case 'r':
            counts[3]++;
            break;
        case 'q':
            counts[4]++;
            break;
        default:
            counts[0]++;
            break;
        }
    }
    return text;
}

void parseTableName(PieceCountKey* key, const char* tableName)
{
    // The + 1 steps over white's king; the next call starts behind black's. "kqkr" gives counts[4]
    // = 1 and counts[8] = 1.
    const char* stop = countPieceLetters(key->counts, tableName + 1);
    countPieceLetters(key->counts + 5, *stop == 'k' ? stop + 1 : stop);
}

// Walks the ten levels; the leaf's slot, or null when a count is out of bounds.
static int32_t* findMaterialLeaf(const PieceCountKey* key)
{
    if (!materialTreeBuilt)
        return nullptr;
    int32_t pawns = key->counts[0];
    if (pawns < 0 || pawns > materialTreeMaxPawns)
        return nullptr;
    MaterialTreeNode* node = materialTreeRoots[pawns];
    for (int level = 1; level < MATERIAL_TREE_LEVELS; level++) {
        int32_t count = key->counts[level];
        // The bound keeps the subscript inside children and rejects keys with more than four men
        // besides the kings.
        if (count < 0 || count > node->maxCount)
            return nullptr;
        if (level == MATERIAL_TREE_LEVELS - 1)
            return &node->children[count].tableId;
        node = node->children[count].node;
    }
    return nullptr;
}

bool setMaterialTreeEntry(int32_t tableId, const PieceCountKey* key)
{
    int32_t* leaf = findMaterialLeaf(key);
    if (leaf == nullptr)
        return false;
    *leaf = tableId;
    return true;
}

int findTableId(const PieceCountKey* key)
{
    const int32_t* leaf = findMaterialLeaf(key);
    return leaf == nullptr ? 0 : *leaf;
}

bool registerTableMaterial(const TablebaseDescriptor* descriptor)
{
    PieceCountKey key;
    parseTableName(&key, descriptor->tableName);
    if (!setMaterialTreeEntry(descriptor->tableId, &key))
        return false;
    // With equal men on both sides the exchanged key is the same key, so a second store would
    // replace the id by its negative.
    if (descriptor->flags & symmetricTable)
        return true;
    PieceCountKey swapped;
    for (int i = 0; i < 5; i++) {
        swapped.counts[i] = key.counts[i + 5];
        swapped.counts[i + 5] = key.counts[i];
    }
    return setMaterialTreeEntry(-descriptor->tableId, &swapped);
}

int attachIndexFunctions()
{
    int attached = 0;
    for (const TableIndexFunctionList* list : tableIndexFunctionLists) {
        for (int i = 0; i < list->count; i++) {
            const TableIndexFunctions& entry = list->entries[i];
            // A list entry must name its record; a mismatch would index the
            // wrong file, so such an entry is left out.
            if (entry.tableId <= 0 || entry.tableId >= TABLEBASE_DESCRIPTOR_COUNT)
                continue;
            TablebaseDescriptor& descriptor = tablebaseDescriptors[entry.tableId];
            if (strcmp(descriptor.tableName, entry.tableName) != 0)
                continue;
            // A later entry for the same table overwrites an earlier one, and both are counted.
            descriptor.indexFunctions[0] = entry.functions[0];
            descriptor.indexFunctions[1] = entry.functions[1];
            attached++;
        }
    }
    return attached;
}
