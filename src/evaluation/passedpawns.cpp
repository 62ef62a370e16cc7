// Passed pawns. The rules are written once for the colour `us` of the pawn;
// ranks, "in front" and the pawn square are seen from its side.
#include "evaluation/passedpawns.h"

#include <algorithm>

#include "core/attacks.h"
#include "core/bitboard.h"
#include "core/position.h"
#include "evaluation/evaluation.h"
#include "evaluation/evaluationtables.h"

namespace {

// (800 x {26, 77, 154, 256} + 128) / 256 for d = 3..6.
const int runningPawnBonus[4] = {81, 241, 481, 800};

template <int us>
void evaluatePassedPawnsOf(const Position* position, EvaluationState* state)
{
    const int them = 1 - us;
    const int forward = us == WHITE ? 8 : -8;
    const Bitboard* pieces = position->piecesOfCode;
    const Bitboard ownPawns = pieces[PAWN + us];
    const Bitboard ownMen = position->piecesOfColor[us];
    const int ownKing = position->kingSquare[us];
    const int enemyKing = position->kingSquare[them];
    const int enemyPieces = getNonPawnCount(position, them); // the king counts
    const bool enemyHasHeavyPiece = (pieces[ROOK + them] | pieces[QUEEN + them]) != 0;
    const bool enemyHasOnlyKnight = enemyPieces == 2 && pieces[KNIGHT + them] != 0;
    PackedScore total = 0;

    Bitboard passers = state->passedPawns[us];
    int s;
    while ((s = popHighestSquare(&passers)) >= 0) {
        const int d = rankOf(s ^ (us * 56));
        const int file = fileOf(s);
        // The race and path terms need the square in front, which a pawn set
        // up on its last rank lacks.
        const bool advanced = d >= 3 && d <= 6;

        // 1. Base by rank.
        const int k = d >= 3 ? (d - 1) * (d - 2) : 0;
        int opening = 20 * k;
        int endgame = 10 * (d - 1) * (d - 1) + 10;

        // 2. Race against a lone king: decided running at once.
        bool running = false;
        if (advanced && enemyPieces == 1) {
            const int promotion = (us == WHITE ? 56 : 0) + file;
            const int raceFrom = position->activeColor == them ? s - forward : s;
            if (!testSquare(pawnSquare[us][raceFrom], enemyKing) && !(frontFile[us][s] & ownMen))
                running = true;
            else if (kingDistance[ownKing][s] == 1 && kingDistance[ownKing][promotion] <= 1 &&
                     !((file == 0 || file == 7) && fileOf(ownKing) == file))
                running = true;
            else if (!state->hasPassedCandidates[them] && isKingSupportedPasser(position, s, us))
                running = true;
            if (running)
                total += packScore(0, getRunningPawnBonus(d));
        }

        // 3. Kings, and the path to the promotion square.
        if (advanced && !running) {
            const int stop = s + forward;
            endgame += 6 * k * kingDistance[enemyKing][stop] - 4 * k * kingDistance[ownKing][stop];
            if (position->board[stop] == 0) {
                const Bitboard path = frontFile[us][s];
                Bitboard hit = path & (position->piecesOfColor[them] | state->attacks[them] |
                                       getKingAttacks(enemyKing));
                // A rook or queen behind the pawn covers the whole path.
                const Bitboard behind = frontFile[them][s] & getRookAttacks(s, position->occupied) &
                                        (pieces[ROOK + them] | pieces[QUEEN + them]);
                if (testSquare(state->attacks[them], s) && behind)
                    hit = path;
                const Bitboard own = state->attacks[us] | getKingAttacks(ownKing);
                if (hit)
                    endgame += (hit & ~own) ? 8 * k : 12 * k;
                else
                    endgame += (path & ~own) ? 16 * k : 20 * k;
                if (!(path & ownMen))
                    endgame += k;
            }
        }

        // 4. Company: a pawn beside it, else a pawn defending it.
        if (kingRankNeighbours[s] & ownPawns)
            endgame += 20 * d - 20;
        else if (pieceAttacks[PAWN + them][s] & ownPawns)
            endgame += 12 * d - 12;

        // 5. Rook pawns: strong against a lone knight, weak against heavy pieces.
        if (file == 0 || file == 7) {
            if (enemyHasOnlyKnight)
                endgame += endgame / 4;
            else if (enemyHasHeavyPiece)
                endgame -= endgame / 4;
        }

        // 6. The fewer defending pieces, the more the passer is worth.
        const int scale = 132 - 4 * enemyPieces;
        opening = opening * scale / 256;
        endgame = endgame * scale / 256;

        // 7. Accumulate; the scaled value is the threat to the defender.
        total += packScore(opening, endgame);
        state->maxThreat[them] = std::max(state->maxThreat[them], std::max(opening, endgame));
    }

    if (us == WHITE)
        state->value += total;
    else
        state->value -= total;
}

} // namespace

int getRunningPawnBonus(int rankIndex)
{
    return rankIndex >= 3 && rankIndex <= 6 ? runningPawnBonus[rankIndex - 3] : 0;
}

bool isKingSupportedPasser(const Position* position, int square, int colour)
{
    const int flip = colour * 56;
    const int king = position->kingSquare[colour];
    const int enemyKing = position->kingSquare[1 - colour];
    const int kingRank = rankOf(king ^ flip);
    const int pawnRank = rankOf(square ^ flip);
    const int files = fileDistance[king][square];
    const int file = fileOf(square);

    // The king stands deep in the enemy half beside or ahead of the pawn
    // (a rook pawn's king on the sixth or seventh rank beside it).
    if (file != 0 && file != 7) {
        if ((kingRank != 5 && kingRank != 6) || pawnRank >= kingRank || files > 1)
            return false;
    } else if ((kingRank != 6 && kingRank != 7) || files != 1) {
        return false;
    }

    // Close enough, unless the enemy king can attack a pawn the own king
    // does not touch before the own side moves.
    const int distance = kingDistance[king][square];
    if (distance > 2)
        return false;
    return !(position->activeColor != colour && distance != 1 &&
             kingDistance[enemyKing][square] <= 1);
}

void evaluatePassedPawns(const Position* position, EvaluationState* state)
{
    evaluatePassedPawnsOf<WHITE>(position, state);
    evaluatePassedPawnsOf<BLACK>(position, state);
}
