#include "core/movegeneration.h"

#include <cstring>

#include "core/attacks.h"
#include "core/bitboard.h"
#include "core/move.h"
#include "core/movepicker.h"
#include "core/position.h"
#include "core/see.h"

namespace {

inline int signedValue(Move move) { return (int16_t)(uint16_t)(move >> 16); }

inline int highestSquare(Bitboard b) { return popHighestSquare(&b); }

// The square ahead of each square of b in the colour's pawn direction;
// squares on the last rank have none (the shift drops them off the board).
inline Bitboard pawnStep(int colour, Bitboard b) { return colour == WHITE ? b << 8 : b >> 8; }
inline Bitboard pawnStepBack(int colour, Bitboard b) { return colour == WHITE ? b >> 8 : b << 8; }

// Ranks counted from the side to move: index 1 is its second rank.
inline Bitboard relativeRank(int colour, int rank)
{
    return rankMask[colour == WHITE ? rank : 7 - rank];
}

// Ordering value of a quiet move: its history value - 24000 (0 - 24000
// for lists without a history table).
inline int quietValue(const MoveList* list, Move move)
{
    const int history = list->history ? list->history[getListHistoryIndex(list, move)] : 0;
    return history + QUIET_MOVE_BASE;
}

// Inserts by bisection into the stage list, after every entry whose value
// is at least the new one; a full stage drops the move.
void insertByBisection(MoveList* list, Move move)
{
    if (list->count >= STAGE_MOVE_LIMIT)
        return;
    const int value = signedValue(move);
    // Most quiet moves tie with the last entry: they simply go to the end.
    if (list->count == 0 || signedValue(list->moves[list->count - 1]) >= value) {
        list->moves[list->count++] = move;
        return;
    }
    int low = 0, high = list->count;
    while (low < high) {
        const int middle = (low + high) / 2;
        if (signedValue(list->moves[middle]) >= value)
            low = middle + 1;
        else
            high = middle;
    }
    memmove(&list->moves[low + 1], &list->moves[low], (size_t)(list->count - low) * sizeof(Move));
    list->moves[low] = move;
    list->count++;
}

// Appends to the stage list in the order found (the evasion stage sorts once
// at its end); a full stage drops the move.
void appendStageMove(MoveList* list, Move move)
{
    if (list->count < STAGE_MOVE_LIMIT)
        list->moves[list->count++] = move;
}

void recordTargetSet(MoveList* list, int square, Bitboard targets)
{
    if (list->targetSetCount < 16) {
        list->targetSets[list->targetSetCount].square = square;
        list->targetSets[list->targetSetCount].targets = targets;
        list->targetSetCount++;
    }
}

// Takes the first deferred entry with the move's bits 0-15 out of the area.
void removeDeferredMove(MoveList* list, Move move)
{
    Move* deferred = &list->moves[DEFERRED_MOVE_START];
    for (int i = 0; i < list->badCaptureCount; i++) {
        if (isSameMove(deferred[i], move)) {
            memmove(&deferred[i], &deferred[i + 1],
                    (size_t)(list->badCaptureCount - i - 1) * sizeof(Move));
            list->badCaptureCount--;
            return;
        }
    }
}

// The attack set of a queen, rook, bishop or knight on the square.
Bitboard getOfficerTargets(int square, int code, Bitboard occupancy)
{
    switch (pieceType(code)) {
    case ROOK:
        return getRookAttacks(square, occupancy);
    case BISHOP:
        return getBishopAttacks(square, occupancy);
    case KNIGHT:
        return getKnightAttacks(square);
    default:
        return getQueenAttacks(square, occupancy);
    }
}

// The four promotions of a pawn onto one square, in the order queen, rook,
// bishop, knight, each with its value from valueOf.
template <typename ValueOf>
void appendPromotions(MoveList* list, int from, int to, ValueOf valueOf)
{
    static const int promotionPieces[4] = {QUEEN, ROOK, BISHOP, KNIGHT};
    for (int piece : promotionPieces) {
        const Move move = packMove(from, to, piece);
        appendStageMove(list, move | ((Move)(uint16_t)valueOf(move, piece) << 16));
    }
}

// A piece's targets in the capture stages: the hash move's target square
// leaves the set, which is recorded for the quiet and checking stages when
// asked, and the captures in it are added.
void addPieceTargets(MoveList* list, int from, Bitboard targets, bool recordTargets)
{
    const Position* p = list->position;
    if (from == getFromSquare(list->hashMove))
        targets &= ~squareMask[getToSquare(list->hashMove)];
    if (recordTargets)
        recordTargetSet(list, from, targets);
    const Bitboard captures = targets & p->piecesOfColor[getOpponent(p->activeColor)];
    if (captures)
        addCapturesFromSquare(list, p, from, captures);
}

// The capture stages (promotions, pawn, piece and king captures);
// recordTargets adds the target sets and the king's castling targets.
void generateCaptureStage(MoveList* list, bool recordTargets)
{
    const Position* p = list->position;
    const int c = p->activeColor;
    const int o = getOpponent(c);
    const int pawnCode = WHITE_PAWN | c;
    const int hashFrom = getFromSquare(list->hashMove);
    const Bitboard hashToMask = squareMask[getToSquare(list->hashMove)];
    const Bitboard opponents = p->piecesOfColor[o];
    const Bitboard pawnTargets =
        opponents | (p->enPassantSquare >= 0 ? squareMask[p->enPassantSquare] : 0);
    const Bitboard pawns = p->piecesOfCode[pawnCode];
    const Bitboard seventh = relativeRank(c, 6);
    int from;

    list->next = 0;
    list->count = 0;
    list->badCaptureCount = 0;
    if (recordTargets)
        list->targetSetCount = 0;

    // 1. Promotions by push or capture; the hash move leaves both areas.
    Bitboard promoting = pawns & seventh;
    while ((from = popHighestSquare(&promoting)) >= 0) {
        const Bitboard targets = (pawnStep(c, squareMask[from]) & ~p->occupied) |
                                 (pieceAttacks[pawnCode][from] & pawnTargets);
        if (!targets)
            continue;
        addPromotions(list, from, targets);
        if (from == hashFrom) {
            removeMoveFromList(list, list->hashMove);
            removeDeferredMove(list, list->hashMove);
        }
    }

    // 2. Pawn captures, en passant among them.
    Bitboard capturing = pawns & ~seventh;
    while ((from = popHighestSquare(&capturing)) >= 0) {
        Bitboard captures = pieceAttacks[pawnCode][from] & pawnTargets;
        if (from == hashFrom)
            captures &= ~hashToMask;
        if (captures)
            addCapturesFromSquare(list, p, from, captures);
    }

    // 3. Queens, rooks, bishops and knights: the attack set is recorded for
    // the quiet and checking stages.
    const Bitboard kings = p->piecesOfCode[KING | c];
    Bitboard officers = p->piecesOfColor[c] & ~pawns & ~kings;
    while ((from = popHighestSquare(&officers)) >= 0)
        addPieceTargets(list, from, getOfficerTargets(from, p->board[from], p->occupied),
                        recordTargets);

    // 4. The king, with its castling targets while the side may castle.
    Bitboard kingSquares = kings;
    while ((from = popHighestSquare(&kingSquares)) >= 0) {
        Bitboard targets = getKingAttacks(from);
        if (recordTargets && (p->castlingRights & castlingRightsOfColour[c]))
            targets |= getCastlingTargets(c, p->castlingRights, p->occupied);
        addPieceTargets(list, from, targets, recordTargets);
    }
}

// The tried killers' from and to squares (from -1 when a slot was not tried).
struct TriedKillers {
    int from[4];
    int to[4];
};

void noteTriedKillers(const MoveList* list, TriedKillers* tried)
{
    for (int i = 0; i < 4; i++) {
        tried->from[i] = -1;
        tried->to[i] = 0;
        if (list->killers && list->killerTried[i]) {
            tried->from[i] = getFromSquare(list->killers[i]);
            tried->to[i] = getToSquare(list->killers[i]);
        }
    }
}

Bitboard withoutTriedKillers(const TriedKillers* tried, int from, Bitboard targets)
{
    for (int i = 0; i < 4; i++)
        if (tried->from[i] == from)
            targets &= ~squareMask[tried->to[i]];
    return targets;
}

// Records the push set of every pawn off its seventh rank that can push.
void recordPawnPushSets(MoveList* list)
{
    const Position* p = list->position;
    const int c = p->activeColor;
    const int hashFrom = getFromSquare(list->hashMove);
    Bitboard pushers = p->piecesOfCode[WHITE_PAWN | c] & ~relativeRank(c, 6);
    int from;
    while ((from = popHighestSquare(&pushers)) >= 0) {
        Bitboard targets = getPawnPushTargets(c, from, p->occupied);
        if (!targets)
            continue;
        if (from == hashFrom)
            targets &= ~squareMask[getToSquare(list->hashMove)];
        recordTargetSet(list, from, targets);
    }
}

} // namespace

void generateCaptures(MoveList* list) { generateCaptureStage(list, true); }

void generateQuiescenceCaptures(MoveList* list) { generateCaptureStage(list, false); }

void addCapturesFromSquare(MoveList* list, const Position* position, int from, Bitboard targets)
{
    const int moverKey = captureOrderKey[position->board[from]];
    Move* moves = list->moves;
    int to;
    while ((to = popHighestSquare(&targets)) >= 0) {
        if (list->count >= STAGE_MOVE_LIMIT)
            return;
        const int value = 6 * captureOrderKey[position->board[to]] - moverKey;
        // A sentinel below the new value ends the scan without a bound test.
        moves[list->count] = (Move)(uint16_t)(value - 1) << 16;
        int i = 0;
        while (signedValue(moves[i]) >= value)
            i++;
        memmove(&moves[i + 1], &moves[i], (size_t)(list->count - i) * sizeof(Move));
        moves[i] = packMoveWithValue(from, to, 0, value);
        list->count++;
    }
}

void addPromotions(MoveList* list, int from, Bitboard targets)
{
    const int32_t* board = list->position->board;
    int to;
    while ((to = popHighestSquare(&targets)) >= 0) {
        const int victim = 6 * captureOrderKey[board[to]];
        // The queen promotion into the stage.
        insertByBisection(list,
                          packMoveWithValue(from, to, QUEEN, promotionOrderValue[QUEEN] + victim));
        // The underpromotions into the deferred area: rook, bishop, knight.
        appendDeferredMove(list,
                           packMoveWithValue(from, to, ROOK, promotionOrderValue[ROOK] + victim));
        appendDeferredMove(
            list, packMoveWithValue(from, to, BISHOP, promotionOrderValue[BISHOP] + victim));
        appendDeferredMove(
            list, packMoveWithValue(from, to, KNIGHT, promotionOrderValue[KNIGHT] + victim));
    }
}

void generateQuietMoves(MoveList* list)
{
    const Position* p = list->position;
    const Bitboard empty = ~p->occupied;

    // Pawn push sets after those of the capture stage.
    recordPawnPushSets(list);

    list->next = 0;
    list->count = 0;

    // The killers that the killer stage returned.
    TriedKillers tried;
    noteTriedKillers(list, &tried);

    // The empty targets of every set in recorded order; castling targets
    // arrive here as king moves.
    for (int i = 0; i < list->targetSetCount; i++) {
        const int from = list->targetSets[i].square;
        const Bitboard moves =
            withoutTriedKillers(&tried, from, list->targetSets[i].targets & empty);
        // The order of getSquareList: 16-square groups from the bottom,
        // each highest square first.
        for (int group = 0; group < 4; group++) {
            Bitboard part = moves & (0xffffULL << (16 * group));
            int to;
            while ((to = popHighestSquare(&part)) >= 0) {
                const Move move = packMove(from, to, 0);
                insertByBisection(list, move | ((Move)(uint16_t)quietValue(list, move) << 16));
            }
        }
    }
}

void generateCheckingMoves(MoveList* list, bool includeCaptures)
{
    const Position* p = list->position;
    const int c = p->activeColor;
    const int o = getOpponent(c);
    const Bitboard own = p->piecesOfColor[c];
    const Bitboard occupied = p->occupied;

    // 1. Pawn push sets after those of the capture stage.
    recordPawnPushSets(list);

    // 2. A fresh stage; without an enemy king there is nothing to check.
    list->next = 0;
    list->count = 0;
    if (!p->piecesOfCode[KING | o])
        return; // no king to check
    const int k = p->kingSquare[o];

    // 3. The squares a checking move may go to.
    const Bitboard allowed = includeCaptures ? ~own : ~occupied;

    // 4. The squares from which each kind of piece checks the king.
    const Bitboard rookLines = getRookAttacks(k, occupied);
    const Bitboard bishopLines = getBishopAttacks(k, occupied);
    const Bitboard knightChecks = getKnightAttacks(k);
    const Bitboard pawnChecks = pieceAttacks[WHITE_PAWN | o][k];
    const Bitboard rooksAndQueens = p->piecesOfCode[ROOK | c] | p->piecesOfCode[QUEEN | c];
    const Bitboard bishopsAndQueens = p->piecesOfCode[BISHOP | c] | p->piecesOfCode[QUEEN | c];

    TriedKillers tried;
    noteTriedKillers(list, &tried);
    const int hashFrom = getFromSquare(list->hashMove);

    // 5. Every target set in recorded order.
    for (int i = 0; i < list->targetSetCount; i++) {
        const int s = list->targetSets[i].square;
        const int piece = p->board[s];
        const Bitboard u = list->targetSets[i].targets & allowed;
        Bitboard checks = 0;
        bool discovered = false;

        // 6. Discovered check: an own slider behind s on a line to the king;
        // every move off the segment between king and slider checks.
        if (testSquare(rookLines, s)) {
            const Bitboard behind = getRookAttacks(s, occupied) & beyondMask[s][k] & rooksAndQueens;
            if (behind) {
                checks = u & ~betweenMask[k][highestSquare(behind)];
                discovered = true;
            }
        } else if (testSquare(bishopLines, s)) {
            const Bitboard behind =
                getBishopAttacks(s, occupied) & beyondMask[s][k] & bishopsAndQueens;
            if (behind) {
                checks = u & ~betweenMask[k][highestSquare(behind)];
                discovered = true;
            }
        }

        // 7. Otherwise the piece's own checks. (A piece in front of a
        // discovering slider that could check along the same line would
        // already be checking: that position cannot arise.)
        if (!discovered) {
            switch (pieceType(piece)) {
            case ROOK:
                checks = u & rookLines;
                break;
            case BISHOP:
                checks = u & bishopLines;
                break;
            case QUEEN:
                checks = u & (rookLines | bishopLines);
                break;
            case KNIGHT:
                checks = u & knightChecks;
                break;
            case PAWN:
                checks = u & pawnChecks;
                break;
            default:
                break;
            }
        }

        // 8. Castling whose rook checks from its target square.
        if (pieceType(piece) == KING) {
            Bitboard castles = u & ~getKingAttacks(s) & ~checks;
            int target;
            while ((target = popHighestSquare(&castles)) >= 0) {
                const int rookSquare = (s + target) / 2;
                if (testSquare(getRookAttacks(rookSquare, occupied & ~squareMask[s]), k))
                    checks |= squareMask[target];
            }
        }

        // 9. What earlier stages returned already.
        if (s == hashFrom)
            checks &= ~squareMask[getToSquare(list->hashMove)];
        checks = withoutTriedKillers(&tried, s, checks);

        // 10. The moves, highest square first.
        int to;
        while ((to = popHighestSquare(&checks)) >= 0) {
            const Move move = packMove(s, to, 0);
            insertByBisection(list, move | ((Move)(uint16_t)quietValue(list, move) << 16));
        }
    }
}

void generateEvasions(MoveList* list)
{
    Position* p = list->position;
    const int c = p->activeColor;
    const int o = getOpponent(c);
    const Bitboard own = p->piecesOfColor[c];
    const Bitboard occupied = p->occupied;
    const Bitboard kings = p->piecesOfCode[KING | c];

    // 1. A fresh stage and the checkers.
    list->next = 0;
    list->badCaptureCount = 0;
    list->count = 0;
    if (!kings)
        return;
    const int king = p->kingSquare[c];
    const Bitboard checkers = getAttackers(p, king, o, occupied);

    // 2. King steps to squares the opponent does not attack once the king
    // has left its square; never castling.
    const Bitboard withoutKing = occupied & ~squareMask[king];
    Bitboard steps = getKingAttacks(king) & ~own;
    int to;
    while ((to = popHighestSquare(&steps)) >= 0) {
        if (getAttackers(p, to, o, withoutKing))
            continue;
        const Move move = packMove(king, to, 0);
        const int value =
            p->board[to] ? 6 * captureOrderKey[p->board[to]] - 6 : quietValue(list, move);
        appendStageMove(list, move | ((Move)(uint16_t)value << 16));
    }

    // 3. Against a double check only the king moves.
    if (countSquares(checkers) == 1) {
        const int l = highestSquare(checkers);
        const int victim = p->board[l];
        const int victimKey = 6 * captureOrderKey[victim];
        const Bitboard seventh = relativeRank(c, 6);

        // 4. Captures of the checker by every piece but the king.
        Bitboard capturers = getAttackers(p, l, c, occupied) & ~kings;
        int from;
        while ((from = popHighestSquare(&capturers)) >= 0) {
            const int mover = p->board[from];
            if (pieceType(mover) == PAWN && testSquare(seventh, from)) {
                appendPromotions(list, from, l, [&](Move, int piece) {
                    return promotionOrderValue[piece] + victimKey;
                });
                continue;
            }
            const Move move = packMove(from, l, 0);
            int value = victimKey - captureOrderKey[mover];
            if (pieceValue[mover] > pieceValue[victim] && getExchangeValue(p, move) < 0)
                value -= LOSING_EVASION_PENALTY;
            appendStageMove(list, move | ((Move)(uint16_t)value << 16));
        }

        if (p->enPassantSquare >= 0 && pieceType(victim) == PAWN) {
            // 5. A checking pawn that has just made its double step, taken en passant.
            const int ep = p->enPassantSquare;
            Bitboard takers = pieceAttacks[WHITE_PAWN | o][ep] & p->piecesOfCode[WHITE_PAWN | c];
            while ((from = popHighestSquare(&takers)) >= 0)
                appendStageMove(list, packMoveWithValue(from, ep, 0, pieceValue[WHITE_PAWN]));
        } else if (pieceType(victim) == ROOK || pieceType(victim) == BISHOP ||
                   pieceType(victim) == QUEEN) {
            // 6. Interpositions on the squares between a sliding checker and the king.
            Bitboard between = betweenMask[l][king];
            int square;
            while ((square = popHighestSquare(&between)) >= 0) {
                Bitboard blockers = getPiecesReachingSquare(p, square, c) & ~kings;
                while ((from = popHighestSquare(&blockers)) >= 0) {
                    const int mover = p->board[from];
                    if (pieceType(mover) == PAWN && testSquare(seventh, from)) {
                        appendPromotions(list, from, square, [&](Move move, int piece) {
                            int value = getPromotionOrderValue(p->board, square, piece);
                            if (piece == QUEEN && getExchangeValue(p, move) < 0)
                                value -= HASH_EVASION_VALUE;
                            return value;
                        });
                        continue;
                    }
                    const Move move = packMove(from, square, 0);
                    const int value = getExchangeValue(p, move) >= 0
                                          ? quietValue(list, move)
                                          : -LOSING_EVASION_PENALTY - captureOrderKey[mover];
                    appendStageMove(list, move | ((Move)(uint16_t)value << 16));
                }
            }
        }
    }

    // 7. The hash move first.
    if (list->count > 1 && list->hashMove != NO_MOVE) {
        int index;
        if (findMoveInList(list, list->hashMove, &index))
            setMoveValue(&list->moves[index], HASH_EVASION_VALUE);
    }

    // 8. Descending value, ties in the order found.
    sortMoveList(list);
}

void generatePawnPushesToSeventh(MoveList* list)
{
    const Position* p = list->position;
    const int c = p->activeColor;

    list->next = 0;
    list->count = 0;

    // Every pawn on its sixth rank with the square ahead empty, but the
    // hash move and the killers the killer stage returned.
    TriedKillers tried;
    noteTriedKillers(list, &tried);
    Bitboard pushers =
        p->piecesOfCode[WHITE_PAWN | c] & relativeRank(c, 5) & pawnStepBack(c, ~p->occupied);
    int from;
    while ((from = popHighestSquare(&pushers)) >= 0) {
        const int to = c == WHITE ? from + 8 : from - 8;
        const Move move = packMove(from, to, 0);
        if (isSameMove(move, list->hashMove) || !withoutTriedKillers(&tried, from, squareMask[to]))
            continue;
        insertByBisection(list, move | ((Move)(uint16_t)quietValue(list, move) << 16));
    }
}

Bitboard getPiecesReachingSquare(const Position* position, int square, int colour)
{
    const Position* p = position;
    const Bitboard* code = p->piecesOfCode;
    const Bitboard target = squareMask[square];
    const Bitboard pawns = code[WHITE_PAWN | colour];

    // The attackers less the pawns, which reach the square only by a push.
    Bitboard pieces = getAttackers(p, square, colour, p->occupied) & ~pawns;

    // Pawns by push: shifts, so that a square on the first or last rank has
    // no square behind it instead of a negative one.
    const Bitboard behind = pawnStepBack(colour, target);
    pieces |= behind & pawns;
    if ((target & relativeRank(colour, 3)) && !(behind & p->occupied))
        pieces |= pawnStepBack(colour, behind) & pawns;
    return pieces;
}
