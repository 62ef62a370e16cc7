// Runs the built program (TARVENDIL_PROGRAM) as a UCI engine through pipes:
// send lines, read lines with time limits. Standard input stays open until
// finishUciEngine or the end of the session, so the program never sees the
// end of input in the middle of a script.
#pragma once

#include <sys/types.h>

#include <cstdint>

#include <string>
#include <vector>

struct UciEngine {
    pid_t pid = -1;
    int toEngine = -1;    // the program's standard input
    int fromEngine = -1;  // the program's standard output
    std::string received; // read from the program, not yet returned as lines
    bool endOfOutput = false;
    // Closes the pipes and ends the program if it still runs.
    ~UciEngine();
};

// Starts the program in the working directory (its log file goes there).
// Standard error is left as the test's. Returns false when it cannot start.
bool startUciEngine(UciEngine* engine, const std::string& workingDirectory);
// Writes the text and a newline; output that arrives meanwhile is kept, so a
// long line never deadlocks against the program's answers. False when the
// program no longer reads.
bool sendUciLine(UciEngine* engine, const std::string& line);
// The next output line without its newline; false when none arrives within
// timeoutMs or the output has ended.
bool readUciLine(UciEngine* engine, std::string* line, int timeoutMs);
// Reads lines until one equals expected; the lines before it go to *before
// (when given). False on timeout or end of output.
bool readUciLinesUntil(UciEngine* engine, const std::string& expected, int timeoutMs,
                       std::vector<std::string>* before = nullptr);
// Sends "isready" and reads up to "readyok": the lines before it go to *before.
bool synchroniseUciEngine(UciEngine* engine, int timeoutMs,
                          std::vector<std::string>* before = nullptr);
// Waits up to timeoutMs for the program to exit (after "quit", or closes its
// input first when closeInput is set); kills it after that. Returns the exit
// status, or -1 when it was killed or ended by a signal.
int finishUciEngine(UciEngine* engine, int timeoutMs, bool closeInput = false);
// Milliseconds of the monotonic clock, for timing answers.
int64_t monotonicMs();

// The word after key in an info line ("" when absent).
std::string fieldAfter(const std::string& line, const std::string& key);

// True when the line begins with the prefix.
bool startsWith(const std::string& text, const char* prefix);
