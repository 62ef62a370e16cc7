#include "layer_setup.h"

#include "frontend/entry.h"

// The program's own start-up, with the command line of a plain UCI run.
void initialiseFrontendLayer()
{
    char programName[] = "tarvendil-tests";
    char* engineArgs[] = {programName, nullptr};
    parseCommandLine(1, engineArgs, &commandLineOptions);
    initialiseProgram();
}
