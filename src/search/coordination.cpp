#include "search/coordination.h"

// Placeholder until the module is built.
void initialiseCoordination() {}
