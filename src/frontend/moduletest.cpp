#include "frontend/moduletest.h"

#include "core/io.h"

// Placeholder until the module is built: the mode fails rather than pass untested.
int runModuleTest()
{
    printMessage("### The module test is not available in this build. ###\n");
    return -1;
}
