#include "search/coordination.h"

#include "search/hash.h"

// Placeholder until the module is built: only the shared table is set up.
void initialiseCoordination()
{
    resetHashTable(&sharedHashTable);
    setHashTableSize(&sharedHashTable, 18);
    clearHashTable(&sharedHashTable);
}
