// The benchmark program: runs the benchmarks named on the command line, or
// all of them without arguments ("tarvendil_bench perft"; "--list" names
// them). Each benchmark lives in a bench/*.cpp file of its own and is
// entered in the table below; its figures are printed as one table at the end.
// "--check-signature" runs only the search bench's one-thread run and fails
// unless its node total is the committed signature (a CTest entry).
#include <cstdio>
#include <cstring>

#include "figures.h"
#include "frontend/entry.h"

// Each returns 0 when its run was sound (counts as expected, ...).
int runPerftBench();
int runEvaluationBench();
int runSearchBench();
int runStartupBench();
int runHashSizeBench();
// 0 when the one-thread search bench counts the committed signature.
int checkSearchSignature();

namespace {

struct Benchmark {
    const char* name;
    int (*run)();
    const char* description;
};

const Benchmark benchmarks[] = {
    {"perft", runPerftBench, "perft nodes per second through the staged move picker"},
    {"evaluation", runEvaluationBench, "static evaluations per second with warm caches"},
    {"search", runSearchBench, "fixed-depth searches on 1 and 4 threads and the bench node total"},
    {"startup", runStartupBench, "time from the program's start to \"uciok\""},
    {"hashsize", runHashSizeBench,
     "time from \"setoption name Hash\" to \"readyok\", largest sizes"},
};

const int benchmarkCount = (int)(sizeof benchmarks / sizeof benchmarks[0]);

struct Figure {
    const char* benchmark;
    const char* name;
    double value;
    const char* unit;
    int decimals;
};

Figure figures[64];
int figureCount = 0;

void printFigures()
{
    if (figureCount == 0)
        return;
    std::printf("\n%-12s %-34s %16s  %s\n", "benchmark", "figure", "value", "unit");
    for (int i = 0; i < figureCount; i++) {
        const Figure& f = figures[i];
        std::printf("%-12s %-34s %16.*f  %s\n", f.benchmark, f.name, f.decimals, f.value, f.unit);
    }
}

int runBenchmark(const Benchmark* benchmark)
{
    std::printf("== %s: %s\n", benchmark->name, benchmark->description);
    std::fflush(stdout);
    const int result = benchmark->run();
    if (result != 0)
        std::printf("== %s FAILED (%d)\n", benchmark->name, result);
    return result;
}

} // namespace

void reportFigure(const char* benchmark, const char* name, double value, const char* unit,
                  int decimals)
{
    if (figureCount < (int)(sizeof figures / sizeof figures[0]))
        figures[figureCount++] = Figure{benchmark, name, value, unit, decimals};
}

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; i++) {
        if (std::strcmp(argv[i], "--list") == 0) {
            for (const Benchmark& benchmark : benchmarks)
                std::printf("%-12s %s\n", benchmark.name, benchmark.description);
            return 0;
        }
    }

    // The engine's tables, built as the program builds them.
    char programName[] = "tarvendil_bench";
    char* engineArgs[] = {programName, nullptr};
    parseCommandLine(1, engineArgs, &commandLineOptions);
    initialiseProgram();

    if (argc == 2 && std::strcmp(argv[1], "--check-signature") == 0)
        return checkSearchSignature();
    int failures = 0;
    if (argc == 1) {
        for (const Benchmark& benchmark : benchmarks)
            failures += runBenchmark(&benchmark) != 0;
        printFigures();
        return failures ? 1 : 0;
    }
    for (int i = 1; i < argc; i++) {
        const Benchmark* found = nullptr;
        for (int j = 0; j < benchmarkCount; j++)
            if (std::strcmp(argv[i], benchmarks[j].name) == 0)
                found = &benchmarks[j];
        if (!found) {
            std::fprintf(stderr, "unknown benchmark \"%s\"; try --list\n", argv[i]);
            return 2;
        }
        failures += runBenchmark(found) != 0;
    }
    printFigures();
    return failures ? 1 : 0;
}
