#include "frontend/entry.h"

#include "core/bitboard.h"
#include "core/io.h"
#include "core/movepicker.h"
#include "core/position.h"
#include "evaluation/evaluationtables.h"
#include "frontend/pgnwriter.h"
#include "frontend/xboard.h"
#include "search/coordination.h"
#include "search/hash.h"
#include "search/history.h"
#include "tablebase/registration.h"

CommandLineOptions commandLineOptions;
int historyPieceOffset[16];

// Placeholder: the frame issue fills these in.
void parseCommandLine(int argc, char** argv, CommandLineOptions* options)
{
    *options = CommandLineOptions{0, 1, 0, nullptr, nullptr, nullptr};
}

void initialiseProgram()
{
    initialiseIo();
    initialiseCoordination();
    initialiseBitboards();
    initialisePosition();
    initialiseMoveGeneration();
    initialiseSearch();
    initialiseDefaultHashTable();
    initialisePgn();
    initialiseTablebase();
    initialiseEvaluation();
    initialiseXboard();
}

int runProgram(int argc, char** argv)
{
    parseCommandLine(argc, argv, &commandLineOptions);
    initialiseProgram();
    return 0;
}
