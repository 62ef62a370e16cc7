// The program under measurement as a child process, driven as a GUI drives
// it: commands written to its standard input, lines read from its output.
#pragma once

#include <sys/types.h>

#include <string>

struct EngineProcess {
    pid_t pid;
    int input;           // the program's standard input; -1 once closed
    int output;          // its standard output
    std::string pending; // read from the output but not yet taken as lines
};

// Starts program with its standard input and output on pipes; false when it
// cannot be started.
bool startEngineProcess(const char* program, EngineProcess* engine);
// Writes text to the program's input; false when not all of it went in.
bool sendToEngine(EngineProcess* engine, const char* text);
// Closes the program's input: it sees the end of its input.
void closeEngineInput(EngineProcess* engine);
// Reads output lines until one equals line; false when the output ends first.
bool waitForEngineLine(EngineProcess* engine, const char* line);
// Closes the input, reads the output to its end and waits for the program:
// true when it exited with status 0.
bool finishEngineProcess(EngineProcess* engine);
