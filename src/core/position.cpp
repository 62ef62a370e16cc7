#include "core/position.h"

// Placeholder until the module is built.
void initialisePosition() {}
