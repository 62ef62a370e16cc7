#include "layer_setup.h"

#include "core/bitboard.h"
#include "core/io.h"
#include "core/move.h"
#include "core/movepicker.h"
#include "core/position.h"

void initialiseCoreLayer()
{
    // The tests run as the protocol mode does: messages go to the log file.
    fillSquareTables();
    fillHistoryPieceOffsets();
    setProtocolMode(true);
    initialiseIo();
    initialiseBitboards();
    initialisePosition(&defaultPieceValues);
    initialiseMoveGeneration();
}
