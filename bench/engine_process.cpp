/*
 * Runs a program as a child with two pipes in place of its standard input and output, and talks to
 * it line by line. Starting fills the EngineProcess that the other calls share; sends and waits
 * may then alternate until finishing closes both pipes and reaps the child. Calls block without a
 * timeout.
 */
#include "engine_process.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

extern char** environ;

bool startEngineProcess(const char* program, EngineProcess* engine)
{
    int toChild[2], fromChild[2];
    if (pipe(toChild) != 0)
        return false;
    if (pipe(fromChild) != 0) {
        close(toChild[0]);
        close(toChild[1]);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
    // The child must not keep its own copy of the write end, or closing the parent's would never
    // give it an end of input.
    posix_spawn_file_actions_addclose(&actions, toChild[1]);
    posix_spawn_file_actions_addclose(&actions, fromChild[0]);
    char* argv[] = {const_cast<char*>(program), nullptr};
    const int spawned = posix_spawn(&engine->pid, program, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(toChild[0]);
    // With the parent's copy gone, reads see end of file once the child exits.
    close(fromChild[1]);
    if (spawned != 0) {
        close(toChild[1]);
        close(fromChild[0]);
        return false;
    }
    engine->input = toChild[1];
    engine->output = fromChild[0];
    engine->pending.clear();
    return true;
}

bool sendToEngine(EngineProcess* engine, const char* text)
{
    const size_t length = std::strlen(text);
    return engine->input >= 0 && write(engine->input, text, length) == (ssize_t)length;
}

void closeEngineInput(EngineProcess* engine)
{
    if (engine->input >= 0)
        close(engine->input);
    // The -1 makes a second close do nothing, so finishEngineProcess may follow an early close.
    engine->input = -1;
}

bool waitForEngineLine(EngineProcess* engine, const char* line)
{
    char buffer[4096];
    for (;;) {
        size_t end;
        // Reads ignore line boundaries: "uci" stays pending until a later "ok\n" completes
        // "uciok". Lines after the match stay for the next wait.
        while ((end = engine->pending.find('\n')) != std::string::npos) {
            std::string got = engine->pending.substr(0, end);
            engine->pending.erase(0, end + 1);
            if (!got.empty() && got.back() == '\r')
                got.pop_back();
            if (got == line)
                return true;
        }
        const ssize_t count = read(engine->output, buffer, sizeof buffer);
        if (count <= 0)
            return false;
        engine->pending.append(buffer, (size_t)count);
    }
}

bool finishEngineProcess(EngineProcess* engine)
{
    closeEngineInput(engine);
    char buffer[4096];
    // Draining comes before waitpid: a child blocked on a full pipe would never exit.
    while (read(engine->output, buffer, sizeof buffer) > 0) {
    }
    close(engine->output);
    engine->pending.clear();
    int status = 0;
    waitpid(engine->pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
