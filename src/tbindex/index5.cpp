#include "tbindex/indexfunction.h"

// Filled with the 3- to 5-man index functions.
const TableIndexFunctionList indexFunctionsUpToFiveMen = {nullptr, 0};
