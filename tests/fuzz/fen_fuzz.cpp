// FEN reader under fuzzing: any text is parsed; a text the engine accepts
// for searching is then walked through every legal move (made and taken
// back, the position unchanged), evaluated, written back and read again,
// which must give the same position.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/attacks.h"
#include "core/fen.h"
#include "core/makemove.h"
#include "core/move.h"
#include "core/movepicker.h"
#include "core/position.h"
#include "evaluation/evaluation.h"
#include "evaluation/kingsafety.h"
#include "evaluation/pawns.h"
#include "frontend/entry.h"
#include "search/searchcontext.h"

namespace {

constexpr int FUZZ_SLOT = 0;

void initialiseOnce()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    static char programName[] = "tarvendil-fuzz";
    static char* arguments[] = {programName, nullptr};
    parseCommandLine(1, arguments, &commandLineOptions);
    initialiseProgram();
}

// The fields that describe a position and everything derived from them.
bool isSamePosition(const Position* a, const Position* b)
{
    return std::memcmp(a->board, b->board, sizeof a->board) == 0 &&
           a->activeColor == b->activeColor && a->castlingRights == b->castlingRights &&
           a->enPassantSquare == b->enPassantSquare && a->moveNumber == b->moveNumber &&
           a->halfMoveClock == b->halfMoveClock && a->occupied == b->occupied &&
           std::memcmp(a->piecesOfColor, b->piecesOfColor, sizeof a->piecesOfColor) == 0 &&
           std::memcmp(a->piecesOfCode, b->piecesOfCode, sizeof a->piecesOfCode) == 0 &&
           a->kingSquare[0] == b->kingSquare[0] && a->kingSquare[1] == b->kingSquare[1] &&
           a->pieceCount[0] == b->pieceCount[0] && a->pieceCount[1] == b->pieceCount[1] &&
           a->pawnCount[0] == b->pawnCount[0] && a->pawnCount[1] == b->pawnCount[1] &&
           a->materialSignature == b->materialSignature && a->materialWeight == b->materialWeight &&
           a->phase == b->phase && a->balance == b->balance && a->hashValue == b->hashValue &&
           a->pawnKey == b->pawnKey;
}

int evaluate(SearchContext* context)
{
    EvaluationState state;
    std::memset(&state, 0, sizeof state);
    return evaluatePosition(&context->board.position, &state, context->pawnHashTable,
                            context->evalHashTable);
}

// Every legal move made and taken back; the position must come back whole,
// and the position after the move must evaluate without fault.
void walkMoves(SearchContext* context)
{
    Position before = context->board.position;
    MoveList picker;
    initMoveList(&picker, &context->board.position, nullptr, nullptr, NO_MOVE, false);
    for (Move move = getNextMove(&picker); move != NO_MOVE; move = getNextMove(&picker)) {
        if (!isMoveLegal(&context->board.position, move))
            continue;
        makeMove(&context->board, move);
        evaluate(context);
        char fen[FEN_BUFFER_SIZE];
        writeFen(&context->board.position, fen);
        unmakeMove(&context->board);
        if (!isSamePosition(&before, &context->board.position))
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    initialiseOnce();
    std::string text(reinterpret_cast<const char*>(data), size);
    // 1. The bare reader on any text, and the writer on what it filled in.
    Position raw;
    std::memset(&raw, 0, sizeof raw);
    clearPosition(&raw);
    if (parseFen(text.c_str(), &raw) == 0) {
        char fen[FEN_BUFFER_SIZE];
        writeFen(&raw, fen);
        if (std::strlen(fen) >= FEN_BUFFER_SIZE)
            std::abort();
    }
    // 2. The set-up the protocol uses: only searchable positions pass.
    static SearchContext context;
    std::memset(&context, 0, sizeof context);
    context.pawnHashTable = pawnHashTables[FUZZ_SLOT];
    context.evalHashTable = evalHashTables[FUZZ_SLOT];
    if (setContextFromFen(&context, text.c_str()) != 0)
        return 0;
    // 3. Moves, evaluation.
    walkMoves(&context);
    evaluate(&context);
    // 4. Written back and read again: the same position.
    char fen[FEN_BUFFER_SIZE];
    writeFen(&context.board.position, fen);
    static SearchContext again;
    std::memset(&again, 0, sizeof again);
    if (setContextFromFen(&again, fen) != 0 ||
        !isSamePosition(&context.board.position, &again.board.position))
        std::abort();
    return 0;
}
