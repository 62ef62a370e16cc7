// Helpers for tests that run the built program or watch the process's own
// output: scratch working directories, whole-file reads and writes, running
// the program with given arguments and input, and capturing what a piece of
// code writes to standard output and standard error.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "build_budget.h"

// A fresh empty directory under the system's temporary directory.
std::string makeScratchDirectory();
// Removes the directory and everything in it.
void removeScratchDirectory(const std::string& path);

bool fileExists(const std::string& path);
std::string readWholeFile(const std::string& path);
void writeWholeFile(const std::string& path, const std::string& text);

struct ProgramRun {
    int exitStatus; // 0..255, or -1 when the program did not exit normally
    int signal;     // the signal that ended it, 0 when it exited
    bool timedOut;  // killed after the time limit
    std::string standardOutput;
    std::string standardError;
};

// Runs the built program (TARVENDIL_PROGRAM) with the arguments in the
// working directory; standard input is the given text, or /dev/null when
// input is null. The program is killed after timeoutSeconds: by default
// twice the wait for one answer, since a whole run (the module test with its
// suite) does the work of many.
ProgramRun runEngineProgram(const std::vector<std::string>& arguments,
                            const std::string& workingDirectory, const char* input = nullptr,
                            int timeoutSeconds = 2 * HANG_TIMEOUT_MS / 1000);

struct CapturedOutput {
    std::string standardOutput;
    std::string standardError;
};

// Runs the action with file descriptors 1 and 2 sent to temporary files and
// returns what it wrote (stdio buffers are flushed before and after).
CapturedOutput captureOutput(const std::function<void()>& action);

// Runs the action with the working directory changed to the given one.
void runInDirectory(const std::string& directory, const std::function<void()>& action);

// What the module test ("-m") prints for its groups, all passing, before it
// turns to its suite.
extern const char* const MODULE_TEST_GROUP_LINES;
