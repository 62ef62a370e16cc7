// Search: the recursive alpha-beta search of every node below the root.
//
// Principal-variation search with draw detection, the transposition table,
// mate-distance bounds, a verified null move with threat analysis, internal
// iterative deepening, node futility, history pruning of quiet moves, check,
// recapture and passed-pawn extensions and a one-ply late-move reduction.
// Depth is counted in half plies (2 units a ply); below 2 units the node is
// handed to the quiescence search.
#pragma once

#include <cstdint>

#include "search/searchcontext.h"
#include "tarvendil.h"

struct Position;

constexpr int SEARCH_PLY_LIMIT = 64; // a node this deep returns its static evaluation
// The null move is searched 4 plies shallower: a smaller reduction sees more
// threats and saves fewer nodes.
constexpr int NULL_MOVE_REDUCTION = 8;
// A null-move cut-off is verified 5 plies shallower, and only in nodes deeper
// than that: the verification finds zugzwangs at a fraction of a full search.
constexpr int VERIFICATION_REDUCTION = 10;
constexpr int NULL_MOVE_VALUE_CAP = 29900; // an unverified null-move cut-off never claims a mate

// True while a stopped search unwinds (from iteration 2 on, or in iteration
// 1 once it has a best move when the context's clock is low; every node then
// returns 0 and its value is not used).
bool isUnwinding(const SearchContext* context);

// Counts the node, runs the time check every TIME_CHECK_PERIOD nodes and honours a stop
// once the root has a best move; true when the node must return at once.
bool enterSearchNode(SearchContext* context);

// The start of a quiescence or verification node: its working values, the
// node's line emptied and the node entered as enterSearchNode does. False
// when the node must return 0 at once.
struct NodeStart {
    Position* position;
    int side;          // side to move
    bool inCheck;      // the move that led here gives check
    bool collectLines; // thread 0 builds principal-variation lines
};
bool startNode(SearchContext* context, int ply, PrincipalVariation* line, NodeStart* node);

// How a searched move's value compares with the node's best so far.
enum MoveOutcome {
    moveNotBetter = 0, // not above the best value
    moveBetter,        // a new best value, still at or below alpha
    moveRaisedAlpha,   // above alpha: the node's best move so far
    moveCutOff         // at or beyond beta: the node is cut off
};

// The tail of every move of the node searches: a better value becomes the
// best value, the move and the child's line become the node's line (when
// lines are collected), a value above alpha raises alpha.
inline MoveOutcome takeMoveValue(int value, Move move, int* bestValue, int* alpha, int beta,
                                 const PrincipalVariation* childLine, PrincipalVariation* line,
                                 bool collectLines)
{
    if (value <= *bestValue)
        return moveNotBetter;
    *bestValue = value;
    if (collectLines)
        prependPvMove(childLine, line, move);
    if (value <= *alpha)
        return moveBetter;
    *alpha = value;
    return value >= beta ? moveCutOff : moveRaisedAlpha;
}

// Narrows the window to the mate distance of ply (the lower bound only out
// of check); true with the value to return when the window closes.
inline bool narrowToMateDistance(int* alpha, int* beta, int ply, bool inCheck, int* value)
{
    if (!inCheck && *alpha < ply - VALUE_MATE) {
        *alpha = ply - VALUE_MATE;
        if (*alpha >= *beta) {
            *value = *alpha;
            return true;
        }
    }
    if (*beta > VALUE_MATE + 1 - ply) {
        *beta = VALUE_MATE + 1 - ply;
        if (*beta <= *alpha) {
            *value = *beta;
            return true;
        }
    }
    return false;
}

// Searches the context's position, at distance ply >= 1 from the root, with
// the window (alpha, beta) and depth units left. pvNode marks a node searched
// with an open window; reduced tells that the parent searched the move that
// led here with a late-move reduction. line receives the node's principal
// variation (only in a context with an event handler; its length is set to 0
// on entry). Returns the node's value for the side to move, or 0 without
// meaning once the search is being stopped (state not searchRunning from
// iteration 2 on): callers test the state after every child.
int searchNode(SearchContext* context, int alpha, int beta, int ply, int depth, bool pvNode,
               bool reduced, PrincipalVariation* line);
