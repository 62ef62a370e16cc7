// Attacks, checks, pins and legality tests.
#include "core/attacks.h"

#include "core/bitboard.h"
#include "core/makemove.h"
#include "core/move.h"
#include "core/position.h"

Bitboard getAttackers(const Position* p, int square, int colour, Bitboard occupancy)
{
    const Bitboard* code = p->piecesOfCode;
    Bitboard queens = code[QUEEN | colour];
    return (getKingAttacks(square) & code[KING | colour]) |
           (getRookAttacks(square, occupancy) & (code[ROOK | colour] | queens)) |
           (getBishopAttacks(square, occupancy) & (code[BISHOP | colour] | queens)) |
           (getKnightAttacks(square) & code[KNIGHT | colour]) |
           (pieceAttacks[PAWN | (1 - colour)][square] & code[PAWN | colour]);
}

int isPositionLegal(const Position* p)
{
    int c = p->activeColor;
    return getAttackers(p, p->kingSquare[1 - c], c, p->occupied) == 0;
}

// The colour's sliders that move along the line between a and b (rooks and
// queens on a rank or file, bishops and queens on a diagonal).
static Bitboard getLineSliders(const Position* p, int a, int b, int colour)
{
    const Bitboard* code = p->piecesOfCode;
    if (fileDistance[a][b] == 0 || rankDistance[a][b] == 0)
        return code[ROOK | colour] | code[QUEEN | colour];
    return code[BISHOP | colour] | code[QUEEN | colour];
}

// A slider of the colour beyond gap (seen from k) sees k once the squares
// between them hold nothing of occupancy.
static bool isLineOpenedThrough(const Position* p, int k, int gap, int colour, Bitboard occupancy)
{
    Bitboard sliders = getLineSliders(p, k, gap, colour) & beyondMask[gap][k];
    while (sliders) {
        int s = popHighestSquare(&sliders);
        if ((betweenMask[k][s] & occupancy) == 0)
            return true;
    }
    return false;
}

bool doesMoveGiveCheck(Move move, const Position* p)
{
    int c = p->activeColor;
    int k = p->kingSquare[1 - c];
    int from = getFromSquare(move);
    int to = getToSquare(move);
    int m = p->board[from];
    Bitboard occ = p->occupied;

    // 1. Discovered check: the mover leaves a line between k and one of its
    // own sliders, and does not stay on it.
    if (testSquare(pieceAttacks[QUEEN][k], from) && (betweenMask[k][from] & occ) == 0 &&
        !testSquare(betweenMask[k][from], to) && !testSquare(beyondMask[from][k], to) &&
        isLineOpenedThrough(p, k, from, c, occ & squareClearMask[from]))
        return true;

    // 2. Direct check by the piece that arrives on to.
    switch (m & 14) {
    case ROOK:
    case BISHOP:
    case QUEEN:
        return testSquare(pieceAttacks[m & 14][to], k) && (betweenMask[k][to] & occ) == 0;
    case KNIGHT:
        return testSquare(getKnightAttacks(k), to);
    case PAWN: {
        int promotion = getPromotionPiece(move);
        if (promotion == KNIGHT)
            return testSquare(getKnightAttacks(k), to);
        if (promotion != 0)
            return testSquare(pieceAttacks[promotion & 14][to], k) &&
                   (betweenMask[k][to] & occ & squareClearMask[from]) == 0;
        if (testSquare(pieceAttacks[m][to], k))
            return true;
        // En passant: the captured pawn's square may open a line to k; the
        // capturing pawn still blocks in the first test.
        if (to == p->enPassantSquare && p->board[to] == 0) {
            int e = rankOf(from) * 8 + fileOf(to);
            if (testSquare(pieceAttacks[QUEEN][k], e) && (betweenMask[e][k] & occ) == 0) {
                Bitboard after =
                    (occ & squareClearMask[e] & squareClearMask[from]) | squareMask[to];
                return isLineOpenedThrough(p, k, e, c, after);
            }
        }
        return false;
    }
    case KING:
        // Only castling checks directly: the rook on its new square.
        if (fileDistance[from][to] == 2) {
            int t = (from + to) / 2;
            return testSquare(pieceAttacks[ROOK][t], k) &&
                   (betweenMask[k][t] & occ & squareClearMask[from]) == 0;
        }
        return false;
    default:
        return false;
    }
}

// Pieces of the colour's opponent pinned against their king by the colour.
Bitboard getPiecesPinnedBy(const Position* p, int colour)
{
    int o = 1 - colour;
    int k = p->kingSquare[o];
    const Bitboard* code = p->piecesOfCode;
    Bitboard queens = code[QUEEN | colour];
    Bitboard pinners = ((code[ROOK | colour] | queens) & pieceAttacks[ROOK][k]) |
                       ((code[BISHOP | colour] | queens) & pieceAttacks[BISHOP][k]);
    Bitboard pinned = 0;
    while (pinners) {
        int s = popHighestSquare(&pinners);
        Bitboard between = betweenMask[k][s] & p->occupied;
        if ((between & p->piecesOfColor[colour]) == 0 && countSquares(between) == 1)
            pinned |= between;
    }
    return pinned;
}

int countUnpinnedMobility(const Position* p, int colour, int limit)
{
    // Pieces pinned against the colour's own king.
    Bitboard pinned = getPiecesPinnedBy(p, 1 - colour);
    Bitboard own = p->piecesOfColor[colour];
    Bitboard pieces =
        own & ~pinned & ~(p->piecesOfCode[PAWN | colour] | p->piecesOfCode[KING | colour]);
    // Attacked squares free of own pieces, highest square first.
    int sum = 0;
    while (pieces) {
        int s = popHighestSquare(&pieces);
        sum += countSquares(getPieceAttacks(s, p->board[s], p->occupied) & ~own);
        if (sum >= limit)
            return sum;
    }
    return sum;
}

int isMovePseudoLegal(const Position* p, Move move)
{
    int from = getFromSquare(move);
    int to = getToSquare(move);
    int promotion = getPromotionPiece(move);
    int m = p->board[from];
    int c = p->activeColor;

    // 1. An own piece on from.
    if (m == 0 || (m & 1) != c)
        return 0;

    // 2. A pawn on its seventh rank promotes to one of four pieces; nothing else promotes.
    bool isPawn = (m & 14) == PAWN;
    bool promotes = isPawn && rankOf(from) == (c == WHITE ? 6 : 1);
    if (promotes) {
        if (promotion != QUEEN && promotion != ROOK && promotion != BISHOP && promotion != KNIGHT)
            return 0;
    } else if (promotion != 0) {
        return 0;
    }

    // 3. Pawns also capture onto the en-passant square.
    Bitboard occ = p->occupied;
    if (isPawn && p->enPassantSquare != -1)
        occ |= squareMask[p->enPassantSquare];

    // 4. Target set by piece type. Pawn pushes are shifts, so nothing steps
    // off the board.
    Bitboard targets;
    switch (m & 14) {
    case KING:
        targets = getKingAttacks(from);
        break;
    case KNIGHT:
        targets = getKnightAttacks(from);
        break;
    case BISHOP:
        targets = getBishopAttacks(from, occ);
        break;
    case ROOK:
        targets = getRookAttacks(from, occ);
        break;
    case QUEEN:
        targets = getQueenAttacks(from, occ);
        break;
    case PAWN: {
        Bitboard empty = ~p->occupied;
        Bitboard single, twice;
        if (c == WHITE) {
            single = (squareMask[from] << 8) & empty;
            twice = rankOf(from) == 1 ? (single << 8) & empty : 0;
        } else {
            single = (squareMask[from] >> 8) & empty;
            twice = rankOf(from) == 6 ? (single >> 8) & empty : 0;
        }
        targets = (pieceAttacks[m][from] & occ) | single | twice;
        break;
    }
    default:
        return 0;
    }

    // 5. Never onto an own piece.
    targets &= ~p->piecesOfColor[c];

    // 6. Castling: rights and empty squares only.
    if ((m & 14) == KING && (p->castlingRights & castlingRightsOfColour[c]) != 0)
        targets |= getCastlingTargets(c, p->castlingRights, p->occupied);

    // 7. The target square decides; a null move has none.
    return from != to && testSquare(targets, to);
}

int isMoveLegal(const Position* p, Move move)
{
    if (!isMovePseudoLegal(p, move))
        return 0;

    BoardContext context;
    context.ply = 0;
    context.position = *p;

    // A castling king must not start on or cross an attacked square.
    int c = p->activeColor;
    int legal = 0;
    if (makeMove(&context, move) == MAKE_DONE) {
        const Position* after = &context.position;
        legal = getAttackers(after, after->kingSquare[c], 1 - c, after->occupied) == 0;
    }
    // The copy is thrown away (taking the move back keeps the pairing).
    unmakeMove(&context);
    return legal;
}

int isPawnPassedOn(int pawnSquare, int square, const Position* p)
{
    int pawn = p->board[pawnSquare];
    if ((pawn & 14) != PAWN)
        return 0;
    return isPassedPawn(p, square, pawn & 1);
}

int isPassedPawn(const Position* p, int square, int colour)
{
    Bitboard ahead = frontFile[colour][square] | adjacentAhead[colour][square];
    return (ahead & p->piecesOfCode[PAWN | (1 - colour)]) == 0;
}

bool hasMoreThanKing(const Position* p, int colour) { return p->pieceCount[colour] > 1; }

bool hasPiecesOfCode(const Position* p, int code) { return p->piecesOfCode[code] != 0; }

Bitboard getRooksAndQueens(const Position* p, int colour)
{
    return p->piecesOfCode[ROOK | colour] | p->piecesOfCode[QUEEN | colour];
}

bool hasQueen(const Position* p, int colour) { return p->piecesOfCode[QUEEN | colour] != 0; }

bool isValueAgainstSideToMove(const Position* p, int value)
{
    return p->activeColor == WHITE ? value < 0 : value > 0;
}

void writeSquareName(int square, char* buffer)
{
    buffer[0] = (char)('a' + (square & 7));
    buffer[1] = (char)('1' + ((square >> 3) & 7));
    buffer[2] = '\0';
}
