// Null-move verification and threat tests of the main search.
#include "search/verification.h"

#include "core/attacks.h"
#include "core/bitboard.h"
#include "core/makemove.h"
#include "core/move.h"
#include "core/movepicker.h"
#include "core/position.h"
#include "core/see.h"
#include "evaluation/evaluation.h"
#include "search/search.h"
#include "search/searchcontext.h"

namespace {

constexpr int NO_VALUE = -VALUE_MATE;

// Rooks, bishops and queens: the piece codes with bit 1 set.
inline bool isSlider(int piece) { return (piece & 2) != 0; }

// The exchange on the target square does not lose the moving piece's worth.
// The exchange evaluation changes the position during the call and restores
// it before it returns, so the caller's position is unchanged afterwards.
bool isSafeMove(const Position* position, Move move)
{
    return getExchangeValue(const_cast<Position*>(position), move) >= 0;
}

} // namespace

int searchNullMoveVerification(SearchContext* context, int alpha, int beta, int ply, int depth,
                               Move hashMove, PrincipalVariation* line)
{
    // 1. Nothing searched yet; node count, time check and stop handling as
    //    in the main search.
    NodeStart node;
    int best = NO_VALUE;
    if (!startNode(context, ply, line, &node))
        return 0;
    Position* position = node.position;
    const int side = node.side;
    const bool inCheck = node.inCheck;

    // 2. Deep enough: no move is made from here on.
    if (ply >= SEARCH_PLY_LIMIT) {
        EvaluationState state;
        return evaluatePosition(position, &state, context->pawnHashTable, context->evalHashTable);
    }

    // 3. Repetition; no fifty-move test, no tables, no mate-distance bounds.
    if (isRepeatedInKeyHistory(context))
        return context->drawValue[side];

    // 4. The standard plan (evasions in check) with the killers as they stand
    //    and the hash move first.
    PlyRecord* record = &context->board.plyRecords[ply];
    MoveList list;
    initMoveList(&list, position, context->killerMoves[ply], context->historyValues, hashMove,
                 inCheck);
    savePlyState(&context->board);
    PrincipalVariation childLine;
    childLine.moves[0] = (uint16_t)NO_MOVE;
    childLine.length = 0;

    // 5. Every legal move, a checking move without losing depth.
    bool anyLegal = false;
    for (Move move = getNextMove(&list); move != NO_MOVE; move = getNextMove(&list)) {
        if (!makeLegalSearchMove(&context->board, move))
            continue;
        anyLegal = true;
        const bool givesCheck = !isNotInCheck(position);
        record->givesCheck = givesCheck ? 1 : 0;
        const int v = -searchNode(context, -beta, -alpha, ply + 1, givesCheck ? depth : depth - 2,
                                  false, false, &childLine);
        unmakeMove(&context->board);
        if (isUnwinding(context))
            return 0;
        if (takeMoveValue(v, move, &best, &alpha, beta, &childLine, line, node.collectLines) ==
            moveCutOff)
            return v;
    }

    // 6. No legal move: stalemate (the node is not in check).
    return anyLegal ? best : context->drawValue[side];
}

bool isThreatConnected(Move previousMove, Move threatMove, const Position* position)
{
    const int af = getFromSquare(previousMove);
    const int at = getToSquare(previousMove);
    const int bf = getFromSquare(threatMove);
    const int bt = getToSquare(threatMove);

    // The piece that just moved makes the threat, unless it only goes back
    // or, for a slider, continues along the line it came on.
    if (bf == at) {
        if (bt == af)
            return false;
        if (!isSlider(position->board[at]))
            return kingDistance[af][bt] >= 2;
        return !testSquare(beyondMask[at][af], bt) && !testSquare(beyondMask[af][at], bt);
    }
    // The move opened the line of a sliding threat.
    if (isSlider(position->board[bf]) && testSquare(betweenMask[bf][bt], af))
        return true;
    // The threat goes to the square the move left.
    return bt == af;
}

bool isThreatParried(Move move, Move threatMove, const Position* position)
{
    const int mf = getFromSquare(move);
    const int mt = getToSquare(move);
    const int tf = getFromSquare(threatMove);
    const int tt = getToSquare(threatMove);
    const int mover = position->board[mf];
    const int attacker = position->board[tf];
    const int target = position->board[tt];

    // The threatened piece moves away to a safe square.
    if (mf == tt && isSafeMove(position, move))
        return true;
    // Safe interposition on the line of a sliding threat.
    if (isSlider(attacker) && pieceValue[attacker] >= pieceValue[mover] &&
        kingDistance[tf][tt] >= 2 && testSquare(betweenMask[tf][tt], mt) &&
        isSafeMove(position, move))
        return true;
    // Safe defence of a threatened piece worth no more than its attacker.
    if (pieceValue[target] > 0 && pieceValue[target] <= pieceValue[attacker]) {
        const Bitboard occupancy = position->occupied;
        if (testSquare(getPieceAttacks(mt, mover, occupancy), tt) &&
            !testSquare(getPieceAttacks(mf, mover, occupancy), tt) && isSafeMove(position, move))
            return true;
    }
    return false;
}
