/*
 * Turns the move generators and the move picker into plain vectors of moves that tests can
 * compare. Some results are cut to bits 0-15 and sorted, so that they compare with ==; others keep
 * whole move words in the order they were produced. The functions that take a BoardContext play
 * moves on it and take back those that were made.
 */
#include "picker_testing.h"

#include <algorithm>

#include "core/attacks.h"
#include "core/bitboard.h"
#include "core/makemove.h"
#include "core/movepicker.h"
#include "core/position.h"
#include "perft.h"

std::vector<Move> drainMoveList(MoveList* list)
{
    std::vector<Move> moves;
    Move move;
    // A bound, so that a picker that never ends fails instead of hanging.
    while ((move = getNextMove(list)) != NO_MOVE && moves.size() < 1000)
        moves.push_back(move);
    return moves;
}

std::string moveName(Move move)
{
    std::string name;
    for (int square : {getFromSquare(move), getToSquare(move)}) {
        // The low three bits of a square are its file and the bits above them its rank: square 12
        // gives 12 & 7 = 4, 'e', and 12 >> 3 = 1, '2', so "e2".
        name += (char)('a' + (square & 7));
        name += (char)('1' + (square >> 3));
    }
    switch (getPromotionPiece(move)) {
    case QUEEN:
        name += 'q';
        break;
    case ROOK:
        name += 'r';
        break;
    case BISHOP:
        name += 'b';
        break;
    case KNIGHT:
        name += 'n';
        break;
    default:
        break;
    }
    return name;
}

std::string moveNames(const std::vector<Move>& moves)
{
    std::string names;
    for (Move move : moves) {
        if (!names.empty())
            names += ' ';
        names += moveName(move);
    }
    return names;
}

std::vector<Move> sortedMoveBits(const std::vector<Move>& moves)
{
    // The value bits above bit 15 would make the same move from two sources differ, so they go
    // before the sort.
    std::vector<Move> bits;
    for (Move move : moves)
        bits.push_back(move & 0xffff);
    std::sort(bits.begin(), bits.end());
    return bits;
}

bool hasRepeatedMove(const std::vector<Move>& moves)
{
    // Sorting puts equal moves next to each other, so comparing neighbours finds any repeat.
    std::vector<Move> bits = sortedMoveBits(moves);
    return std::adjacent_find(bits.begin(), bits.end()) != bits.end();
}

std::vector<Move> legalMoveSet(const Position* position)
{
    Move moves[PERFT_MOVE_CAPACITY];
    const int n = generateLegalMoves(position, moves);
    return sortedMoveBits(std::vector<Move>(moves, moves + n));
}

std::vector<Move> pseudoLegalMoves(const Position* position)
{
    Move candidates[PERFT_MOVE_CAPACITY];
    const int n = generateCandidateMoves(position, candidates);
    std::vector<Move> moves;
    for (int i = 0; i < n; i++)
        if (isMovePseudoLegal(position, candidates[i]))
            moves.push_back(candidates[i]);
    return moves;
}

std::vector<Move> checkingMovesByMaking(BoardContext* context, bool includeCaptures)
{
    const Position* p = &context->position;
    std::vector<Move> checks;
    // The list is complete before the first move is made. That matters because p points into the
    // context, whose position changes with makeMove; from, to and capture are read before it for
    // the same reason.
    for (Move move : pseudoLegalMoves(p)) {
        const int from = getFromSquare(move), to = getToSquare(move);
        const bool pawn = pieceType(p->board[from]) == PAWN;
        const bool capture = p->board[to] != 0;
        // An en passant capture lands on an empty square, so capture does not show it; the change
        // of file does.
        if (pawn && (getPromotionPiece(move) || (from & 7) != (to & 7)))
            continue; // pawn captures (en passant too) and promotions
        if (capture && !includeCaptures)
            continue;
        // A negative result skips unmakeMove as well: only moves that were made are taken back.
        if (makeMove(context, move) < 0)
            continue;
        // A king next to the other king "checks" only illegally: the check
        // must come from another piece.
        const Position* after = &context->position;
        // Only the destination square is masked out, so a rook that checks after castling, or a
        // piece the king uncovers, still counts.
        const bool kingMove = pieceType(after->board[to]) == KING;
        const Bitboard checkers = getAttackers(after, after->kingSquare[after->activeColor],
                                               getOpponent(after->activeColor), after->occupied);
        if (checkers & ~(kingMove ? squareMask[to] : 0))
            checks.push_back(move);
        unmakeMove(context);
    }
    return checks;
}

std::vector<Move> legalMovesOfList(BoardContext* context, MoveList* list)
{
    std::vector<Move> legal;
    savePlyState(context);
    Move move;
    int guard = 0;
    while ((move = getNextMove(list)) != NO_MOVE && guard++ < 1000) {
        const int made = makeSearchMove(context, move);
        if (made < 0)
            continue;
        // Any result that is not negative is undone below, whether or not the move enters the
        // list.
        if (made == MAKE_DONE && isPositionLegal(&context->position))
            legal.push_back(move);
        unmakeMove(context);
    }
    return legal;
}
