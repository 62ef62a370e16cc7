// Test programs start the engine's tables once, as the real program does.
#include <gtest/gtest.h>

#include "frontend/entry.h"

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    char programName[] = "tarvendil-tests";
    char* engineArgs[] = {programName, nullptr};
    parseCommandLine(1, engineArgs, &commandLineOptions);
    initialiseProgram();
    return RUN_ALL_TESTS();
}
