// Program entry: start-up, then the UCI loop or the offline modes.
#include <xmmintrin.h>

#include "core/io.h"
#include "frontend/book.h"
#include "frontend/entry.h"
#include "frontend/moduletest.h"
#include "frontend/testsuite.h"
#include "frontend/uci.h"

constexpr unsigned int MXCSR_DENORMALS_ARE_ZERO = 0x0040;
constexpr int BOOK_PLY_LIMIT = 50;

int main(int argc, char** argv)
{
    // Denormal results flush to zero and denormal inputs read as zero.
    _mm_setcsr(_mm_getcsr() | _MM_FLUSH_ZERO_ON | MXCSR_DENORMALS_ARE_ZERO);
    parseCommandLine(argc, argv, &commandLineOptions);
    initialiseProgram();
    // Protocol mode: the UCI loop until "quit" or the end of input.
    if (commandLineOptions.protocolMode) {
        runUciLoop();
        return 0;
    }
    // Offline modes, each only after the one before succeeded.
    if (commandLineOptions.moduleTestRequested && runModuleTest() != 0) {
        printMessage("\n##### Moduletest failed! #####\n");
        return -1;
    }
    if (commandLineOptions.testSuiteFile != nullptr &&
        runTestSuite(commandLineOptions.testSuiteFile) != 0)
        return -1;
    // A book that cannot be built is a failure, never reported as success.
    if (commandLineOptions.bookSourceFile != nullptr &&
        buildBook(&bookBuilder, commandLineOptions.bookSourceFile, BOOK_PLY_LIMIT) != 0)
        return -1;
    printMessage("Main thread terminated.\n");
    return 0;
}
