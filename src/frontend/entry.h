// Program entry: the command line and start-up.
#pragma once

#include <cstdint>

// Filled once from the command line, read-only afterwards.
struct CommandLineOptions {
    uint8_t moduleTestRequested; // "-m"
    uint8_t protocolMode;        // 1 runs the UCI loop; cleared by "-m" and "-t" FILE
    uint8_t evaluateOnly;        // "-d"
    const char* testSuiteFile;   // "-t" FILE, points into the argument vector
    const char* bookSourceFile;  // "-b" FILE
    const char* tablebasePaths;  // "-e" PATH
};

extern CommandLineOptions commandLineOptions;

void parseCommandLine(int argc, char** argv, CommandLineOptions* options);
void initialiseProgram();
