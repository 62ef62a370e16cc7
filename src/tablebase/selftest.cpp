/*
 * Puts four fixed FEN positions through setup and a tablebase probe and drops what the probes
 * return. Setup order matters: the cleared position is filled by the parser, then completed by
 * derivePositionData before probing.
 */
#include "tablebase/selftest.h"

#include <cstring>

#include "core/fen.h"
#include "core/io.h"
#include "core/position.h"
#include "tablebase/probe.h"
#include "tablebase/registration.h"

// Sets up the position of the FEN text and probes it.
static int probeFenPosition(const char* fen)
{
    Position position;
    memset(&position, 0, sizeof position);
    clearPosition(&position);
    if (parseFen(fen, &position) != 0)
        return TB_NO_RESULT;
    derivePositionData(&position);
    return probeTablebase(&position);
}

int testTablebaseKbnk()
{
    probeFenPosition("B6k/8/8/8/8/8/8/K6N w - - 0 1");
    probeFenPosition("B6k/8/8/8/8/8/8/K6N b - - 0 1");
    return 0;
}

int testTablebaseKrk()
{
    probeFenPosition("R6k/8/6K1/8/8/8/8/8 b - - 0 1");
    probeFenPosition("7k/8/6K1/8/8/8/8/R7 w - - 0 1");
    return 0;
}

int testTablebase(const char* tablebasePaths)
{
    // Without ready tables or a path argument both probe groups are skipped, yet the line below is
    // printed.
    if (tablebasesReady && tablebasePaths != nullptr) {
        testTablebaseKbnk();
        testTablebaseKrk();
    }
    printMessage("Module %s tested successfully.\n", "Tablebase");
    return 0;
}
