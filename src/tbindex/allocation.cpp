/*
 * Wraps malloc so that callers need no null check.
 */
#include "tbindex/allocation.h"

#include <cstdio>
#include <cstdlib>

void* allocateCounted(size_t size)
{
    // malloc(0) may return null, which would look like failure.
    void* memory = malloc(size > 0 ? size : 1);
    if (memory == nullptr) {
        printf("*** Cannot allocate %llu bytes of memory\n", (unsigned long long)size);
        fflush(stdout);
        exit(1);
    }
    return memory;
}
