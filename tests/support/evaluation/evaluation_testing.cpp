/*
 * Supplies positions for evaluation tests: parsed from FEN, transformed by symmetry, or reached by
 * legal moves. New positions are made from a bare board array and a few state fields, from which
 * derivePositionData works out the rest, so no make-move code is involved. The move walker lists
 * the successors of a position; a shallow tree and random games built on it turn the EPD roots
 * into a large set. The random generator starts from a fixed seed, so the same data files and
 * sizes give the same set on each run.
 */
#include "evaluation_testing.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>

#include "core/bitboard.h"
#include "core/fen.h"

bool setTestPosition(Position* position, const char* fen)
{
    std::memset(position, 0, sizeof(*position));
    clearPosition(position);
    const int result = parseFen(fen, position);
    // The derived data is filled in even when parsing failed; only the return value tells the two
    // cases apart.
    derivePositionData(position);
    return result == 0;
}

// The out position must not be the same object as in, nor may board lie inside out: out is wiped
// before either is read. Move number and half-move clock are copied as they are, also for a
// position one move later.
static void rebuild(Position* out, const int32_t board[64], int activeColor, int castlingRights,
                    int enPassantSquare, const Position* in)
{
    std::memset(out, 0, sizeof(*out));
    clearPosition(out);
    std::memcpy(out->board, board, sizeof(out->board));
    out->activeColor = activeColor;
    out->castlingRights = (uint8_t)castlingRights;
    out->enPassantSquare = enPassantSquare;
    out->moveNumber = in->moveNumber;
    out->halfMoveClock = in->halfMoveClock;
    derivePositionData(out);
}

void flipPositionColours(const Position* in, Position* out)
{
    int32_t board[64];
    for (int s = 0; s < 64; s++) {
        // XOR with 56 flips the rank and keeps the file: a1 (0) trades with a8 (56). The lowest
        // bit of a piece code is its colour; an empty square must stay 0, as 0 ^ 1 would be a
        // piece code.
        const int piece = in->board[s ^ 56];
        board[s] = piece ? piece ^ 1 : 0;
    }
    // White's rights are bits 0-1 and Black's bits 2-3, and the pairs change places: 7 becomes (3
    // << 2) | 1 = 13. The en passant square moves like the pieces, so e3 (20) becomes e6 (44).
    const int rights = ((in->castlingRights & 3) << 2) | ((in->castlingRights >> 2) & 3);
    const int ep = in->enPassantSquare >= 0 ? in->enPassantSquare ^ 56 : -1;
    rebuild(out, board, 1 - in->activeColor, rights, ep, in);
}

void mirrorPositionFiles(const Position* in, Position* out)
{
    int32_t board[64];
    for (int s = 0; s < 64; s++)
        board[s] = in->board[s ^ 7];
    const int ep = in->enPassantSquare >= 0 ? in->enPassantSquare ^ 7 : -1;
    rebuild(out, board, in->activeColor, 0, ep, in);
}

void dropCastlingRights(const Position* in, Position* out)
{
    rebuild(out, in->board, in->activeColor, 0, in->enPassantSquare, in);
}

uint64_t nextTestRandom(TestRandom* random)
{
    // An xorshift step with a multiplication on the way out. A state of 0 would stay 0 for good,
    // so the seed must be non-zero.
    uint64_t x = random->state;
    x ^= x >> 12;
    x ^= x << 25;
    x ^= x >> 27;
    random->state = x;
    return x * 0x2545f4914f6cdd1dULL;
}

// ---------------------------------------------------------------------------
// A plain move walker over the board array: enough to reach legal positions.
// ---------------------------------------------------------------------------

static bool isAttackedBy(const Position* p, int square, int colour)
{
    const Bitboard occ = p->occupied;
    const Bitboard* code = p->piecesOfCode;
    // The question is asked backwards: a pawn of the other colour on this square would hit exactly
    // the squares from which a pawn of the given colour attacks it. For d4 attacked by Black, the
    // squares a white pawn on d4 hits are e5 and c5.
    if (pieceAttacks[WHITE_PAWN + (1 - colour)][square] & code[WHITE_PAWN + colour])
        return true;
    if (getKnightAttacks(square) & code[WHITE_KNIGHT + colour])
        return true;
    if (getKingAttacks(square) & code[WHITE_KING + colour])
        return true;
    // Queens are matched in both the rook and the bishop lookup, which together cover their lines.
    if (getRookAttacks(square, occ) & (code[WHITE_ROOK + colour] | code[WHITE_QUEEN + colour]))
        return true;
    return (getBishopAttacks(square, occ) &
            (code[WHITE_BISHOP + colour] | code[WHITE_QUEEN + colour])) != 0;
}

// Plays one move on a copy of the board and appends the result, unless it leaves the mover's own
// king attacked. Callers therefore pass pseudo-legal moves and need not test for pins or checks.
static void addSuccessor(const Position* p, int from, int to, int promotion,
                         std::vector<Position>* out)
{
    int32_t board[64];
    std::memcpy(board, p->board, sizeof(board));
    const int piece = board[from];
    const int colour = piece & 1;
    int ep = -1;
    if ((piece & 14) == PAWN) {
        // The captured pawn stands behind the target square, not on it: a white capture on e6 (44)
        // empties e5 (36). Without an en passant square the field is -1, which no target equals.
        if (to == p->enPassantSquare)
            board[to + (colour == WHITE ? -8 : 8)] = 0;
        if (to - from == 16 || from - to == 16)
            ep = (from + to) / 2;
    }
    // An ordinary king step never changes the square number by 2, so this is castling. From e1 (4)
    // to g1 (6) the rook goes from 7 to 5; to c1 (2) it goes from 0 to 3.
    if ((piece & 14) == KING && (to - from == 2 || from - to == 2)) {
        const int rookFrom = to > from ? from + 3 : from - 4;
        board[(from + to) / 2] = board[rookFrom];
        board[rookFrom] = 0;
    }
    // Promotion pieces come as White's codes, and adding the colour turns them into the mover's.
    board[to] = promotion ? promotion + colour : piece;
    board[from] = 0;
    // Both ends of the move count, because a right is lost when a king or rook leaves its square
    // and also when a rook is captured on it.
    const int rights = p->castlingRights & castlingUpdateMask[from] & castlingUpdateMask[to];

    Position next;
    rebuild(&next, board, 1 - p->activeColor, rights, ep, p);
    // The king's presence is tested first, since kingSquare means nothing without a king on the
    // board.
    if (next.piecesOfCode[WHITE_KING + colour] == 0 ||
        isAttackedBy(&next, next.kingSquare[colour], 1 - colour))
        return;
    out->push_back(next);
}

std::vector<Position> listLegalSuccessors(const Position* p)
{
    std::vector<Position> out;
    const int us = p->activeColor;
    const int them = 1 - us;
    const Bitboard own = p->piecesOfColor[us];
    const Bitboard enemy = p->piecesOfColor[them];
    const Bitboard empty = ~p->occupied;
    const int forward = us == WHITE ? 8 : -8;

    for (int from = 0; from < 64; from++) {
        const int piece = p->board[from];
        if (!piece || (piece & 1) != us)
            continue;
        const int type = piece & 14;
        if (type == PAWN) {
            Bitboard targets = pieceAttacks[piece][from] & enemy;
            if (p->enPassantSquare >= 0 &&
                testSquare(pieceAttacks[piece][from], p->enPassantSquare))
                targets |= squareMask[p->enPassantSquare];
            // The push is independent of the captures above. The double step is tried only when
            // the single step is free, so a pawn cannot jump over a piece.
            const int one = from + forward;
            if (testSquare(empty, one)) {
                targets |= squareMask[one];
                const int startRank = us == WHITE ? 1 : 6;
                if (rankOf(from) == startRank && testSquare(empty, one + forward))
                    targets |= squareMask[one + forward];
            }
            int to;
            while ((to = popLowestSquare(&targets)) >= 0) {
                if (rankOf(to) == 0 || rankOf(to) == 7) {
                    // One target on the last rank becomes four successors, one for each promotion
                    // piece.
                    for (int promotion : {WHITE_QUEEN, WHITE_ROOK, WHITE_BISHOP, WHITE_KNIGHT})
                        addSuccessor(p, from, to, promotion, &out);
                } else {
                    addSuccessor(p, from, to, 0, &out);
                }
            }
            continue;
        }
        Bitboard targets = getPieceAttacks(from, piece, p->occupied) & ~own;
        int to;
        while ((to = popLowestSquare(&targets)) >= 0)
            addSuccessor(p, from, to, 0, &out);
        // The king may not castle out of check. The square it crosses is tested below, and its
        // destination is tested by addSuccessor like that of any other move.
        if (type == KING && from == (us == WHITE ? E1 : E8) && !isAttackedBy(p, from, them)) {
            // The king-side right is bit value 1 for White and 4 for Black; doubling it gives the
            // queen side, 2 and 8.
            const int kingSide = us == WHITE ? 1 : 4;
            const int rookCode = WHITE_ROOK + us;
            if ((p->castlingRights & kingSide) && p->board[from + 3] == rookCode &&
                !p->board[from + 1] && !p->board[from + 2] && !isAttackedBy(p, from + 1, them))
                addSuccessor(p, from, from + 2, 0, &out);
            // The b-file square must be empty for the rook to pass, but it may be attacked, as the
            // king does not cross it.
            if ((p->castlingRights & (kingSide * 2)) && p->board[from - 4] == rookCode &&
                !p->board[from - 1] && !p->board[from - 2] && !p->board[from - 3] &&
                !isAttackedBy(p, from - 1, them))
                addSuccessor(p, from, from - 2, 0, &out);
        }
    }
    return out;
}

std::vector<std::string> readEpdRoots(const char* name)
{
    std::vector<std::string> roots;
    std::ifstream file(std::string(TARVENDIL_SOURCE_DIR "/tests/data/") + name);
    std::string line;
    while (std::getline(file, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        // Whatever follows the first semicolon is cut off. Without one, find returns npos and
        // substr keeps the whole line.
        const size_t end = line.find(';');
        std::string fen = line.substr(0, end);
        // Removes the blanks before the semicolon and the carriage return of files with Windows
        // line ends; a line with nothing left is skipped.
        while (!fen.empty() && (fen.back() == ' ' || fen.back() == '\r'))
            fen.pop_back();
        if (!fen.empty())
            roots.push_back(fen);
    }
    return roots;
}

static void walkTree(const Position* p, int depth, std::vector<Position>* out)
{
    // The position goes in before its successors. p must not point into *out, since push_back may
    // move the elements; the recursion keeps to this by walking a separate vector.
    out->push_back(*p);
    if (depth == 0)
        return;
    for (const Position& next : listLegalSuccessors(p))
        walkTree(&next, depth - 1, out);
}

static void playRandomGames(const Position* root, int games, int length, TestRandom* random,
                            std::vector<Position>* out)
{
    for (int game = 0; game < games; game++) {
        Position current = *root;
        for (int ply = 0; ply < length; ply++) {
            const std::vector<Position> next = listLegalSuccessors(&current);
            // No successor means checkmate or stalemate, so the game ends early and adds fewer
            // than length positions.
            if (next.empty())
                break;
            // The choice is copied into current before next goes out of scope. The starting
            // position itself is not added here; the caller does that.
            current = next[nextTestRandom(random) % next.size()];
            out->push_back(current);
        }
    }
}

std::vector<Position> collectTestPositions(int treeDepth, int gamesPerRoot, int gameLength)
{
    std::vector<Position> positions;
    // One generator serves all the roots in turn, so adding or removing a root also changes the
    // games of those after it.
    TestRandom random = {0x9e3779b97f4a7c15ULL};
    for (const std::string& fen : readEpdRoots("perft.epd")) {
        Position root;
        if (!setTestPosition(&root, fen.c_str()))
            continue;
        walkTree(&root, treeDepth, &positions);
        playRandomGames(&root, gamesPerRoot, gameLength, &random, &positions);
    }
    // Middle-game positions from the opening set: one random game each.
    for (const std::string& fen : readEpdRoots("openings.epd")) {
        Position root;
        if (!setTestPosition(&root, fen.c_str()))
            continue;
        positions.push_back(root);
        playRandomGames(&root, 1, gameLength, &random, &positions);
    }
    return positions;
}

const std::vector<Position>& termTestPositions()
{
#if defined(__SANITIZE_ADDRESS__)
    // Built on the first call and shared from then on, hence the reference. Here the games give at
    // most 2 * 40 = 80 positions per perft root, against 240 and 480 in the branches below; only
    // the last one also walks a tree of depth 1.
    static const std::vector<Position> positions = collectTestPositions(0, 2, 40);
#elif defined(__i386__)
    static const std::vector<Position> positions = collectTestPositions(0, 4, 60);
#else
    static const std::vector<Position> positions = collectTestPositions(1, 6, 80);
#endif
    return positions;
}

void checkEveryPosition(const char* const* fens, size_t fenCount,
                        const std::vector<Position>& positions, void (*check)(const Position*))
{
    for (size_t i = 0; i < fenCount; i++) {
        Position position;
        // ASSERT_TRUE returns from this function, so a FEN that does not parse ends the whole
        // check, the collected positions included.
        ASSERT_TRUE(setTestPosition(&position, fens[i])) << fens[i];
        // Adds the FEN to the message of any failure inside check, until the end of this round of
        // the loop.
        SCOPED_TRACE(fens[i]);
        check(&position);
    }
    for (const Position& position : positions) {
        // A fatal failure in check returns only from check itself, so it has to be asked for here
        // to stop the loop. Non-fatal failures let it go on to the next position.
        check(&position);
        if (::testing::Test::HasFatalFailure())
            return;
    }
}
