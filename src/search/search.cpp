// Search: the recursive alpha-beta search below the root.
#include "search/search.h"

#include "core/attacks.h"
#include "core/bitboard.h"
#include "core/makemove.h"
#include "core/move.h"
#include "core/movepicker.h"
#include "core/position.h"
#include "evaluation/bitbase.h"
#include "evaluation/evaluation.h"
#include "search/hash.h"
#include "search/history.h"
#include "search/matesearch.h"
#include "search/quiescence.h"
#include "search/searchcontext.h"
#include "search/timecheck.h"
#include "search/verification.h"
#include "tablebase/probe.h"
#include "tablebase/registration.h"

namespace {

// Depths are in half plies (2 units a ply).
constexpr int NO_VALUE = -VALUE_MATE; // no move searched yet
constexpr int TIME_CHECK_MASK = TIME_CHECK_PERIOD - 1;
constexpr int FIFTY_MOVE_PLIES = 100;
// Largest tables probed in the search, and the depth from which non-PV nodes
// probe: a probe reads a file, so shallow nodes would pay more than they gain.
constexpr int TABLEBASE_MEN = 5;
constexpr int TABLEBASE_DEPTH = 12;
// From 4 plies on a king-and-pawn ending the evaluation scores as a draw
// ends the node at once; shallower subtrees are cheap enough to search.
constexpr int KING_PAWN_DRAW_DEPTH = 8;
// The null move from 2 plies on; shallower nodes gain too little from it.
constexpr int NULL_MOVE_DEPTH = 4;
// Zugzwang guard: without 6 moves of unpinned pieces passing may be the best
// move, and the null move would cut off wrongly.
constexpr int NULL_MOVE_MOBILITY = 6;
// Threat detection from 3 plies on: a threat found forbids reductions, which
// costs nodes that shallow nodes cannot repay.
constexpr int THREAT_DEPTH = 6;
// Internal iterative deepening from 3 plies on, 2 plies shallower: a first
// move for a PV node without one, worth its extra search only in deep nodes.
constexpr int IID_DEPTH = 6;
constexpr int IID_REDUCTION = 4;
// Futility and history pruning up to 6 plies: deeper, a wrongly pruned move
// would cost too much.
constexpr int PRUNING_DEPTH = 12;
// Late moves are reduced by one ply from 3 plies on: a larger reduction would
// save more nodes and miss more quiet resources.
constexpr int REDUCTION_DEPTH = 6;
constexpr int REDUCTION = 2;
constexpr int MAX_QUIET_MOVES = 250; // more than the legal moves of any position

// Static evaluation of the context's position with its caches.
int evaluateNode(SearchContext* context)
{
    EvaluationState state;
    return evaluatePosition(&context->board.position, &state, context->pawnHashTable,
                            context->evalHashTable);
}

// The static evaluation of a node, computed when a step first needs it and
// reused by the later steps. The value is a function of the position alone
// (the caches keep full keys), and the position is the node's own again at
// every step: the null move and the searches in between are taken back.
struct StaticValue {
    bool known;
    int value;
};

int getStaticValue(SearchContext* context, StaticValue* node)
{
    if (!node->known) {
        node->value = evaluateNode(context);
        node->known = true;
    }
    return node->value;
}

// Side to move has a pawn one step from promotion.
bool hasPawnOnSeventh(const Position* p)
{
    const int c = p->activeColor;
    return (p->piecesOfCode[PAWN | c] & rankMask[c == WHITE ? 6 : 1]) != 0;
}

// What the main search needs to know about a move before it is made.
struct MoveClass {
    bool quiet;
    bool capturedNonPawn;
    bool recapture;
    bool recaptureOfPiece;
};

MoveClass classifyMove(const SearchContext* context, Move move, Move previousMove)
{
    const Position* p = &context->board.position;
    const int from = getFromSquare(move);
    const int to = getToSquare(move);
    const int mover = p->board[from];
    const int victim = p->board[to];
    MoveClass k;
    const bool capture = victim != NO_PIECE;
    const bool enPassant = to == p->enPassantSquare && pieceType(mover) == PAWN;
    k.quiet = !capture && getPromotionPiece(move) == 0 && !enPassant;
    k.capturedNonPawn = capture && pieceType(victim) != PAWN;
    // A recapture answers a capture on the same square; after a pass the
    // previous record holds no capture of its own.
    k.recapture = false;
    k.recaptureOfPiece = false;
    if (capture && getFromSquare(previousMove) != getToSquare(previousMove) &&
        to == getToSquare(previousMove)) {
        const PlyRecord* previous = &context->board.plyRecords[context->board.ply - 1];
        const bool previousCaptured = previous->capturedPiece != NO_PIECE;
        const bool previousEnPassant = pieceType(victim) == PAWN && to == previous->enPassantSquare;
        k.recapture = previousCaptured || previousEnPassant;
        k.recaptureOfPiece = k.recapture && k.capturedNonPawn && previousCaptured &&
                             pieceType(previous->capturedPiece) != PAWN;
    }
    return k;
}

// History pruning of a quiet move at a shallow non-PV node: skipped when it
// rarely caused a cut-off, unless it is a passer push, castling, a check or
// an answer to the threat.
bool isPrunedByHistory(const SearchContext* context, Move move, int historyIndex, int plies,
                       Move threatMove)
{
    const Position* p = &context->board.position;
    const int from = getFromSquare(move);
    const int to = getToSquare(move);
    const int mover = p->board[from];
    // Passer pushes and castling are always searched.
    if (pieceType(mover) == PAWN && isPawnPassedOn(from, to, p))
        return false;
    if (pieceType(mover) == KING && fileDistance[from][to] == 2)
        return false;
    // Cut-off rate below 60, 60, 30, 30, 20, 20 percent for plies 1..6.
    const int rate = context->historyHits[historyIndex] * 100 / context->historyTries[historyIndex];
    if (rate >= 60 / ((plies + 1) / 2))
        return false;
    // Checks, direct or discovered, are searched.
    if (doesMoveGiveCheck(move, p))
        return false;
    // So is a move that parries the threat of the failed null move.
    return threatMove == NO_MOVE || !isThreatParried(move, threatMove, p);
}

// Extension in depth units of a move that has just been made.
int getExtension(const SearchContext* context, Move move, const MoveClass* k, bool givesCheck,
                 bool inCheck, bool pvNode, int evasionCount, int depth)
{
    const Position* p = &context->board.position;
    const int to = getToSquare(move);
    const int moved = p->board[to];
    int e = 0;
    // Forced evasions in a PV node, else the recapture of a piece.
    if (inCheck && pvNode && evasionCount >= 1 && evasionCount <= 2)
        e = evasionCount == 1 ? 2 : 1;
    else if (k->recaptureOfPiece)
        e = 1;
    // Checks a full ply; in a PV node also advanced or passed pawns,
    // recaptures and captures of pieces deep or into thin endings.
    if (givesCheck)
        return 2;
    if (!pvNode)
        return e;
    if (pieceType(moved) == PAWN) {
        const int colour = colourOf(moved);
        const int rank = colour == WHITE ? rankOf(to) : 7 - rankOf(to);
        if (rank >= 5 || isPassedPawn(p, to, colour))
            return 2;
    }
    if (k->recapture)
        return 2;
    if (k->capturedNonPawn) {
        const int white = getNonPawnCount(p, WHITE);
        if (depth >= 12 || (white <= 2 && white == getNonPawnCount(p, BLACK)))
            return 2;
    }
    return e;
}

} // namespace

// A search unwinding after a stop (from iteration 2 on, or in iteration 1
// once it has a best move when the clock is nearly empty): its values are void.
bool isUnwinding(const SearchContext* context)
{
    if (getSearchState(context) == searchRunning)
        return false;
    return context->iteration > 1 || (context->lowClock && !isSameMove(context->bestMove, NO_MOVE));
}

bool enterSearchNode(SearchContext* context)
{
    addNodes(context, 1);
    if ((getNodeCount(context) & TIME_CHECK_MASK) == 0)
        checkTime(context);
    if (isStopRequested(context) && !isSameMove(context->bestMove, NO_MOVE))
        setSearchState(context, searchStopped);
    return isUnwinding(context);
}

// Stores a node's result with its bound, unless the search is unwinding;
// returns the value to hand back (0 while unwinding).
static int storeNodeResult(SearchContext* context, int value, Move bestMove, int alphaPassedIn,
                           int beta, int ply, int plies)
{
    if (isUnwinding(context))
        return 0;
    const int bound = value <= alphaPassedIn ? upperBound : value < beta ? exactValue : lowerBound;
    storeHashEntry(context->hashTable, context->board.position.hashValue,
                   adjustMateValueForHash(value, ply), plies, bestMove, bound);
    return value;
}

// What the null move of a node found.
enum NullMoveOutcome {
    nullMoveNoCutOff,       // the pass failed low: the node is searched
    nullMoveCutOff,         // the pass failed high in a shallow node: value, no best move
    nullMoveVerifiedCutOff, // the verification confirmed it: value, best move in the child line
    nullMoveUnwinding       // the search is being stopped
};

struct NullMoveResult {
    int value;       // the cut-off value
    Move threatMove; // the reply to the pass, NO_MOVE when none
    bool threat;     // a threat that forbids reductions in this node
};

// The null move of a node outside check and outside PV nodes: the side to
// move passes and the reply is searched 4 plies shallower. Passing that still
// fails high cuts the node off; from VERIFICATION_REDUCTION depth units on
// only after a reduced search of the node's own moves confirms it.
static NullMoveOutcome searchNullMove(SearchContext* context, int alpha, int beta, int ply,
                                      int depth, bool reduced, Move previousMove, Move hashMove,
                                      PrincipalVariation* childLine, StaticValue* staticValue,
                                      NullMoveResult* result)
{
    Position* position = &context->board.position;
    result->threatMove = NO_MOVE;
    result->threat = false;

    // 1. Pass and search 4 plies shallower; the reply found is the threat.
    makeSearchMove(&context->board, 0);
    prefetchHashBucket(context->hashTable, position->hashValue);
    context->board.plyRecords[ply].givesCheck = 0;
    const int v = -searchNode(context, -beta, -beta + 1, ply + 1, depth - NULL_MOVE_REDUCTION,
                              false, false, childLine);
    unmakeMove(&context->board);
    if (isUnwinding(context))
        return nullMoveUnwinding;
    result->threatMove = childLine->length > 0 ? (Move)childLine->moves[0] : NO_MOVE;

    // 2. Passing still fails high: a shallow node is cut off at once, with a
    //    value that never claims a mate it has not seen.
    if (v >= beta && depth <= VERIFICATION_REDUCTION) {
        result->value = v < NULL_MOVE_VALUE_CAP ? v : NULL_MOVE_VALUE_CAP;
        return nullMoveCutOff;
    }

    // 3. A deep node verifies the cut-off with its own moves, 5 plies
    //    shallower, so that a zugzwang does not cut it off wrongly.
    if (v >= beta) {
        const int u = searchNullMoveVerification(
            context, alpha, beta, ply, depth - VERIFICATION_REDUCTION, hashMove, childLine);
        if (isUnwinding(context))
            return nullMoveUnwinding;
        if (u >= beta) {
            result->value = u;
            return nullMoveVerifiedCutOff;
        }
    }

    // 4. A failed pass after a reduced move: a big threat connected with that
    //    move forbids reductions here.
    if (reduced && depth >= THREAT_DEPTH && result->threatMove != NO_MOVE &&
        isThreatConnected(previousMove, result->threatMove, position) &&
        getStaticValue(context, staticValue) - v >= context->settings.threatLimit)
        result->threat = true;
    return nullMoveNoCutOff;
}

bool startNode(SearchContext* context, int ply, PrincipalVariation* line, NodeStart* node)
{
    node->position = &context->board.position;
    node->side = node->position->activeColor;
    node->inCheck = context->board.plyRecords[ply - 1].givesCheck != 0;
    node->collectLines = context->collectLines != 0;
    line->length = 0;
    return !enterSearchNode(context);
}

int searchNode(SearchContext* context, int alpha, int beta, int ply, int depth, bool pvNode,
               bool reduced, PrincipalVariation* line)
{
    Position* position = &context->board.position;

    // 1. Working values of the node: check and the move that led here come from
    // the parent's record; nothing is searched yet.
    const int side = position->activeColor;
    const int plies = depth / 2;
    const bool collectLines = context->collectLines != 0;
    const PlyRecord* parent = &context->board.plyRecords[ply - 1];
    const bool inCheck = parent->givesCheck != 0;
    const Move previousMove = parent->currentMove;
    int bestValue = NO_VALUE;
    Move bestMove = NO_MOVE;
    Move hashMove = NO_MOVE;
    Move threatMove = NO_MOVE;
    bool futile = false;
    bool threat = false;
    int legalMoves = 0;
    int quietMoves = 0;
    int quietIndexes[MAX_QUIET_MOVES];
    StaticValue staticValue = {false, 0};
    PrincipalVariation childLine;
    childLine.moves[0] = (uint16_t)NO_MOVE;
    childLine.length = 0;
    if (context->selectiveDepth < ply + 1)
        context->selectiveDepth = ply + 1;
    line->length = 0;

    // 2. The horizon: the quiescence search takes over.
    if (depth < 2)
        return searchQuiescence(context, alpha, beta, ply, 0, pvNode, line);

    // 3. Node count, the periodic time check, and a stop honoured once the
    // root has a best move (iteration 1 always completes).
    if (enterSearchNode(context))
        return 0;

    // 4. Fifty-move rule (a checkmate on the move that completes the fifty
    //    moves ends the game first) and repetition within the half-move clock.
    if (position->halfMoveClock >= FIFTY_MOVE_PLIES)
        return isCheckmate(position) ? ply - VALUE_MATE : context->drawValue[side];
    if (isRepeatedInKeyHistory(context))
        return context->drawValue[side];

    // 5. Endgame tables, then the king-and-pawn endings the bitbase knows as
    //    drawn. A probe without a value leaves the node as if no table
    //    existed for its material.
    if (ply >= 2) {
        if ((pvNode || depth >= TABLEBASE_DEPTH) &&
            position->pieceCount[WHITE] + position->pieceCount[BLACK] <= TABLEBASE_MEN &&
            tablebasesReady) {
            const int v = probeTablebase(position);
            if (v != TB_NO_RESULT) {
                context->tablebaseHits++;
                return v == 0 ? context->drawValue[side] : v > 0 ? v - ply : v + ply;
            }
        }
        // The bitbase's own verdict: an evaluation of 0 from other terms
        // (a scaled-down rook pawn, say) is no proof of a draw.
        if (depth >= KING_PAWN_DRAW_DEPTH && isKingPawnEnding(position) &&
            probeKingPawnBitbase(position) == 0)
            return 0;
    }

    // 6. Transposition table: its move, and a cut-off outside PV nodes when
    //    the entry is deep enough and its bound decides the window.
    HashEntry entry;
    if (probeHashEntry(context->hashTable, position->hashValue, &entry) != nullptr) {
        hashMove = (Move)(getHashMove(&entry) & 0xffff);
        if (hashMove != NO_MOVE && !isMovePseudoLegal(position, hashMove))
            hashMove = NO_MOVE;
        if (hashMove != NO_MOVE && collectLines)
            prependPvMove(&childLine, line, hashMove);
        const int storedDepth = (int8_t)getHashDepth(&entry);
        if (!pvNode && depth <= 2 * storedDepth) {
            const int v = adjustMateValueFromHash((int16_t)getHashValue(&entry), ply);
            switch ((int)(getHashFlag(&entry) & 0xff)) {
            case exactValue:
                return v;
            case lowerBound:
                if (v >= beta)
                    return v >= MATE_VALUE_FOR_HASH ? beta : v;
                break;
            case upperBound:
                if (v <= alpha)
                    return v <= -MATE_VALUE_FOR_HASH ? alpha : v;
                break;
            default:
                break;
            }
        }
    }

    // 7. Deep enough: no move is made from here on.
    if (ply >= SEARCH_PLY_LIMIT)
        return getStaticValue(context, &staticValue);

    // 8. Mate-distance bounds: no result can beat a mate from this ply.
    const int alphaPassedIn = alpha;
    int boundValue;
    if (narrowToMateDistance(&alpha, &beta, ply, inCheck, &boundValue))
        return boundValue;

    // 9. The move-independent part of this ply's undo record.
    savePlyState(&context->board);

    // 10. Null move: a pass that still fails high cuts the node off (verified
    //     in deep nodes); one that fails low names the threat, and a big
    //     threat connected with a reduced move forbids reductions here.
    if (depth >= NULL_MOVE_DEPTH && !inCheck && !pvNode && alpha > NO_VALUE &&
        getNonPawnCount(position, side) > 1 &&
        countUnpinnedMobility(position, side, NULL_MOVE_MOBILITY) >= NULL_MOVE_MOBILITY) {
        NullMoveResult pass;
        const NullMoveOutcome outcome =
            searchNullMove(context, alpha, beta, ply, depth, reduced, previousMove, hashMove,
                           &childLine, &staticValue, &pass);
        if (outcome == nullMoveUnwinding)
            return 0;
        threatMove = pass.threatMove;
        threat = pass.threat;
        if (outcome == nullMoveCutOff)
            return storeNodeResult(context, pass.value, NO_MOVE, alphaPassedIn, beta, ply, plies);
        if (outcome == nullMoveVerifiedCutOff) {
            bestMove = childLine.length > 0 ? (Move)childLine.moves[0] : NO_MOVE;
            *line = childLine;
            if (bestMove != NO_MOVE && isQuietMove(bestMove, position))
                quietIndexes[quietMoves++] = getHistoryIndex(bestMove, position);
            updateHistoryAndKillers(context, bestMove, pass.value, beta, plies, quietIndexes,
                                    quietMoves);
            return storeNodeResult(context, pass.value, bestMove, alphaPassedIn, beta, ply, plies);
        }
    }

    // 11. Internal iterative deepening finds a first move for a PV node without one.
    if (depth >= IID_DEPTH && pvNode && hashMove == NO_MOVE) {
        int v =
            searchNode(context, alpha, beta, ply, depth - IID_REDUCTION, true, false, &childLine);
        if (isUnwinding(context))
            return 0;
        if (v <= alpha) {
            searchNode(context, NO_VALUE, beta, ply, depth - IID_REDUCTION, true, false,
                       &childLine);
            if (isUnwinding(context))
                return 0;
        }
        if (childLine.length >= 1 && isMovePseudoLegal(position, (Move)childLine.moves[0]))
            hashMove = (Move)childLine.moves[0];
    }

    // 12. Node futility: far below alpha only forcing moves are tried, and
    //     the static evaluation stands for the rest.
    const bool seventhPawn = hasPawnOnSeventh(position);
    if (!pvNode && depth <= PRUNING_DEPTH && !inCheck && !seventhPawn) {
        const int margin = futilityMargin[plies - 1];
        if (evaluateMaterial(position) < alpha - margin) {
            const int e = getStaticValue(context, &staticValue);
            if (e < alpha - margin) {
                futile = true;
                bestValue = e;
            }
        }
    }

    // 13. Killers of two plies up as the second pair.
    PlyRecord* record = &context->board.plyRecords[ply];
    Move* killers = context->killerMoves[ply];
    killers[2] = ply >= 2 ? context->killerMoves[ply - 2][0] : NO_MOVE;
    killers[3] = ply >= 2 ? context->killerMoves[ply - 2][1] : NO_MOVE;

    // 14. The staged list: no plain quiet moves in a futile node.
    MoveList list;
    if (futile)
        initReducedMoveList(&list, position, killers, context->historyValues, hashMove, inCheck);
    else
        initMoveList(&list, position, killers, context->historyValues, hashMove, inCheck);
    const bool historyPruning = depth <= PRUNING_DEPTH && !pvNode && !inCheck && !seventhPawn;
    const int quietMovesBeforePruning = plies + (plies & 1);
    int evasionCount = 0;

    // 15. The move loop, one move at a time in the picker's stage order.
    for (Move move = getNextMove(&list); move != NO_MOVE; move = getNextMove(&list)) {
        const int stage = moveStageSequence[list.stageIndex];
        if (stage == stageEvasions)
            evasionCount = list.count;

        // 16. Classify the move before it is made.
        const MoveClass k = classifyMove(context, move, previousMove);
        const int historyIndex = k.quiet ? getListHistoryIndex(&list, move) : 0;

        // 17. History pruning of late quiet moves that rarely cut off.
        if (historyPruning && k.quiet && quietMoves >= quietMovesBeforePruning &&
            bestValue > -MATE_VALUE_FOR_HASH &&
            isPrunedByHistory(context, move, historyIndex, plies, threatMove))
            continue;

        // 18. Make it; a move that leaves the king attacked is no move.
        if (!makeLegalSearchMove(&context->board, move))
            continue;
        prefetchHashBucket(context->hashTable, position->hashValue);
        const bool givesCheck = !isNotInCheck(position);
        record->givesCheck = givesCheck ? 1 : 0;

        // 19. Extensions of checks, forced evasions, recaptures and pawn pushes; the
        // child searches a ply less plus the extension.
        const int extension =
            getExtension(context, move, &k, givesCheck, inCheck, pvNode, evasionCount, depth);
        int newDepth = depth + extension - 2;

        // 20. Late-move reduction of quiet and late moves in non-PV nodes.
        bool reduceMove = false;
        if (!inCheck && extension == 0 && legalMoves >= 3 && depth >= REDUCTION_DEPTH &&
            stage != stageCaptures &&
            !isPawnPassedOn(getToSquare(move), getToSquare(move), position) && !pvNode && !threat) {
            newDepth -= REDUCTION;
            reduceMove = true;
        }

        // 21. Principal-variation search of the move; a stopped child is
        //     not searched again, its value is void.
        int v;
        if (pvNode && bestValue > NO_VALUE) {
            v = -searchNode(context, -alpha - 1, -alpha, ply + 1, newDepth, false, false,
                            &childLine);
            if (v > alpha && !isUnwinding(context))
                v = -searchNode(context, -beta, -alpha, ply + 1, newDepth, true, false, &childLine);
        } else {
            v = -searchNode(context, -beta, -alpha, ply + 1, newDepth, pvNode, reduceMove,
                            &childLine);
            if (reduceMove && v > alpha && !isUnwinding(context))
                v = -searchNode(context, -beta, -alpha, ply + 1, depth - 2, pvNode, false,
                                &childLine);
        }

        // 22. Take it back and count it; a stop discards the value.
        unmakeMove(&context->board);
        legalMoves++;
        if (k.quiet && quietMoves < MAX_QUIET_MOVES)
            quietIndexes[quietMoves++] = historyIndex;
        if (isUnwinding(context))
            return 0;

        // 23. A better move; beyond beta the node is cut off.
        const MoveOutcome outcome =
            takeMoveValue(v, move, &bestValue, &alpha, beta, &childLine, line, collectLines);
        if (outcome >= moveRaisedAlpha)
            bestMove = move & 0xffff;
        if (outcome == moveCutOff)
            break;
    }

    // 24. No legal move: mated in check, else stalemate. A futile node keeps
    //     its static value.
    if (bestValue == NO_VALUE)
        bestValue = inCheck ? ply - VALUE_MATE : context->drawValue[side];

    // 25. History and killers learn from the best move; the result is stored.
    updateHistoryAndKillers(context, bestMove, bestValue, beta, plies, quietIndexes, quietMoves);
    return storeNodeResult(context, bestValue, bestMove, alphaPassedIn, beta, ply, plies);
}
