#include "tbindex/indexfunction.h"

// The 6-man tables (ids 146-440) have no index functions yet: their
// descriptor records keep null pointers and are never indexed. The file that
// brings them replaces this empty list (see tbindex/indexfunction.h).
const TableIndexFunctionList indexFunctionsSixMen = {nullptr, 0};
