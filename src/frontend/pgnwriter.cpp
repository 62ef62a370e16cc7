#include "frontend/pgnwriter.h"

// Placeholder until the module is built.
void initialisePgn() {}
