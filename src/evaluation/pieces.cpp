// Piece terms. Every rule is written once, for the colour `us` of a
// template parameter: "forward", ranks and the corner patterns are seen from
// that colour's side, so a black piece gets exactly the mirrored test of a
// white one. Terms are summed white-relative in state->value.
#include "evaluation/pieces.h"

#include "core/bitboard.h"
#include "core/position.h"
#include "evaluation/evaluation.h"
#include "evaluation/evaluationtables.h"

namespace {

constexpr PackedScore S(int opening, int endgame) { return opening + endgame * 65536; }

// King-attack weights by kind (each attacker also counts 65536 once).
constexpr int knightAttackWeight = 2;
constexpr int bishopAttackWeight = 2;
constexpr int rookAttackWeight = 3;
constexpr int queenAttackWeight = 5;

// Defence of the own king's neighbour squares by kind.
constexpr PackedScore knightKingDefence = S(4, 2);
constexpr PackedScore bishopKingDefence = S(2, 1);
constexpr PackedScore rookKingDefence = S(3, 1);
constexpr PackedScore queenKingDefence = S(5, 2);

constexpr PackedScore holeValue = S(2, 2);
constexpr PackedScore queenHoleValue = S(2, 1);

template <int us>
constexpr int relativeSquare(int square)
{
    return square ^ (us * 56);
}
template <int us>
constexpr int relativeRank(int square)
{
    return rankOf(square ^ (us * 56));
}

template <int us>
inline Bitboard forwardSquares(int square)
{
    return us == WHITE ? squaresAbove[square] : squaresBelow[square];
}

template <int us>
inline Bitboard backwardSquares(int square)
{
    return us == WHITE ? squaresBelow[square] : squaresAbove[square];
}

// The square of a set that lies furthest forward for white, read on the
// mirrored board for black: a white test takes the highest square, so its
// mirror takes the highest square of the reflected set.
template <int us>
inline int frontmostSquare(Bitboard set)
{
    if (us == WHITE)
        return popHighestSquare(&set);
    Bitboard mirrored = mirrorBitboard(set);
    const int square = popHighestSquare(&mirrored);
    return square < 0 ? square : square ^ 56;
}

// The nearest square of a set looking forward from behind (lowest for white).
template <int us>
inline int rearmostSquare(Bitboard set)
{
    return us == WHITE ? popLowestSquare(&set) : popHighestSquare(&set);
}

template <int us>
inline void addScore(EvaluationState* state, PackedScore score)
{
    if (us == WHITE)
        state->value += score;
    else
        state->value -= score;
}

// Holes of the enemy camp attacked, and the one stood on when it counts.
template <int us>
inline PackedScore scoreHoles(const EvaluationState* state, int square, Bitboard attacked,
                              PackedScore perHole, bool countStanding)
{
    const Bitboard holes = state->weakSquares[1 - us];
    PackedScore v = countSquares(attacked & holes) * perHole;
    if (countStanding && testSquare(holes, square))
        v += perHole;
    return v;
}

// Each enemy piece kind among the targets counts once per attacker.
inline PackedScore scoreTargets(const Position* position, int code, Bitboard targets)
{
    PackedScore v = 0;
    int square;
    while ((square = popHighestSquare(&targets)) >= 0) {
        const int victim = position->board[square];
        v += attackValue[code][victim];
        targets &= ~position->piecesOfCode[victim];
    }
    return v;
}

// A piece standing where an enemy pawn attacks it; the pawn row of
// attackValue holds the (negative) worth of that.
template <int us>
inline PackedScore scorePawnAttack(EvaluationState* state, int square, int code)
{
    const int them = 1 - us;
    if (!testSquare(state->pawnAttacks[them], square))
        return 0;
    state->threatCount[them]++;
    return attackValue[PAWN + them][code];
}

// Records an attacker of the enemy king area and the king neighbours it hits.
template <int us>
inline void addKingAttack(const Position* position, EvaluationState* state, Bitboard set,
                          int weight)
{
    const int them = 1 - us;
    if (!state->kingAttackable[them] || !(set & state->kingArea[them]))
        return;
    state->kingAttackers[us] += weight + 65536;
    state->kingAttackSquares[us] += countSquares(set & getKingAttacks(position->kingSquare[them]));
}

template <int us>
inline PackedScore scoreOwnKingDefence(const Position* position, Bitboard attacked,
                                       PackedScore defence)
{
    return (attacked & getKingAttacks(position->kingSquare[us])) ? defence : 0;
}

// The man standing between a slider on the square and the enemy king, when
// `common` (what both the slider and the same slider on the king's square
// attack) names it. Only codes in [lowCode, highCode] count.
template <int us>
inline PackedScore scoreLineTarget(const Position* position, EvaluationState* state, int square,
                                   int code, Bitboard common, int lowCode, int highCode)
{
    const int target = frontmostSquare<us>(common);
    if (target < 0)
        return 0;
    const int between = position->board[target];
    if (between < lowCode || between > highCode)
        return 0;
    if (between != 0 && colourOf(between) == us && pieceType(between) != PAWN)
        state->discoveredAttackers[us] |= squareMask[square];
    return lineTargetValue[code][between];
}

// Ranks 4-6 seen from the piece's side, off the border, and out of reach of
// every enemy pawn now and after one safe advance.
template <int us>
inline bool isOutpostSquare(const EvaluationState* state, int square)
{
    const int rank = relativeRank<us>(square);
    return rank >= 3 && rank <= 5 && !testSquare(borderSquares, square) &&
           isOutOfPawnReach(state, us, square);
}

// The enemy has a pawn on its second rank or its king on its first two ranks.
template <int us>
inline bool isSeventhRankTarget(const Position* position)
{
    const int them = 1 - us;
    const Bitboard enemySecondRank = rankMask[us == WHITE ? 6 : 1];
    return (position->piecesOfCode[PAWN + them] & enemySecondRank) ||
           relativeRank<us>(position->kingSquare[them]) >= 6;
}

template <int us>
void evaluateKnight(const Position* position, EvaluationState* state, int s)
{
    const int them = 1 - us;
    const int code = KNIGHT + us;
    const Bitboard* pieces = position->piecesOfCode;
    const Bitboard a = getKnightAttacks(s);
    state->knightAttacks[us] |= a;

    // 1. Mobility: forward squares of the mobility area and enemy non-pawn men.
    const Bitboard enemyMen = getPiecesExceptPawns(position, them);
    PackedScore v =
        countSquares(a & ((forwardSquares<us>(s) & state->mobilityArea[us]) | enemyMen)) * S(6, 8);

    // 2. No enemy knight and only enemy bishops that cannot reach this square colour.
    const Bitboard sameColour = testSquare(lightSquares, s) ? lightSquares : darkSquares;
    if (!pieces[KNIGHT + them] && pieces[BISHOP + them] && !(pieces[BISHOP + them] & sameColour))
        v += S(2, 2);

    // 3. Outpost, best when defended by a pawn and hitting something.
    if (isOutpostSquare<us>(state, s)) {
        if (!testSquare(state->pawnAttacks[us], s)) {
            v += S(2, 3);
        } else if (a & (state->unprotectedPieces[them] | state->kingArea[them])) {
            v += relativeRank<us>(s) == 4 ? S(11, 13) : S(9, 11);
            if (testSquare(centreFiles, s))
                v += S(3, 3);
        } else {
            v += S(4, 6);
        }
    }

    // 4. Holes, the enemy king and the own king.
    v += scoreHoles<us>(state, s, a, holeValue, true);
    addKingAttack<us>(position, state, a, knightAttackWeight);
    v += scoreOwnKingDefence<us>(position, a, knightKingDefence);

    // 5. Attacked enemy men: heavy pieces, and loose pawns and bishops.
    const Bitboard loose =
        state->unprotectedPieces[them] & (pieces[PAWN + them] | pieces[BISHOP + them]);
    v += scoreTargets(position, code, a & (pieces[ROOK + them] | pieces[QUEEN + them] | loose));

    // 6. Standing where an enemy pawn hits; threatening a rook or queen.
    v += scorePawnAttack<us>(state, s, code);
    if (a & (pieces[ROOK + them] | pieces[QUEEN + them]))
        state->threatCount[us]++;

    addScore<us>(state, v);
}

template <int us>
void evaluateBishop(const Position* position, EvaluationState* state, int s)
{
    const int them = 1 - us;
    const int code = BISHOP + us;
    const Bitboard* pieces = position->piecesOfCode;
    // The bishop sees through its own queens (battery).
    const Bitboard a = getBishopAttacks(s, position->occupied & ~pieces[QUEEN + us]);
    state->bishopAttacks[us] |= a;

    // 1. Mobility, counted like the knight's: forward squares of the mobility
    // area and enemy non-pawn men.
    const Bitboard enemyMen = getPiecesExceptPawns(position, them);
    PackedScore v =
        countSquares(a & ((forwardSquares<us>(s) & state->mobilityArea[us]) | enemyMen)) * S(5, 7);

    // 2. Pawns on the bishop's square colour: own ones hamper it, loose enemy
    // ones behind it are its targets.
    const bool light = testSquare(lightSquares, s);
    const Bitboard colourSquares = light ? lightSquares : darkSquares;
    const int32_t* weight = light ? state->pawnWeightOnLight : state->pawnWeightOnDark;
    const int balance = weight[them] / 2 - weight[us];
    v += packScore(balance, balance);
    const Bitboard loosePawns = pieces[PAWN + them] & colourSquares & backwardSquares<us>(s) &
                                state->unprotectedPieces[them];
    v += countSquares(loosePawns) * S(0, 2);

    // 3. Pawn-defended outpost.
    if (isOutpostSquare<us>(state, s) && testSquare(state->pawnAttacks[us], s))
        v += (a & (state->kingArea[them] | state->unprotectedPieces[them])) ? S(4, 6) : S(1, 2);

    // 4. Holes, attacked enemy men, enemy pawn attack, threats.
    v += scoreHoles<us>(state, s, a, holeValue, true);
    const Bitboard loose =
        (pieces[PAWN + them] | pieces[KNIGHT + them]) & state->unprotectedPieces[them];
    v += scoreTargets(position, code, a & (pieces[ROOK + them] | pieces[QUEEN + them] | loose));
    v += scorePawnAttack<us>(state, s, code);
    if (a & (pieces[ROOK + them] | pieces[QUEEN + them]))
        state->threatCount[us]++;

    // 5. The enemy king and the own king.
    addKingAttack<us>(position, state, a, bishopAttackWeight);
    v += scoreOwnKingDefence<us>(position, a, bishopKingDefence);

    // 6. The man between the bishop and the enemy king on a diagonal.
    const int king = position->kingSquare[them];
    if (testSquare(pieceAttacks[BISHOP][king], s)) {
        const Bitboard common = a & getBishopAttacks(king, position->occupied);
        v += scoreLineTarget<us>(position, state, s, code, common, 0, 15);
    }

    addScore<us>(state, v);
}

template <int us>
void evaluateRook(const Position* position, EvaluationState* state, int s)
{
    const int them = 1 - us;
    const int code = ROOK + us;
    const Bitboard* pieces = position->piecesOfCode;
    const Bitboard ownPawns = pieces[PAWN + us];
    const Bitboard enemyPawns = pieces[PAWN + them];
    const int file = fileOf(s);
    const int enemyKing = position->kingSquare[them];
    const Bitboard a = getRookAttacks(s, position->occupied);
    // Through the own rooks and queens (doubled heavy pieces).
    const Bitboard x =
        getRookAttacks(s, position->occupied & ~(pieces[ROOK + us] | pieces[QUEEN + us]));
    state->rookAttacks[us] |= a;

    // 1. Mobility in every direction.
    PackedScore v = countSquares(x & state->mobilityArea[us]) * S(2, 4);

    // 2. The man between the rook and the enemy king on a rank or file.
    if (testSquare(pieceAttacks[ROOK][enemyKing], s)) {
        const Bitboard common = a & getRookAttacks(enemyKing, position->occupied);
        v += scoreLineTarget<us>(position, state, s, code, common, 0, 15);
    }

    // 3. Pawn-defended outpost.
    if (isOutpostSquare<us>(state, s) && testSquare(state->pawnAttacks[us], s)) {
        const Bitboard looseOnRank = state->unprotectedPieces[them] & rankMask[rankOf(s)];
        v += (a & (looseOnRank | state->kingArea[them])) ? S(4, 6) : S(1, 2);
    }

    // 4. Holes, attacked enemy men, enemy pawn attack, threats.
    v += scoreHoles<us>(state, s, a, holeValue, true);
    const Bitboard loose = state->unprotectedPieces[them] &
                           (pieces[KNIGHT + them] | pieces[PAWN + them] | pieces[BISHOP + them]);
    v += scoreTargets(position, code, a & (pieces[QUEEN + them] | loose));
    v += scorePawnAttack<us>(state, s, code);
    if (a & pieces[QUEEN + them])
        state->threatCount[us]++;

    // 5. Open and half-open files; what blocks them; the enemy king's files.
    if (!(ownPawns & fileMask[file])) {
        const Bitboard ahead = frontFile[us][s];
        const Bitboard blockers = ahead & state->pawnAttacks[them] &
                                  (pieces[KNIGHT + them] | pieces[BISHOP + them] | enemyPawns);
        if (blockers & enemyPawns)
            v += S(8, 0);
        else if (blockers)
            v += isOutOfPawnReach(state, them, rearmostSquare<us>(blockers)) ? S(10, 0) : S(15, 5);
        else
            v += (ahead & enemyPawns) ? S(10, 10) : S(20, 20);
        if (state->kingAttackable[them]) {
            const int distance = fileDistance[s][enemyKing];
            if (distance == 0)
                v += S(20, 0);
            else if (distance == 1)
                v += S(10, 0);
        }
    }

    // 6. Shut in at the corner by its own king or pawns.
    if (testSquare(castledCornerSquares[us], s) && !(a & centreFiles) &&
        countSquares(a & rankMask[rankOf(s)] & ~position->piecesOfColor[us]) <= 1) {
        const Bitboard jailers = position->piecesOfCode[KING + us] | ownPawns;
        v -= (innerCornerSquares[s] & jailers) ? S(48, 48) : S(12, 12);
    }

    // 7. Seventh rank, more when doubled there against a king on the eighth.
    if (relativeRank<us>(s) == 6 && isSeventhRankTarget<us>(position)) {
        const Bitboard partners = (pieces[ROOK + us] | pieces[QUEEN + us]) & rankMask[rankOf(s)];
        v += (relativeRank<us>(enemyKing) == 7 && (a & partners)) ? S(20, 50) : S(10, 30);
    }

    // 8. The enemy king (through own heavy pieces) and the own king.
    addKingAttack<us>(position, state, x, rookAttackWeight);
    v += scoreOwnKingDefence<us>(position, a, rookKingDefence);

    // 9. Lone rook in front of its passer with the enemy rook behind: a
    // known drawing set-up.
    if (relativeRank<us>(s) == 7 && getPiecesExceptPawnsAndKing(position, us) == squareMask[s]) {
        const int behind = us == WHITE ? s - 8 : s + 8;
        const Bitboard enemyRooksBehind =
            pieces[ROOK + them] & fileMask[file] & backwardSquares<us>(s);
        if (testSquare(state->passedPawns[us], behind) && enemyRooksBehind &&
            !(adjacentFiles[s] & (ownPawns | enemyPawns)))
            v -= S(0, 90);
    }

    // 10. Pieces in the enemy half.
    if (testSquare(us == WHITE ? blackHalf : whiteHalf, s))
        state->advancedPieces[us]++;

    addScore<us>(state, v);
}

template <int us>
void evaluateQueen(const Position* position, EvaluationState* state, int s)
{
    const int them = 1 - us;
    const int code = QUEEN + us;
    const Bitboard* pieces = position->piecesOfCode;
    const int enemyKing = position->kingSquare[them];
    const Bitboard rookLines = getRookAttacks(s, position->occupied);
    const Bitboard bishopLines = getBishopAttacks(s, position->occupied);
    const Bitboard a = rookLines | bishopLines;
    state->queenAttacks[us] |= a;

    // 1. Mobility and attacked holes.
    PackedScore v = countSquares(a & state->mobilityArea[us]) * S(1, 2);
    v += scoreHoles<us>(state, s, a, queenHoleValue, false);

    // 2. Seventh rank, more with a rook beside it against a king on the eighth.
    if (relativeRank<us>(s) == 6 && isSeventhRankTarget<us>(position)) {
        const Bitboard partners = pieces[ROOK + us] & rankMask[rankOf(s)];
        v += (relativeRank<us>(enemyKing) == 7 && (a & partners)) ? S(15, 40) : S(5, 25);
    }

    // 3. Behind an own rook on a pawnless file towards the king; king attack.
    if (state->kingAttackable[them]) {
        const Bitboard file = fileMask[fileOf(s)];
        if (!(pieces[PAWN + us] & file) && (pieces[ROOK + us] & file)) {
            const int distance = fileDistance[s][enemyKing];
            if (distance == 0)
                v += S(20, 0);
            else if (distance == 1)
                v += S(10, 0);
        }
        addKingAttack<us>(position, state, a, queenAttackWeight);
    }

    // 4. The own king.
    v += scoreOwnKingDefence<us>(position, a, queenKingDefence);

    // 5. Men between the queen and the enemy king: minor pieces on a rank or
    // file, kings and rooks on a diagonal.
    if (testSquare(pieceAttacks[ROOK][enemyKing], s)) {
        const Bitboard common = rookLines & getRookAttacks(enemyKing, position->occupied);
        v += scoreLineTarget<us>(position, state, s, code, common, KNIGHT, BISHOP + 1);
    } else if (testSquare(pieceAttacks[BISHOP][enemyKing], s)) {
        const Bitboard common = bishopLines & getBishopAttacks(enemyKing, position->occupied);
        v += scoreLineTarget<us>(position, state, s, code, common, KING, ROOK + 1);
    }

    // 6. Pieces in the enemy half.
    if (testSquare(us == WHITE ? blackHalf : whiteHalf, s))
        state->advancedPieces[us]++;

    // 7. Loose enemy men; standing where an enemy pawn hits.
    v += scoreTargets(position, code, a & state->unprotectedPieces[them]);
    v += scorePawnAttack<us>(state, s, code);

    addScore<us>(state, v);
}

// Bishop square and the square of the pawn that shuts it in, seen from white.
struct TrappedBishopPattern {
    int bishop;
    int pawn;
};

const TrappedBishopPattern enemyPawnCorner[] = {{A7, B6}, {B8, C7}, {H7, G6}, {G8, F7}};
const TrappedBishopPattern enemyPawnEdge[] = {{A6, B5}, {H6, G5}};
// Own pawn in front of the bishop, blocked by any man.
const TrappedBishopPattern ownPawnBlock[] = {{C1, D2}, {F1, E2}};

template <int us>
void evaluateTrappedBishops(const Position* position, EvaluationState* state)
{
    const int them = 1 - us;
    const int* board = position->board;
    const int bishop = BISHOP + us;
    const int enemyPawn = PAWN + them;
    const int ownPawn = PAWN + us;
    PackedScore v = 0;

    // Each group is penalised once, whichever of its patterns matches.
    for (const TrappedBishopPattern& p : enemyPawnCorner) {
        if (board[relativeSquare<us>(p.bishop)] == bishop &&
            board[relativeSquare<us>(p.pawn)] == enemyPawn) {
            v -= S(125, 125);
            break;
        }
    }
    for (const TrappedBishopPattern& p : enemyPawnEdge) {
        if (board[relativeSquare<us>(p.bishop)] == bishop &&
            board[relativeSquare<us>(p.pawn)] == enemyPawn) {
            v -= S(62, 62);
            break;
        }
    }
    for (const TrappedBishopPattern& p : ownPawnBlock) {
        const int stop = relativeSquare<us>(p.pawn + 8);
        if (board[relativeSquare<us>(p.bishop)] == bishop &&
            board[relativeSquare<us>(p.pawn)] == ownPawn && board[stop] != 0) {
            v -= S(50, 50);
            break;
        }
    }
    addScore<us>(state, v);
}

} // namespace

bool isOutOfPawnReach(const EvaluationState* state, int colour, int square)
{
    return !testSquare(state->pawnAttackReach[1 - colour], square);
}

void evaluateWhiteKnight(const Position* position, EvaluationState* state, int square)
{
    evaluateKnight<WHITE>(position, state, square);
}

void evaluateBlackKnight(const Position* position, EvaluationState* state, int square)
{
    evaluateKnight<BLACK>(position, state, square);
}

void evaluateWhiteBishop(const Position* position, EvaluationState* state, int square)
{
    evaluateBishop<WHITE>(position, state, square);
}

void evaluateWhiteQueen(const Position* position, EvaluationState* state, int square)
{
    evaluateQueen<WHITE>(position, state, square);
}

void evaluateBlackQueen(const Position* position, EvaluationState* state, int square)
{
    evaluateQueen<BLACK>(position, state, square);
}

void evaluateTrappedWhiteBishops(const Position* position, EvaluationState* state)
{
    evaluateTrappedBishops<WHITE>(position, state);
}

void evaluateTrappedBlackBishops(const Position* position, EvaluationState* state)
{
    evaluateTrappedBishops<BLACK>(position, state);
}

void evaluatePieces(const Position* position, EvaluationState* state)
{
    // Every knight, bishop, rook and queen, highest square first; the sums
    // do not depend on the order.
    Bitboard pieces =
        getPiecesExceptPawnsAndKing(position, WHITE) | getPiecesExceptPawnsAndKing(position, BLACK);
    int square;
    while ((square = popHighestSquare(&pieces)) >= 0) {
        switch (position->board[square]) {
        case WHITE_ROOK:
            evaluateRook<WHITE>(position, state, square);
            break;
        case BLACK_ROOK:
            evaluateRook<BLACK>(position, state, square);
            break;
        case WHITE_KNIGHT:
            evaluateWhiteKnight(position, state, square);
            break;
        case BLACK_KNIGHT:
            evaluateBlackKnight(position, state, square);
            break;
        case WHITE_BISHOP:
            evaluateWhiteBishop(position, state, square);
            break;
        case BLACK_BISHOP:
            evaluateBishop<BLACK>(position, state, square);
            break;
        case WHITE_QUEEN:
            evaluateWhiteQueen(position, state, square);
            break;
        case BLACK_QUEEN:
            evaluateBlackQueen(position, state, square);
            break;
        default:
            break;
        }
    }
    if (position->piecesOfCode[WHITE_BISHOP])
        evaluateTrappedWhiteBishops(position, state);
    if (position->piecesOfCode[BLACK_BISHOP])
        evaluateTrappedBlackBishops(position, state);
}
