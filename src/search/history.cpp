#include "search/history.h"

// Placeholder until the module is built.
void initialiseSearch() {}
