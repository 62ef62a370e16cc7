// Start-up as a GUI sees it: the program is started with "uci", "isready"
// and "quit" waiting on its input, and the time from the start to the
// "uciok" line on its output is taken. Several runs after one untimed run
// (which brings the program into the page cache); the median is the figure.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "engine_process.h"
#include "figures.h"

namespace {

constexpr int startupRuns = 21;

// Milliseconds from the start of the program to its "uciok" line, or -1
// when it could not be started or never wrote the line.
double measureStartup(const char* program)
{
    const auto start = std::chrono::steady_clock::now();
    EngineProcess engine;
    if (!startEngineProcess(program, &engine))
        return -1;

    // The commands wait in the pipe before the program reads, as when a
    // GUI writes them at once.
    const bool written = sendToEngine(&engine, "uci\nisready\nquit\n");
    closeEngineInput(&engine);

    // Read lines until "uciok", then the rest until the program ends.
    double milliseconds = -1;
    if (waitForEngineLine(&engine, "uciok"))
        milliseconds =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
    const bool exitedCleanly = finishEngineProcess(&engine);
    if (!written || !exitedCleanly)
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
    std::printf(
        "startup: %d runs of %s: median %.1f ms to \"uciok\", fastest %.1f ms, slowest %.1f ms\n",
        startupRuns, program, median, times.front(), times.back());
    reportFigure("startup", "time to \"uciok\", median", median, "ms", 1);
    reportFigure("startup", "time to \"uciok\", fastest", times.front(), "ms", 1);
    return 0;
}
