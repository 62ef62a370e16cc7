#include "core/fen.h"

#include <climits>
#include <cstdio>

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

    // 1. Letter tables.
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

    // 4. Exactly eight ranks.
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
        case 'K': rights += CASTLE_WHITE_KINGSIDE; break;
        case 'Q': rights += CASTLE_WHITE_QUEENSIDE; break;
        case 'k': rights += CASTLE_BLACK_KINGSIDE; break;
        case 'q': rights += CASTLE_BLACK_QUEENSIDE; break;
        case '-': rights = 0; break;
        default: return -1;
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
    // 1. Letter tables.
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

    // 3. Side to move.
    *out++ = ' ';
    *out++ = position->activeColor == WHITE ? 'w' : 'b';
    *out++ = ' ';

    // 4. Castling rights.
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

    // 5. En-passant square.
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
