#include "core/fen.h"

#include <climits>
#include <cstdio>
#include <cstring>

#include "core/attacks.h"
#include "core/bitboard.h"
#include "core/position.h"

int32_t fenLetterToPiece[256];
char fenPieceLetters[16];
uint8_t fenTablesInitialised;

void initialiseFenTables()
{
    if (fenTablesInitialised)
        return;
    static const char letters[] = "KkRrNnBbPpQq";
    for (int i = 0; i < 256; i++)
        fenLetterToPiece[i] = NO_PIECE;
    for (int code = 0; code < 4; code++)
        fenPieceLetters[code] = 0;
    for (int code = WHITE_KING; code <= BLACK_QUEEN; code++) {
        fenPieceLetters[code] = letters[code - WHITE_KING];
        fenLetterToPiece[(unsigned char)letters[code - WHITE_KING]] = code;
    }
    fenTablesInitialised = 1;
}

static bool isBlank(char c) { return c == ' ' || c == '\t'; }
static bool isDigit(char c) { return c >= '0' && c <= '9'; }

static const char* skipBlanks(const char* t)
{
    while (isBlank(*t))
        t++;
    return t;
}

// Reads leading decimal digits into *value, saturating at INT_MAX; returns
// the first character after them.
static const char* readCounter(const char* t, int32_t* value)
{
    int64_t v = 0;
    for (; isDigit(*t); t++) {
        v = v * 10 + (*t - '0');
        if (v > INT_MAX)
            v = INT_MAX;
    }
    *value = (int32_t)v;
    return t;
}

int parseFen(const char* text, Position* position)
{
    if (text == nullptr)
        return -1;

    // 1. The letter tables, in case no start-up has built them (a test or a tool).
    initialiseFenTables();

    // 2. Empty board; every other field keeps its value until it is read.
    for (int s = 0; s < 64; s++)
        position->board[s] = NO_PIECE;

    // 3. Placement from rank 8 down; nothing is ever placed off the board:
    // a ninth rank or a rank of more than eight squares rejects the text.
    const char* t = text;
    int rank = 7;
    int file = 0;
    int separators = 0;
    for (; *t != '\0' && !isBlank(*t); t++) {
        const char c = *t;
        if (c == '/') {
            if (++separators > 7)
                return -1;
            rank--;
            file = 0;
        } else if (c >= '1' && c <= '8') {
            file += c - '0';
            if (file > 8)
                return -1;
        } else {
            const int piece = fenLetterToPiece[(unsigned char)c];
            if (piece == NO_PIECE || file > 7)
                return -1;
            position->board[rank * 8 + file] = piece;
            file++;
        }
    }

    // 4. The placement must have ended its eighth rank: seven separators.
    if (separators != 7)
        return -1;

    // 5. Side to move; the castling field may follow without a blank.
    t = skipBlanks(t);
    if (*t == 'w')
        position->activeColor = WHITE;
    else if (*t == 'b')
        position->activeColor = BLACK;
    else
        return -1;
    t = skipBlanks(t + 1);

    // 6. Castling letters up to the next blank. Letters add up, so the sum is
    // kept to the four right bits at every step.
    int rights = 0;
    position->castlingRights = 0;
    for (;;) {
        switch (*t) {
        case 'K':
            rights += CASTLE_WHITE_KINGSIDE;
            break;
        case 'Q':
            rights += CASTLE_WHITE_QUEENSIDE;
            break;
        case 'k':
            rights += CASTLE_BLACK_KINGSIDE;
            break;
        case 'q':
            rights += CASTLE_BLACK_QUEENSIDE;
            break;
        case '-':
            rights = 0;
            break;
        default:
            return -1;
        }
        position->castlingRights = (uint8_t)(rights & 15);
        t++;
        if (isBlank(*t))
            break;
    }

    // 7. En-passant square on rank 3 or 6, or '-'.
    t = skipBlanks(t);
    if (*t == '-') {
        position->enPassantSquare = -1;
        t++;
    } else if (*t >= 'a' && *t <= 'h' && (t[1] == '3' || t[1] == '6')) {
        position->enPassantSquare = (t[1] == '3' ? 16 : 40) + (*t - 'a');
        t += 2;
    } else {
        return -1;
    }

    // 8. Half-move clock: digits only, and a blank must end the field.
    t = skipBlanks(t);
    t = readCounter(t, &position->halfMoveClock);
    if (!isBlank(*t))
        return -1;

    // 9. Move number, optionally signed; the rest of the text is ignored.
    t = skipBlanks(t);
    bool negative = false;
    if (*t == '+' || *t == '-') {
        negative = *t == '-';
        t++;
    }
    int32_t moveNumber;
    readCounter(t, &moveNumber);
    position->moveNumber = negative ? -moveNumber : moveNumber;
    return 0;
}

void writeFen(const Position* position, char* buffer)
{
    // 1. The letter tables, in case no start-up has built them (a test or a tool).
    initialiseFenTables();
    char* out = buffer;

    // 2. Ranks 8 to 1, runs of empty squares as one digit.
    for (int rank = 7; rank >= 0; rank--) {
        int empty = 0;
        for (int file = 0; file < 8; file++) {
            const int code = position->board[rank * 8 + file];
            if (code < WHITE_KING || code > BLACK_QUEEN) {
                empty++;
                continue;
            }
            if (empty > 0)
                *out++ = (char)('0' + empty);
            empty = 0;
            *out++ = fenPieceLetters[code];
        }
        if (empty > 0)
            *out++ = (char)('0' + empty);
        if (rank > 0)
            *out++ = '/';
    }

    // 3. The side to move, 'w' or 'b', between blanks.
    *out++ = ' ';
    *out++ = position->activeColor == WHITE ? 'w' : 'b';
    *out++ = ' ';

    // 4. The castling letters in KQkq order, or '-' when no right is left.
    const int rights = position->castlingRights;
    if ((rights & 15) == 0)
        *out++ = '-';
    if (rights & CASTLE_WHITE_KINGSIDE)
        *out++ = 'K';
    if (rights & CASTLE_WHITE_QUEENSIDE)
        *out++ = 'Q';
    if (rights & CASTLE_BLACK_KINGSIDE)
        *out++ = 'k';
    if (rights & CASTLE_BLACK_QUEENSIDE)
        *out++ = 'q';

    // 5. The en-passant square, or '-' when there is none.
    *out++ = ' ';
    const int ep = position->enPassantSquare;
    if (ep >= 0 && ep < 64) {
        *out++ = (char)('a' + fileOf(ep));
        *out++ = (char)('1' + rankOf(ep));
    } else {
        *out++ = '-';
    }

    // 6. The two counters (at most 24 characters with the NUL's room left).
    snprintf(out, FEN_BUFFER_SIZE - (out - buffer), " %i %i", (int)position->halfMoveClock,
             (int)position->moveNumber);
}

// Longest half-move clock accepted from FEN text: far beyond any game, far
// from the overflow of the counter that every move increments.
constexpr int32_t MAX_FEN_HALF_MOVE_CLOCK = 1000000;

// Promoted pieces of a colour beyond its initial set: at most as many as the
// pawns it lacks, which bounds every piece counter and the material weight.
static int countExtraPieces(const Position* p, int colour)
{
    static const int initialCount[4][2] = {{QUEEN, 1}, {ROOK, 2}, {KNIGHT, 2}, {BISHOP, 2}};
    int extra = 0;
    for (const auto& kind : initialCount) {
        int n = countSquares(p->piecesOfCode[kind[0] | colour]);
        if (n > kind[1])
            extra += n - kind[1];
    }
    return extra;
}

// A derived position the search can work on: one king per side, at most 16
// men and 8 pawns a side with no more promoted pieces than missing pawns,
// no pawn on the first or last rank, a sane clock, and the side not to move
// not in check.
static bool isSearchablePosition(const Position* p)
{
    for (int colour = 0; colour < 2; colour++) {
        if (countSquares(p->piecesOfCode[KING | colour]) != 1)
            return false;
        if (p->pieceCount[colour] > 16 || p->pawnCount[colour] > 8)
            return false;
        if (countExtraPieces(p, colour) > 8 - p->pawnCount[colour])
            return false;
    }
    Bitboard pawns = p->piecesOfCode[WHITE_PAWN] | p->piecesOfCode[BLACK_PAWN];
    if (pawns & (rankMask[0] | rankMask[7]))
        return false;
    if (p->halfMoveClock < 0 || p->halfMoveClock > MAX_FEN_HALF_MOVE_CLOCK)
        return false;
    return isPositionLegal(p) != 0;
}

int parseSearchableFen(const char* text, Position* position)
{
    // Parse into a cleared private position, so a rejected text leaves the
    // caller's position as it was.
    Position candidate;
    std::memset(&candidate, 0, sizeof candidate);
    clearPosition(&candidate);
    if (parseFen(text, &candidate) != 0)
        return -1;
    derivePositionData(&candidate);
    if (!isSearchablePosition(&candidate))
        return -1;
    *position = candidate;
    return 0;
}
