/*
 * Counts and walks legal-move trees and loads the expected leaf counts from a data file.
 * Candidates come from target sets, the engine's two legality tests filter them, and both
 * recursions run on the filtered list. One context is changed in place throughout, so each
 * makeMove is paired with an unmakeMove before the next sibling is tried.
 */
#include "perft.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/attacks.h"
#include "core/bitboard.h"
#include "core/makemove.h"
#include "core/move.h"
#include "core/position.h"

static const int promotionPieces[4] = {QUEEN, ROOK, BISHOP, KNIGHT};

int generateCandidateMoves(const Position* p, Move* moves)
{
    int c = p->activeColor;
    Bitboard own = p->piecesOfColor[c];
    Bitboard pieces = own;
    int count = 0;
    while (pieces) {
        int from = popHighestSquare(&pieces);
        int m = p->board[from];
        Bitboard targets = getPieceMoveTargets(from, m, p->occupied) & ~own;
        bool promotes = false;
        // Masking with 14 drops the lowest bit, so the test holds for pawns of either colour,
        // while pieceAttacks below is indexed by the full piece code.
        if ((m & 14) == PAWN) {
            // The en-passant square is added from the attack set; -1 means there is none and must
            // not index squareMask.
            if (p->enPassantSquare != -1)
                targets |= pieceAttacks[m][from] & squareMask[p->enPassantSquare];
            // Ranks count from 0. A pawn on its seventh rank can only move to the last one, so a
            // single flag covers all its targets.
            promotes = rankOf(from) == (c == WHITE ? 6 : 1);
        }
        if ((m & 14) == KING && (p->castlingRights & castlingRightsOfColour[c]))
            targets |= getCastlingTargets(c, p->castlingRights, p->occupied);
        while (targets) {
            int to = popHighestSquare(&targets);
            if (promotes) {
                for (int piece : promotionPieces)
                    if (count < PERFT_MOVE_CAPACITY)
                        moves[count++] = packMove(from, to, piece);
            } else if (count < PERFT_MOVE_CAPACITY) {
                // Moves beyond the capacity are dropped, so the caller's array needs
                // PERFT_MOVE_CAPACITY slots.
                moves[count++] = packMove(from, to, 0);
            }
        }
    }
    return count;
}

int generateLegalMoves(const Position* p, Move* moves)
{
    Move candidates[PERFT_MOVE_CAPACITY];
    int n = generateCandidateMoves(p, candidates);
    int count = 0;
    // The && order means isMoveLegal is asked only about moves that already passed the
    // pseudo-legality test.
    for (int i = 0; i < n; i++)
        if (isMovePseudoLegal(p, candidates[i]) && isMoveLegal(p, candidates[i]))
            moves[count++] = candidates[i];
    return count;
}

uint64_t countPerftLeaves(BoardContext* context, int depth)
{
    Move moves[PERFT_MOVE_CAPACITY];
    int n = generateLegalMoves(&context->position, moves);
    // The last ply is counted from the list length without making its moves. From the starting
    // position depth 1 returns 20, and depth 2 adds up 20 replies for each of 20 moves, 400.
    if (depth <= 1)
        return depth == 1 ? (uint64_t)n : 1;
    uint64_t leaves = 0;
    for (int i = 0; i < n; i++) {
        makeMove(context, moves[i]);
        leaves += countPerftLeaves(context, depth - 1);
        unmakeMove(context);
    }
    return leaves;
}

std::vector<PerftRecord> readPerftRecords()
{
    std::vector<PerftRecord> records;
    FILE* file = std::fopen(TARVENDIL_SOURCE_DIR "/tests/data/perft.epd", "r");
    // A file that cannot be opened gives an empty list, not an error.
    if (!file)
        return records;
    char line[1024];
    while (std::fgets(line, sizeof line, file)) {
        char* fields = std::strchr(line, ';');
        if (!fields)
            continue;
        PerftRecord record;
        record.fen.assign(line, fields - line);
        while (!record.fen.empty() && record.fen.back() == ' ')
            record.fen.pop_back();
        // Fields ";D<depth> <count>" in depth order.
        for (char* s = fields; (s = std::strstr(s, ";D")) != nullptr;) {
            char* end;
            long depth = std::strtol(s + 2, &end, 10);
            uint64_t leaves = std::strtoull(end, &end, 10);
            // Keeps counts[d - 1] matched to depth d: a depth that is not the next one is skipped,
            // so D1 followed by D3 stores D1 alone.
            if (depth == (long)record.counts.size() + 1)
                record.counts.push_back(leaves);
            // Even when no number parses, end lies past the ";D", so the search always advances.
            s = end;
        }
        records.push_back(record);
    }
    std::fclose(file);
    return records;
}

void walkLegalTree(BoardContext* context, int depth,
                   const std::function<void(BoardContext*, int)>& visit)
{
    // The node is visited before its moves are generated, so visit must leave the context as it
    // found it, or the caller's unmakeMove would not restore the parent.
    visit(context, depth);
    if (depth <= 0)
        return;
    Move moves[PERFT_MOVE_CAPACITY];
    int n = generateLegalMoves(&context->position, moves);
    for (int i = 0; i < n; i++) {
        makeMove(context, moves[i]);
        walkLegalTree(context, depth - 1, visit);
        unmakeMove(context);
    }
}
