// Making and unmaking moves: every derived field of the position is updated
// incrementally, and the ply record keeps what the unmake restores.
#include "core/makemove.h"

#include "core/attacks.h"
#include "core/bitboard.h"
#include "core/move.h"
#include "core/position.h"

void savePlyState(BoardContext* context)
{
    const Position* p = &context->position;
    PlyRecord* r = &context->plyRecords[context->ply];
    r->pawnKey = p->pawnKey;
    r->enPassantSquare = p->enPassantSquare;
    r->kingSquare = p->kingSquare[p->activeColor];
    r->castlingRights = p->castlingRights;
    r->halfMoveClock = p->halfMoveClock;
    r->occupied = p->occupied;
    r->piecesOfColor[0] = p->piecesOfColor[0];
    r->piecesOfColor[1] = p->piecesOfColor[1];
}

// One make for each colour c; saveNode selects the makeMove form, which also
// saves the node part of the record.
template <int c, bool saveNode>
static int makeMoveOfColour(BoardContext* context, Move move)
{
    constexpr int o = 1 - c;
    Position* p = &context->position;
    const uint64_t(*z)[64] = zobristKeys;

    // 1. The record of the current ply; refuse to run past the last one.
    if (context->ply >= MAKE_PLY_LIMIT)
        return MAKE_REFUSED;
    if (saveNode)
        savePlyState(context);
    PlyRecord* r = &context->plyRecords[context->ply];

    // 2. What every unmake needs, and the key for the repetition test.
    r->hashValue = p->hashValue;
    context->keyHistory[KEY_HISTORY_ROOT + context->ply] = p->hashValue;
    r->currentMove = move;
    r->balance = p->balance;
    context->ply++;

    // 3. Pass the turn: complemented key, en-passant square gone.
    uint64_t key = ~p->hashValue;
    if (p->enPassantSquare != -1)
        key ^= z[0][p->enPassantSquare];
    p->enPassantSquare = -1;
    p->activeColor = o;

    int from = getFromSquare(move);
    int to = getToSquare(move);

    // 4. A null move changes nothing else.
    if (from == to) {
        p->hashValue = key;
        return MAKE_DONE;
    }

    int m = p->board[from];
    int x = p->board[to];
    int result = MAKE_DONE;

    // 5. The rights that survive a move from or to these squares; the captured
    // piece, kept for the unmake.
    uint8_t newRights = p->castlingRights & castlingUpdateMask[from] & castlingUpdateMask[to];
    r->capturedPiece = x;

    // 6. The mover leaves from and reaches to in its colour's set.
    p->piecesOfColor[c] = (p->piecesOfColor[c] & squareClearMask[from]) | squareMask[to];
    p->piecesOfCode[m] &= squareClearMask[from];
    key ^= z[m][from] ^ z[m][to];

    // 7. The new rights in force; the key changes only when they did.
    p->castlingRights = newRights;
    if (newRights != r->castlingRights)
        key ^= z[0][r->castlingRights] ^ z[0][newRights];

    // 8. The move's square values into the balance, the clock counted on (a
    // capture or pawn move resets it below), the mover onto the board.
    adjustBalance(pieceSquareTable[m][to] - pieceSquareTable[m][from], p, c);
    p->halfMoveClock++;
    p->board[to] = m;
    p->board[from] = 0;

    // 9. The captured piece leaves the opponent's sets, counts and keys.
    if (x != 0) {
        p->halfMoveClock = 0;
        p->piecesOfColor[o] &= squareClearMask[to];
        p->piecesOfCode[x] &= squareClearMask[to];
        p->pieceCount[o]--;
        if ((x & 14) == PAWN) {
            p->pawnCount[o]--;
            p->pawnKey ^= z[x][to];
        } else {
            p->materialSignature -= signatureUnit[x];
            p->materialWeight -= pieceWeight[x];
        }
        key ^= z[x][to];
        adjustBalance(pieceSquareTable[x][to], p, c);
        p->phase = phaseByWeight[p->materialWeight];
    }

    // 10. Pawn moves: double step, en passant (onto the empty square behind
    // the pawn that just double-stepped) or promotion.
    if ((m & 14) == PAWN) {
        p->halfMoveClock = 0;
        p->pawnKey ^= z[m][from] ^ z[m][to];
        if (kingDistance[from][to] == 2) {
            int passed = (from + to) / 2;
            p->enPassantSquare = passed;
            key ^= z[0][passed];
        } else if (to == r->enPassantSquare && x == 0) {
            int s = rankOf(from) * 8 + fileOf(to);
            int y = p->board[s];
            key ^= z[y][s];
            p->pawnKey ^= z[y][s];
            adjustBalance(pieceSquareTable[y][s], p, c);
            p->piecesOfColor[o] &= squareClearMask[s];
            p->piecesOfCode[y] &= squareClearMask[s];
            r->movedPieceSquare = s;
            r->movedPiece = y;
            p->board[s] = 0;
            p->pieceCount[o]--;
            p->pawnCount[o]--;
        } else if (getPromotionPiece(move) != 0) {
            int n = getPromotionPiece(move) | c;
            r->movedPieceSquare = from;
            r->movedPiece = m;
            p->board[to] = n;
            p->pawnCount[c]--;
            p->materialSignature += signatureUnit[n];
            p->materialWeight += pieceWeight[n];
            key ^= z[m][to] ^ z[n][to];
            p->pawnKey ^= z[m][to];
            p->phase = phaseByWeight[p->materialWeight];
            adjustBalance(pieceSquareTable[n][to] - pieceSquareTable[m][to], p, c);
        }
    }

    // 11. King moves; castling also moves the rook and tests the squares the
    // king starts on and crosses with the occupancy from before the move.
    if ((m & 14) == KING) {
        p->kingSquare[c] = to;
        if (kingDistance[from][to] == 2) {
            int rookFrom = castlingRookOrigin[to];
            int rookTo = (from + to) / 2;
            int k = p->board[rookFrom];
            r->movedPieceSquare = rookFrom;
            r->displacedSquare = rookTo;
            r->movedPiece = k;
            r->displacedPiece = p->board[rookTo];
            p->board[rookFrom] = 0;
            p->board[rookTo] = k;
            p->piecesOfColor[c] =
                (p->piecesOfColor[c] & squareClearMask[rookFrom]) | squareMask[rookTo];
            p->piecesOfCode[k] =
                (p->piecesOfCode[k] & squareClearMask[rookFrom]) | squareMask[rookTo];
            p->halfMoveClock = 0;
            key ^= z[k][rookFrom] ^ z[k][rookTo];
            adjustBalance(pieceSquareTable[k][rookTo] - pieceSquareTable[k][rookFrom], p, c);
            if (getAttackers(p, from, o, p->occupied) != 0 ||
                getAttackers(p, rookTo, o, p->occupied) != 0)
                result = MAKE_CASTLING_ATTACKED;
        }
    }

    // 12. The piece now on to enters its set; the new occupancy.
    p->piecesOfCode[p->board[to]] |= squareMask[to];
    p->occupied = p->piecesOfColor[0] | p->piecesOfColor[1];
    p->hashValue = key;
    return result;
}

int makeSearchMoveWhite(BoardContext* context, Move move)
{
    return makeMoveOfColour<WHITE, false>(context, move);
}

int makeSearchMoveBlack(BoardContext* context, Move move)
{
    return makeMoveOfColour<BLACK, false>(context, move);
}

int makeSearchMove(BoardContext* context, Move move)
{
    return context->position.activeColor == WHITE ? makeSearchMoveWhite(context, move)
                                                  : makeSearchMoveBlack(context, move);
}

int makeMove(BoardContext* context, Move move)
{
    return context->position.activeColor == WHITE ? makeMoveOfColour<WHITE, true>(context, move)
                                                  : makeMoveOfColour<BLACK, true>(context, move);
}

void unmakeMove(BoardContext* context)
{
    Position* p = &context->position;

    // 1. Back to the record of the ply the move was made from.
    if (context->ply <= 0)
        return;
    context->ply--;
    const PlyRecord* r = &context->plyRecords[context->ply];
    p->activeColor = 1 - p->activeColor;
    int c = p->activeColor;
    int o = 1 - c;

    // 2. En-passant square and key; a null move ends here.
    p->enPassantSquare = r->enPassantSquare;
    p->hashValue = r->hashValue;
    int from = getFromSquare(r->currentMove);
    int to = getToSquare(r->currentMove);
    if (from == to)
        return;

    // 3. The mover back on from, the captured piece (or nothing) on to.
    p->pawnKey = r->pawnKey;
    p->piecesOfCode[p->board[to]] &= squareClearMask[to];
    p->kingSquare[c] = r->kingSquare;
    p->board[from] = p->board[to];
    p->board[to] = r->capturedPiece;

    // 4. A promoted piece turns back into the pawn.
    if (getPromotionPiece(r->currentMove) != 0) {
        int n = p->board[from];
        p->pawnCount[c]++;
        p->materialSignature -= signatureUnit[n];
        p->materialWeight -= pieceWeight[n];
        p->phase = phaseByWeight[p->materialWeight];
        p->board[r->movedPieceSquare] = r->movedPiece;
    }

    // 5. The mover's set and the saved node fields.
    int m = p->board[from];
    p->piecesOfCode[m] |= squareMask[from];
    p->halfMoveClock = r->halfMoveClock;
    p->castlingRights = r->castlingRights;
    p->piecesOfColor[0] = r->piecesOfColor[0];
    p->piecesOfColor[1] = r->piecesOfColor[1];
    p->occupied = r->occupied;
    p->balance = r->balance;

    int x = r->capturedPiece;
    if (x != 0) {
        // 6. The captured piece returns to the opponent's counts.
        p->piecesOfCode[x] |= squareMask[to];
        p->pieceCount[o]++;
        if ((x & 14) == PAWN) {
            p->pawnCount[o]++;
        } else {
            p->materialSignature += signatureUnit[x];
            p->materialWeight += pieceWeight[x];
            p->phase = phaseByWeight[p->materialWeight];
        }
    } else if (to == r->enPassantSquare && (m & 14) == PAWN) {
        // 7. The pawn taken en passant returns.
        p->board[r->movedPieceSquare] = r->movedPiece;
        p->piecesOfCode[r->movedPiece] |= squareMask[r->movedPieceSquare];
        p->pieceCount[o]++;
        p->pawnCount[o]++;
    } else if (kingDistance[from][to] == 2 && (m & 14) == KING) {
        // 8. The castling rook goes home.
        int k = r->movedPiece;
        p->board[r->movedPieceSquare] = k;
        p->board[r->displacedSquare] = r->displacedPiece;
        p->piecesOfCode[k] |= squareMask[r->movedPieceSquare];
        p->piecesOfCode[k] &= squareClearMask[r->displacedSquare];
    }
}

bool makeLegalSearchMove(BoardContext* context, Move move)
{
    const int result = makeSearchMove(context, move);
    if (result == MAKE_REFUSED)
        return false;
    if (result == MAKE_CASTLING_ATTACKED || !isPositionLegal(&context->position)) {
        unmakeMove(context);
        return false;
    }
    return true;
}
