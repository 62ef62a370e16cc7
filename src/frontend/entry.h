// Program entry: the command line and start-up.
#pragma once

#include <cstdint>

struct CommandLineOptions {
    uint8_t moduleTestRequested;
    uint8_t protocolMode;
    uint8_t evaluateOnly;
    const char* testSuiteFile;
    const char* bookSourceFile;
    const char* tablebasePaths;
};

extern CommandLineOptions commandLineOptions;
extern int historyPieceOffset[16];

void parseCommandLine(int argc, char** argv, CommandLineOptions* options);
void initialiseProgram();
int runProgram(int argc, char** argv);
