// Start-up as a GUI sees it: the program is started with "uci", "isready"
// and "quit" waiting on its input, and the time from the start to the
// "uciok" line on its output is taken. Several runs after one untimed run
// (which brings the program into the page cache); the median is the figure.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "figures.h"

extern char** environ;

namespace {

constexpr int startupRuns = 21;

// Milliseconds from the start of the program to its "uciok" line, or -1
// when it could not be started or never wrote the line.
double measureStartup(const char* program)
{
    int toChild[2], fromChild[2];
    if (pipe(toChild) != 0)
        return -1;
    if (pipe(fromChild) != 0) {
        close(toChild[0]);
        close(toChild[1]);
        return -1;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
    posix_spawn_file_actions_addclose(&actions, toChild[1]);
    posix_spawn_file_actions_addclose(&actions, fromChild[0]);
    char* argv[] = {const_cast<char*>(program), nullptr};

    const auto start = std::chrono::steady_clock::now();
    pid_t pid;
    const int spawned = posix_spawn(&pid, program, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(toChild[0]);
    close(fromChild[1]);
    if (spawned != 0) {
        close(toChild[1]);
        close(fromChild[0]);
        return -1;
    }

    // 1. The commands wait in the pipe before the program reads, as when a
    //    GUI writes them at once.
    const char commands[] = "uci\nisready\nquit\n";
    const bool written = write(toChild[1], commands, sizeof commands - 1) == (ssize_t)(sizeof commands - 1);
    close(toChild[1]);

    // 2. Read lines until "uciok", then the rest until the program ends.
    double milliseconds = -1;
    std::string pending;
    char buffer[4096];
    ssize_t got;
    while ((got = read(fromChild[0], buffer, sizeof buffer)) > 0) {
        if (milliseconds >= 0)
            continue;
        pending.append(buffer, (size_t)got);
        size_t end;
        while ((end = pending.find('\n')) != std::string::npos) {
            std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (line == "uciok") {
                milliseconds = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                                   .count();
                break;
            }
        }
    }
    close(fromChild[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!written || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return milliseconds;
}

} // namespace

int runStartupBench()
{
    const char* program = TARVENDIL_PROGRAM;
    if (measureStartup(program) < 0) {
        std::printf("startup: %s did not answer \"uciok\" and end cleanly\n", program);
        return 1;
    }
    std::vector<double> times;
    for (int run = 0; run < startupRuns; run++) {
        const double milliseconds = measureStartup(program);
        if (milliseconds < 0) {
            std::printf("startup: run %d failed\n", run + 1);
            return 1;
        }
        times.push_back(milliseconds);
    }
    std::sort(times.begin(), times.end());
    const double median = times[times.size() / 2];
    std::printf("startup: %d runs of %s: median %.1f ms to \"uciok\", fastest %.1f ms, slowest %.1f ms\n",
                startupRuns, program, median, times.front(), times.back());
    reportFigure("startup", "time to \"uciok\", median", median, "ms", 1);
    reportFigure("startup", "time to \"uciok\", fastest", times.front(), "ms", 1);
    return 0;
}
