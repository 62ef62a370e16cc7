#include "search/hash.h"

// Placeholder until the module is built.
void initialiseDefaultHashTable() {}
