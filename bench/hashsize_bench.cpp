// Resizing the transposition table as a GUI sees it: the program is started
// and answers "uci" and "isready", then the time from writing
// "setoption name Hash value N" and "isready" to its "readyok" is taken; the
// new table is allocated and cleared in between. Each run is a fresh
// program, started after a pause: on a virtual machine the memory freed by
// the run before goes back to the host within a few seconds, and a GUI's
// engine start usually finds it there too. The median of the runs is the
// figure; the search bench's nodes per second show what the table's pages
// cost the search.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "engine_process.h"
#include "figures.h"
#include "frontend/uci.h"

namespace {

constexpr int resizeRuns = 5;
constexpr unsigned pauseBetweenRunsSeconds = 3;

// Milliseconds from "setoption name Hash value megabytes" to "readyok", or
// -1 when the program failed to answer or to end cleanly.
double measureResize(const char* program, int megabytes)
{
    EngineProcess engine;
    if (!startEngineProcess(program, &engine))
        return -1;

    // Start-up finished: the start-up table is in place.
    bool answered =
        sendToEngine(&engine, "uci\nisready\n") && waitForEngineLine(&engine, "readyok");

    // The resize, timed from the command to the answer.
    char command[64];
    std::snprintf(command, sizeof command, "setoption name Hash value %d\nisready\n", megabytes);
    const auto start = std::chrono::steady_clock::now();
    answered = answered && sendToEngine(&engine, command) && waitForEngineLine(&engine, "readyok");
    const double milliseconds =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();

    answered = sendToEngine(&engine, "quit\n") && answered;
    const bool exitedCleanly = finishEngineProcess(&engine);
    return answered && exitedCleanly ? milliseconds : -1;
}

// The figure names of one size; reportFigure keeps the pointers.
struct ResizeFigureNames {
    char median[48];
    char slowest[48];
};

ResizeFigureNames figureNames[2];

// The runs of one size; false when one of them failed.
bool benchResize(const char* program, int megabytes, ResizeFigureNames* names)
{
    std::vector<double> times;
    for (int run = 0; run < resizeRuns; run++) {
        sleep(pauseBetweenRunsSeconds);
        const double milliseconds = measureResize(program, megabytes);
        if (milliseconds < 0) {
            std::printf("hashsize: run %d with %d MB failed\n", run + 1, megabytes);
            return false;
        }
        times.push_back(milliseconds);
    }
    std::sort(times.begin(), times.end());
    const double median = times[times.size() / 2];
    std::printf("hashsize: %d runs of Hash %d: median %.0f ms to \"readyok\", fastest %.0f ms, "
                "slowest %.0f ms\n",
                resizeRuns, megabytes, median, times.front(), times.back());
    std::snprintf(names->median, sizeof names->median, "Hash %d to \"readyok\", median", megabytes);
    std::snprintf(names->slowest, sizeof names->slowest, "Hash %d to \"readyok\", slowest",
                  megabytes);
    reportFigure("hashsize", names->median, median, "ms", 0);
    reportFigure("hashsize", names->slowest, times.back(), "ms", 0);
    return true;
}

} // namespace

int runHashSizeBench()
{
    // The largest table offered huge pages, and the largest the option allows.
    const char* program = TARVENDIL_PROGRAM;
    int failures = 0;
    if (MAX_HASH_MB > 1024)
        failures += !benchResize(program, 1024, &figureNames[0]);
    failures += !benchResize(program, (int)MAX_HASH_MB, &figureNames[1]);
    return failures;
}
