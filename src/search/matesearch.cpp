// Matesearch: fixed-depth mate search over null windows at mate scores.
#include "search/matesearch.h"

#include <atomic>

#include "core/attacks.h"
#include "core/bitboard.h"
#include "core/makemove.h"
#include "core/move.h"
#include "core/movegeneration.h"
#include "core/movepicker.h"
#include "core/position.h"
#include "core/tools.h"
#include "search/hash.h"
#include "search/history.h"
#include "search/rootsearch.h"
#include "search/searchcontext.h"

namespace {

// -30000: mated at the root, and the mark of a node without a searched move.
constexpr int NO_VALUE = -VALUE_MATE;

// The attacker's last ply: at most 8 pawns x 3 targets x 3 pieces.
constexpr int MAX_UNDERPROMOTIONS = 72;

// The tables a mate search has filled since they were last cleared (the
// engine has two; a few slots more cost nothing).
constexpr int MARKED_TABLE_SLOTS = 4;
std::atomic<HashTable*> tablesWithMateEntries[MARKED_TABLE_SLOTS];

// Remembers that a mate search fills the table.
void markTableWithMateEntries(HashTable* table)
{
    for (auto& slot : tablesWithMateEntries)
        if (slot.load() == table)
            return;
    for (auto& slot : tablesWithMateEntries) {
        HashTable* empty = nullptr;
        if (slot.compare_exchange_strong(empty, table))
            return;
    }
    // No slot left (never with the engine's two tables): forget the oldest
    // mark, whose table is cleared now instead of later.
    HashTable* oldest = tablesWithMateEntries[0].exchange(table);
    if (oldest != nullptr && oldest != table)
        clearHashTable(oldest);
}

inline int signedMoveValue(Move move) { return (int16_t)(uint16_t)(move >> 16); }

int64_t readProcessTime()
{
    int64_t t;
    do
        t = getProcessTimeMs();
    while (t < 0);
    return t;
}

// The stop flag turns a running search into a stopped one; the search
// unwinds as soon as its state is no longer running.
bool mustUnwind(SearchContext* context)
{
    if (isStopRequested(context) && getSearchState(context) == searchRunning)
        setSearchState(context, searchStopped);
    return getSearchState(context) != searchRunning;
}

// The moves of one node. At the attacker's last ply the checking plan
// returns captures and checking moves but drops underpromotions, and a
// knight promotion can be the only mate: those follow the picker's moves.
struct MateMoveSource {
    MoveList list;
    bool lastPly;
    bool underpromotionsReady;
    int underpromotionCount;
    int nextUnderpromotion;
    Move underpromotions[MAX_UNDERPROMOTIONS];
};

void initMateMoveSource(MateMoveSource* source, SearchContext* context, Move* killers,
                        Move hashMove, bool inCheck, int depth)
{
    Position* position = &context->board.position;
    source->lastPly = depth == 1;
    source->underpromotionsReady = false;
    source->underpromotionCount = 0;
    source->nextUnderpromotion = 0;
    if (source->lastPly)
        initCheckingMoveList(&source->list, position, context->historyValues);
    else
        initMoveList(&source->list, position, killers, context->historyValues, hashMove, inCheck);
}

// Rook, bishop and knight promotions of the side to move, by push onto an
// empty square or by capture.
int generateUnderpromotions(const Position* p, Move* moves)
{
    static const int pieces[3] = {ROOK, BISHOP, KNIGHT};
    const int c = p->activeColor;
    Bitboard pawns = p->piecesOfCode[PAWN | c] & rankMask[c == WHITE ? 6 : 1];
    int count = 0;
    while (pawns) {
        int from = popHighestSquare(&pawns);
        int ahead = c == WHITE ? from + 8 : from - 8;
        Bitboard targets = pieceAttacks[PAWN | c][from] & p->piecesOfColor[1 - c];
        if (p->board[ahead] == NO_PIECE)
            targets |= squareMask[ahead];
        while (targets) {
            int to = popHighestSquare(&targets);
            for (int piece : pieces)
                if (count < MAX_UNDERPROMOTIONS)
                    moves[count++] = packMove(from, to, piece);
        }
    }
    return count;
}

// The next move to try, or NO_MOVE when the node has no more.
Move nextMateMove(MateMoveSource* source)
{
    Move move = getNextMove(&source->list);
    if (!isSameMove(move, NO_MOVE) || !source->lastPly)
        return move;
    if (!source->underpromotionsReady) {
        source->underpromotionCount =
            generateUnderpromotions(source->list.position, source->underpromotions);
        source->underpromotionsReady = true;
    }
    if (source->nextUnderpromotion < source->underpromotionCount)
        return source->underpromotions[source->nextUnderpromotion++];
    return NO_MOVE;
}

// Value of a node at the attacker's last ply where no checking move could
// be tried: mated only when the side is in check and has no way out at
// all. A side in check with legal moves that give no check fails to mate
// like any other, and so does a side not in check (its draw value).
int valueWithoutCheckingMove(const SearchContext* context, bool inCheck, int ply)
{
    const Position* position = &context->board.position;
    if (inCheck)
        return isCheckmate(position) ? ply - VALUE_MATE : 0;
    return context->drawValue[position->activeColor];
}

// History value and killer of a quiet best move.
void rewardQuietMove(SearchContext* context, Move bestMove, int depth)
{
    const Position* position = &context->board.position;
    Move move = bestMove & 0xffffu;
    // Killer of this ply with the moving piece's code in its value bits.
    Move killer = move | ((Move)position->board[getFromSquare(move)] << 16);
    addKillerMove(context->killerMoves[context->board.ply], killer);
    // History value grows by depth squared (16-bit addition).
    int index = getHistoryIndex(move, position);
    context->historyValues[index] = (uint16_t)(context->historyValues[index] + depth * depth);
    // Past the limit the whole table is halved.
    if (context->historyValues[index] > HISTORY_LIMIT)
        halveHistoryValues(context);
}

// The line starts with the best move and has the value of a mate within
// N moves.
bool isMateLine(const PrincipalVariation* line, Move bestMove, int n)
{
    return line->length > 0 && isSameMove(line->moves[0], bestMove) &&
           line->value >= VALUE_MATE + 1 - 2 * n;
}

} // namespace

void forgetMateSearchEntries(HashTable* table)
{
    if (table == nullptr)
        return;
    for (auto& slot : tablesWithMateEntries) {
        HashTable* expected = table;
        if (slot.compare_exchange_strong(expected, nullptr)) {
            clearHashTable(table);
            return;
        }
    }
}

bool isCheckmate(const Position* position)
{
    // 1. Own and enemy pieces, the king, the occupancy without the king,
    //    and the own pieces pinned to the king.
    const int c = position->activeColor;
    const int o = getOpponent(c);
    const int k = position->kingSquare[c];
    const Bitboard own = position->piecesOfColor[c];
    const Bitboard reduced = position->occupied & ~squareMask[k];
    const Bitboard pinned = getPiecesPinnedBy(position, o);

    // 2. A king step to a square no enemy piece attacks once the king has
    //    left its square (so a slider's line through it counts).
    Bitboard steps = getKingAttacks(k) & ~own;
    while (steps) {
        int square = popHighestSquare(&steps);
        if (getAttackers(position, square, o, reduced) == 0)
            return false;
    }

    // 3. A double check cannot be met but by the king.
    Bitboard checkers = getAttackers(position, k, o, position->occupied);
    if (checkers == 0)
        return false;
    if (countSquares(checkers) >= 2)
        return true;
    Bitboard checkerBoard = checkers;
    const int checker = popHighestSquare(&checkerBoard);
    const Bitboard defenders = own & ~squareMask[k] & ~pinned;

    // 4. Capture of the checker by an unpinned piece other than the king.
    if (getAttackers(position, checker, c, position->occupied) & defenders)
        return false;

    // 5. En-passant capture of a checking pawn.
    const int ep = position->enPassantSquare;
    if (pieceType(position->board[checker]) == PAWN && ep >= 0 &&
        (getAttackers(position, ep, c, position->occupied) & position->piecesOfCode[PAWN | c] &
         defenders))
        return false;

    // 6. Interposition on the line of a checking slider.
    const int checkerType = pieceType(position->board[checker]);
    if (checkerType == ROOK || checkerType == BISHOP || checkerType == QUEEN) {
        Bitboard line = betweenMask[checker][k];
        while (line) {
            int square = popHighestSquare(&line);
            if (getPiecesReachingSquare(position, square, c) & defenders)
                return false;
        }
    }

    // 7. No way out.
    return true;
}

int searchMateNode(SearchContext* context, int alpha, int beta, int ply, int depth,
                   PrincipalVariation* line)
{
    Position* position = &context->board.position;
    line->length = 0;

    // 1. A stopped search unwinds; its values are never used or stored.
    if (mustUnwind(context))
        return 0;

    // 2. Start of the node: whether it is in check, alpha at entry (it decides the
    // stored bound), nothing searched yet.
    const bool inCheck = !isNotInCheck(position);
    const int alphaAtEntry = alpha;
    int best = NO_VALUE;
    Move bestMove = NO_MOVE;
    Move hashMove = NO_MOVE;

    // 3. A position repeated in the line scores 0 (nothing is stored).
    if (isRepeatedInKeyHistory(context))
        return 0;

    // 4. Transposition table: the stored move to try first, and the stored
    //    value where its depth and bound answer this window.
    HashEntry found;
    if (probeHashEntry(context->hashTable, position->hashValue, &found) != nullptr) {
        Move stored = (Move)(getHashMove(&found) & 0xffff);
        if (!isSameMove(stored, NO_MOVE) && isMovePseudoLegal(position, stored)) {
            hashMove = stored;
            line->moves[0] = (uint16_t)stored;
            line->length = 1;
        }
        int storedDepth = (int8_t)(uint8_t)getHashDepth(&found);
        if (storedDepth >= depth) {
            int value = adjustMateValueFromHash((int16_t)(uint16_t)getHashValue(&found), ply);
            int bound = (int)(getHashFlag(&found) & 0xff);
            if (bound == exactValue || (bound == upperBound && value <= alpha) ||
                (bound == lowerBound && value >= beta))
                return value;
        }
    }

    // 5. Killers of two plies up fill this ply's slots 2 and 3.
    const int boardPly = context->board.ply;
    Move* killers = context->killerMoves[boardPly];
    if (boardPly >= 2) {
        killers[2] = context->killerMoves[boardPly - 2][0];
        killers[3] = context->killerMoves[boardPly - 2][1];
    } else {
        killers[2] = NO_MOVE;
        killers[3] = NO_MOVE;
    }

    // 6. The node's moves: only checks at the attacker's last ply.
    MateMoveSource source;
    initMateMoveSource(&source, context, killers, hashMove, inCheck, depth);
    savePlyState(&context->board);

    // 7. Each legal move in picker order.
    PrincipalVariation childLine;
    for (;;) {
        Move move = nextMateMove(&source);
        if (isSameMove(move, NO_MOVE))
            break;
        // 8. Count, make, and skip illegal moves.
        addNodes(context, 1);
        if (!makeLegalSearchMove(&context->board, move))
            continue;
        int value;
        childLine.length = 0;
        if (depth == 1) {
            // 9. Last attacking move: a check, judged by the mate test.
            if (isNotInCheck(position)) {
                unmakeMove(&context->board);
                continue;
            }
            value = isCheckmate(position) ? VALUE_MATE - 1 - ply : 0;
        } else if (depth <= 0) {
            // 10. Below the last ply (the root's children when N = 1): any
            //     legal move escapes.
            value = 0;
        } else {
            // 11. One ply deeper with the window turned round.
            value = -searchMateNode(context, -beta, -alpha, ply + 1, depth - 1, &childLine);
        }
        // 12. Take back; keep the best move and cut off at beta.
        unmakeMove(&context->board);
        if (mustUnwind(context))
            return 0;
        if (value > best) {
            best = value;
            prependPvMove(&childLine, line, move);
            if (value > alpha) {
                alpha = value;
                bestMove = move & 0xffffu;
                if (value >= beta)
                    break;
            }
        }
    }

    // 13. No move searched: mated, stalemated, or (last ply) no check to give.
    if (best == NO_VALUE) {
        if (depth == 1)
            best = valueWithoutCheckingMove(context, inCheck, ply);
        else
            best = inCheck ? ply - VALUE_MATE : context->drawValue[position->activeColor];
    }

    // 14. A quiet best move orders the next iterations.
    if (!isSameMove(bestMove, NO_MOVE) && isQuietMove(bestMove, position))
        rewardQuietMove(context, bestMove, depth);

    // 15. Store the result with its bound.
    int bound = best >= beta ? lowerBound : best > alphaAtEntry ? exactValue : upperBound;
    storeHashEntry(context->hashTable, position->hashValue, adjustMateValueForHash(best, ply),
                   depth, toStoredMove(bestMove), bound);
    return best;
}

int searchMateRoot(SearchContext* context, int alpha, int beta, int depth, MoveList* mates)
{
    Position* position = &context->board.position;

    // 1. Whether the root is in check decides its move source.
    const bool inCheck = !isNotInCheck(position);

    // 2. The root's moves: only checks when one move is left.
    MateMoveSource source;
    initMateMoveSource(&source, context, context->killerMoves[0], NO_MOVE, inCheck, depth);
    savePlyState(&context->board);

    // 3. Every root move with the same window, which is never narrowed, so
    //    that every mating move is found.
    int best = NO_VALUE;
    PrincipalVariation childLine;
    for (;;) {
        Move move = nextMateMove(&source);
        if (isSameMove(move, NO_MOVE))
            break;
        // 4. Count, make, skip illegal moves.
        addNodes(context, 1);
        if (!makeLegalSearchMove(&context->board, move))
            continue;
        // 5. With one move left only a check can mate.
        if (depth == 1 && isNotInCheck(position)) {
            unmakeMove(&context->board);
            continue;
        }
        // 6. Search the reply with one move fewer left.
        childLine.length = 0;
        int value = -searchMateNode(context, -beta, -alpha, 1, depth - 1, &childLine);
        unmakeMove(&context->board);
        // A move whose search was cut short by a stop has no value.
        if (mustUnwind(context))
            break;
        move = move & 0xffffu;
        setMoveValue(&move, value);
        // 7. The best root line so far (ties go to the later move).
        bool newLine = value >= best;
        if (newLine) {
            context->principalVariation.value = value;
            best = value;
            prependPvMove(&childLine, &context->principalVariation, move);
        }
        // 8. A mate within the iteration's depth: into the list. The best
        //     move follows the principal variation, so a longer mate found
        //     after a shorter one is listed but does not replace it.
        if (value > alpha) {
            if (mates->count < MOVE_LIST_SIZE)
                mates->moves[mates->count++] = move;
            if (newLine)
                context->bestMove = move;
            if (context->eventHandler != nullptr) {
                context->currentTime = getTimeMs();
                context->eventHandler(newBestMove, context);
            }
        }
    }

    // 9. No legal move searched: mated, stalemated, or no check to give.
    if (best != NO_VALUE)
        return best;
    if (depth == 1)
        return valueWithoutCheckingMove(context, inCheck, 0);
    return inCheck ? NO_VALUE : context->drawValue[position->activeColor];
}

void runMateSearch(SearchContext* context, MoveList* mates, int mateMoves)
{
    // The last move is made at ply 2N - 2: N stays within the ply records.
    const int n = mateMoves > MATE_SEARCH_MAX_MOVES ? MATE_SEARCH_MAX_MOVES : mateMoves;

    // 1. Clocks, and a report record that starts empty.
    context->startTime = getTimeMs();
    context->startProcessTime = readProcessTime();
    context->currentTime = context->startTime + 1;
    context->tablebaseHits = 0;
    context->pvLinesSent = 0;
    context->principalVariation.length = 0;
    context->principalVariation.value = 0;

    // 2. A cleared table: nothing of another search answers a mate question.
    clearHashTable(context->hashTable);
    markTableWithMateEntries(context->hashTable);

    // 3. The legal root moves, counted. Until a mate is found the best move
    //    is the first of them, so the answer is always a legal move.
    buildRootMoveList(context, mates);
    context->numberOfRootMoves = mates->count;
    context->bestMove = mates->count > 0 ? (mates->moves[0] & 0xffffu) : NO_MOVE;
    setSearchState(context, searchRunning);
    mates->count = 0;

    // 4. History values order the moves from one iteration to the next.
    clearHistoryValues(context);

    // 5. Iterations 1..N, each with its null window at the mate in n.
    PrincipalVariation mateLine = context->principalVariation;
    for (int i = 1; i <= n; i++) {
        context->iteration = 2 * i - 1;
        context->selectiveDepth = context->iteration;
        searchMateRoot(context, VALUE_MATE - 2 * i, VALUE_MATE + 1 - 2 * i, 2 * i - 1, mates);
        // The line of the best mate so far, kept for a stop in a later
        // iteration that leaves a non-mating line behind.
        if (isMateLine(&context->principalVariation, context->bestMove, n))
            mateLine = context->principalVariation;
        if (mustUnwind(context))
            break;
    }

    // 6. The search is over: the clocks stop and the state says so before the
    // list is pruned and the result reported.
    context->finishTime = getTimeMs();
    context->currentTime = context->finishTime;
    setSearchState(context, searchStopped);
    context->finishProcessTime = readProcessTime();

    // 7. The list keeps its entries that mate within N moves: all of them.
    int kept = 0;
    for (int i = 0; i < mates->count; i++)
        if (signedMoveValue(mates->moves[i]) >= VALUE_MATE + 1 - 2 * n)
            kept++;
    mates->count = kept;

    // The answer agrees with the line reported: the best mate's line, or
    // without a mate the best root line found (the first root move when
    // none was completed).
    PrincipalVariation* pv = &context->principalVariation;
    if (mates->count > 0) {
        if (!isMateLine(pv, context->bestMove, n))
            *pv = mateLine;
    } else if (pv->length > 0) {
        context->bestMove = pv->moves[0];
        setMoveValue(&context->bestMove, pv->value);
    } else if (context->numberOfRootMoves == 0) {
        const Position* root = &context->board.position;
        pv->value = isNotInCheck(root) ? context->drawValue[root->activeColor] : NO_VALUE;
    }

    // 8. The end is reported once, after the list is final.
    if (context->eventHandler != nullptr)
        context->eventHandler(searchFinished, context);
}
