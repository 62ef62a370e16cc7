// Memory of the tablebase code: tree nodes, enumeration tables, registered
// names and cache heads. Lives below both tablebase modules so that the
// enumeration tables can use it too.
#pragma once

#include <cstddef>

// The platform's allocation; on failure prints "*** Cannot allocate %d bytes
// of memory\n" to standard output and ends the program with status 1, so it
// never returns without memory.
void* allocateCounted(size_t size);
