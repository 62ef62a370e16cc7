#include "frontend/entry.h"

#include <cstring>

#include "core/bitboard.h"
#include "core/io.h"
#include "core/move.h"
#include "core/movepicker.h"
#include "core/position.h"
#include "evaluation/evaluationtables.h"
#include "frontend/pgn.h"
#include "frontend/uci.h"
#include "search/coordination.h"
#include "search/hash.h"
#include "tablebase/registration.h"

CommandLineOptions commandLineOptions = {0, 1, 0, nullptr, nullptr, nullptr};

void parseCommandLine(int argc, char** argv, CommandLineOptions* options)
{
    // Defaults: protocol mode, no files.
    *options = CommandLineOptions{0, 1, 0, nullptr, nullptr, nullptr};
    // Every argument, the program name included; a value is not read as an option.
    for (int i = 0; i < argc; i++) {
        const char* argument = argv[i];
        if (argument == nullptr)
            break;
        bool hasValue = i + 1 < argc && argv[i + 1] != nullptr;
        if (strcmp(argument, "-m") == 0) {
            options->moduleTestRequested = 1;
            options->protocolMode = 0;
        } else if (strcmp(argument, "-d") == 0) {
            options->evaluateOnly = 1;
        } else if (strcmp(argument, "-t") == 0 && hasValue) {
            options->protocolMode = 0;
            options->testSuiteFile = argv[++i];
        } else if (strcmp(argument, "-e") == 0 && hasValue) {
            options->tablebasePaths = argv[++i];
        } else if (strcmp(argument, "-b") == 0 && hasValue) {
            options->bookSourceFile = argv[++i];
        }
    }
}

void initialiseProgram()
{
    // Square distances and the castling bits of each colour, needed by the
    // bitboard and evaluation initialisers.
    fillSquareTables();
    // History-table offsets by piece.
    fillHistoryPieceOffsets();
    // The module initialisers, in their fixed order: Io first (told the
    // mode, so that a log failure goes to the right stream) so that every
    // later one can report.
    setProtocolMode(commandLineOptions.protocolMode != 0);
    initialiseIo();
    initialiseCoordination();
    initialiseBitboards();
    initialisePosition(&engineOptions.pieceValues);
    initialiseMoveGeneration();
    initialiseDefaultHashTable();
    initialisePgn();
    initialiseTablebase(commandLineOptions.tablebasePaths);
    initialiseEvaluation();
    initialiseUci();
}
