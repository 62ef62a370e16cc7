#include "frontend/entry.h"

#include <cstdlib>
#include <cstring>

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

CommandLineOptions commandLineOptions = {0, 1, 0, nullptr, nullptr, nullptr};
int historyPieceOffset[16];

void parseCommandLine(int argc, char** argv, CommandLineOptions* options)
{
    // 1. Defaults: protocol mode, no files.
    *options = CommandLineOptions{0, 1, 0, nullptr, nullptr, nullptr};
    // 2. Every argument, the program name included; a value is not read as an option.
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

// History slot of each piece code: king 0, queen 1, rook 2, bishop 3,
// knight 4, pawn 5 for white, the same plus 6 for black.
static void fillHistoryPieceOffsets()
{
    static const int whiteSlot[16] = {0, 0, 0, 0, 0, 0, 2, 2, 4, 4, 3, 3, 5, 5, 1, 1};
    for (int code = 0; code < 16; code++)
        historyPieceOffset[code] =
            code < KING ? 0 : 4096 * (whiteSlot[code] + 6 * colourOf(code));
}

void initialiseProgram()
{
    // 1. Square distances, needed by the bitboard and evaluation initialisers.
    for (int a = 0; a < 64; a++) {
        for (int b = 0; b < 64; b++) {
            int files = abs(fileOf(a) - fileOf(b));
            int ranks = abs(rankOf(a) - rankOf(b));
            fileDistance[a][b] = files;
            rankDistance[a][b] = ranks;
            kingDistance[a][b] = files > ranks ? files : ranks;
            taxicabDistance[a][b] = files + ranks;
        }
    }
    // 2. The castling-right bits of each colour.
    castlingRightsOfColour[WHITE] = CASTLE_WHITE_KINGSIDE | CASTLE_WHITE_QUEENSIDE;
    castlingRightsOfColour[BLACK] = CASTLE_BLACK_KINGSIDE | CASTLE_BLACK_QUEENSIDE;
    // 3. History-table offsets by piece.
    fillHistoryPieceOffsets();
    // 4. The module initialisers, in their fixed order: Io first so that
    //    every later one can report.
    initialiseIo();
    initialiseCoordination();
    initialiseBitboards();
    initialisePosition();
    initialiseMoveGeneration();
    initialiseSearch();
    initialiseDefaultHashTable();
    initialisePgn();
    initialiseTablebase(commandLineOptions.tablebasePaths);
    initialiseEvaluation();
    initialiseXboard();
}
