#include "frontend/testsuite.h"

#include "core/io.h"

// Placeholder until the module is built: the mode fails rather than pass untested.
int runTestSuite(const char* path)
{
    printMessage("### The test-suite runner is not available in this build. ###\n");
    return -1;
}
