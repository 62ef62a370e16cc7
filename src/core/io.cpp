#include "core/io.h"

// Placeholder until the module is built.
int initialiseIo() { return 0; }
