// 64-bit file offsets also in the i386 build, so files beyond 2 GiB open,
// seek and index whole. Must come before every system header.
#define _FILE_OFFSET_BITS 64

#include "frontend/pgn.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "core/attacks.h"
#include "core/bitboard.h"
#include "core/fen.h"
#include "core/io.h"
#include "core/makemove.h"
#include "core/move.h"
#include "core/position.h"
#include "core/tools.h"
#include "frontend/gamerecord.h"
#include "frontend/gosetup.h"
#include "search/history.h"
#include "search/rootsearch.h"
#include "search/searchcontext.h"

char sanPieceLetters[16];

constexpr int64_t OFFSET_GROWTH = 1024;
constexpr int SAN_TOKEN_SIZE = 16;      // 15 characters and the NUL
constexpr int LOGGED_TOKEN_LENGTH = 40; // characters of an illegal move named in the log

// The square named by a file letter and a rank digit, -1 for anything else.
static int readSquare(char file, char rank)
{
    if (file < 'a' || file > 'h' || rank < '1' || rank > '8')
        return -1;
    return (file - 'a') + 8 * (rank - '1');
}

// A heap copy of the first length characters of text.
static char* copyText(const char* text, size_t length)
{
    char* copy = (char*)allocateOrDie(length + 1);
    memcpy(copy, text, length);
    copy[length] = 0;
    return copy;
}

// Characters that end a move token glued to what follows it: the end of a
// variation, a ";" or brace comment, a variation, a NAG.
constexpr const char* MOVE_TOKEN_ENDS = ");{($";

// How a line of move text ended, for the lines that enclose it and the game.
struct LineEnd {
    bool stopped;         // an illegal move ended the move text (protocol mode)
    bool result;          // the main line ended at its result token
    bool unclosedComment; // a brace comment ran to the end of the text
};

// What the reader of a game tells about its move text beyond the tree.
struct MoveTextNotes {
    bool unclosedComment;
    char passedOver[48]; // the start of text after the result, empty when none
};

// Where a line hangs in the tree: its variation depth (0 = main line) and,
// for a variation, its place among the alternatives to the move it replaces
// (1 = the first).
struct LinePlace {
    int depth;
    int alternative;
};

static int parseGameText(const char* text, GameRecord* record, MoveTextNotes* notes);
static MoveNode* parseLine(const char* text, size_t* cursor, const Position* start, LinePlace place,
                           LineEnd* end);
static const char* skipCommentsAndBlanks(const char* text, bool* unclosed);

// ---------------------------------------------------------------------------
// The file and its game index
// ---------------------------------------------------------------------------

int openPgnFile(PgnFile* file, const char* path)
{
    file->gameCount = 0;
    file->stream = nullptr;
    file->gameOffsets = (int64_t*)malloc(OFFSET_GROWTH * sizeof(int64_t));
    file->offsetCapacity = file->gameOffsets != nullptr ? OFFSET_GROWTH : 0;
    if (file->gameOffsets == nullptr)
        return -1;
    file->stream = fopen(path, "rb");
    // The index; a file that cannot be read (a directory, an I/O error)
    // fails like one that cannot be opened.
    if (file->stream == nullptr || indexPgnGames(file) != 0) {
        closePgnFile(file);
        return -1;
    }
    return 0;
}

void closePgnFile(PgnFile* file)
{
    free(file->gameOffsets);
    file->gameOffsets = nullptr;
    file->offsetCapacity = 0;
    file->gameCount = 0;
    if (file->stream != nullptr)
        fclose(file->stream);
    file->stream = nullptr;
}

int indexPgnGames(PgnFile* file)
{
    // From the start, as after a blank line.
    if (fseeko(file->stream, 0, SEEK_SET) != 0)
        return -1;
    file->gameCount = 0;
    int state = PGN_SCAN_START_STATE;
    int64_t offset = 0;
    // Chunk by chunk until a short read; the scanner carries its state across.
    // A UTF-8 byte-order mark before the first game is not scanned, so
    // it cannot hide the "[" of game 1.
    char chunk[PGN_CHUNK_SIZE];
    size_t n;
    do {
        n = fread(chunk, 1, sizeof chunk, file->stream);
        if (ferror(file->stream))
            return -1;
        size_t skip = offset == 0 && n >= 3 && memcmp(chunk, "\xEF\xBB\xBF", 3) == 0 ? 3 : 0;
        state = scanPgnChunk(file, state, chunk + skip, n - skip, offset + (int64_t)skip);
        offset += (int64_t)n;
    } while (n == sizeof chunk);
    // The end mark after the last game: the file size + 1.
    file->gameOffsets[file->gameCount] = offset + 1;
    return 0;
}

// A game starts at this offset; the array always keeps one entry beyond the
// games for the end mark.
static void recordGameStart(PgnFile* file, int64_t offset)
{
    if (file->offsetCapacity == file->gameCount + 1) {
        file->offsetCapacity += OFFSET_GROWTH;
        file->gameOffsets = (int64_t*)reallocateOrDie(
            file->gameOffsets, (size_t)file->offsetCapacity * sizeof(int64_t));
    }
    file->gameOffsets[file->gameCount++] = offset;
}

// Scanner states: 0 inside a line, 1 at the start of a line, 2 after a blank
// line (or at the start of the file), 3 and above inside a brace comment
// (3 + nesting level - 1). The negative states refine "inside a line":
// - the rest of a line that is ignored (a ";" comment or a "%" escape line)
//   until its newline, which leads to state 1 or, for a whole line ignored
//   after a blank line, to state 2;
// - a tag's brackets and its quoted value, where braces, ";" and "%" are
//   text; a tag opens at the start of a line or after another tag;
// - the place after a blank inside a line, where a result token may start;
//   the part of a result token read so far; a whole result token with only
//   blanks after it; and the start of the line after it, where a "[" begins
//   the next game even without a blank line between (files joined by cat).
constexpr int SCAN_IGNORED_TO_LINE_START = -1;
constexpr int SCAN_IGNORED_TO_BLANK_LINE = -2;
constexpr int SCAN_TAG = -3;
constexpr int SCAN_TAG_VALUE = -4;
constexpr int SCAN_AFTER_TAG = -5;
constexpr int SCAN_TOKEN_START = -6;
constexpr int SCAN_AFTER_RESULT = -7;
constexpr int SCAN_LINE_AFTER_RESULT = -8;
// State SCAN_RESULT_PART - (8 t + k): the first k characters of result token
// t have been read (a result token has at most 7 characters).
constexpr int SCAN_RESULT_PART = -10;
constexpr int RESULT_TOKEN_COUNT = (int)(sizeof PGN_RESULT_TOKENS / sizeof PGN_RESULT_TOKENS[0]);

static bool isResultPartState(int state)
{
    return state < SCAN_RESULT_PART && state > SCAN_RESULT_PART - 8 * RESULT_TOKEN_COUNT;
}

static bool isWholeResultState(int state)
{
    if (!isResultPartState(state))
        return false;
    int part = SCAN_RESULT_PART - state;
    return strlen(PGN_RESULT_TOKENS[part / 8]) == (size_t)(part % 8);
}

// The state after byte c extends the part of a result token read so far
// (nothing at a token start, state 0); 0 when it is no longer part of one.
static int extendResultPart(int state, char c)
{
    const char* read = "";
    size_t length = 0;
    if (isResultPartState(state)) {
        read = PGN_RESULT_TOKENS[(SCAN_RESULT_PART - state) / 8];
        length = (size_t)((SCAN_RESULT_PART - state) % 8);
    }
    for (int token = 0; token < RESULT_TOKEN_COUNT; token++) {
        const char* result = PGN_RESULT_TOKENS[token];
        if (strlen(result) > length && strncmp(result, read, length) == 0 && result[length] == c)
            return SCAN_RESULT_PART - (8 * token + (int)length + 1);
    }
    return 0;
}

int scanPgnChunk(PgnFile* file, int state, const char* bytes, size_t n, int64_t chunkOffset)
{
    constexpr int inComment = 3;
    constexpr int deepest = 1 << 30; // nesting is not counted beyond this
    for (size_t i = 0; i < n; i++) {
        char c = bytes[i];
        if (state == SCAN_IGNORED_TO_LINE_START || state == SCAN_IGNORED_TO_BLANK_LINE) {
            if (c == '\n')
                state = state == SCAN_IGNORED_TO_BLANK_LINE ? 2 : 1;
            continue;
        }
        // 1. A tag runs to its "]" outside the quoted value; a line break
        //    ends it all the same, so an unclosed value hides nothing.
        if (state == SCAN_TAG || state == SCAN_TAG_VALUE) {
            if (c == '\n')
                state = 1;
            else if (c == '"')
                state = state == SCAN_TAG ? SCAN_TAG_VALUE : SCAN_TAG;
            else if (c == ']' && state == SCAN_TAG)
                state = SCAN_AFTER_TAG;
            continue;
        }
        // 2. Inside a comment at the first level every byte but the braces
        //    is comment text; an ordinary byte at a deeper level (braces do
        //    not nest in PGN) ends the comment state, so a stray "{" inside a
        //    comment cannot hide the games that follow.
        if (state >= inComment) {
            if (c == '{')
                state = state < deepest ? state + 1 : state;
            else if (c == '}')
                state = state > inComment ? state - 1 : 0;
            else if (state > inComment && c != '\r' && c != ' ' && c != '\t' && c != '\n')
                state = 0;
            continue;
        }
        bool lineStart = state == 1 || state == 2 || state == SCAN_LINE_AFTER_RESULT;
        // 3. Blanks and tabs leave a line blank and end a token; a whole
        //    result token stays one when a blank follows it.
        if (c == '\r' || c == ' ' || c == '\t') {
            if (isWholeResultState(state))
                state = SCAN_AFTER_RESULT;
            else if (state == 0 || isResultPartState(state))
                state = SCAN_TOKEN_START;
            continue;
        }
        // 4. A line break: after a line start the line was blank; after a
        //    result token the next line may start the next game.
        if (c == '\n') {
            if (lineStart)
                state = 2;
            else if (state == SCAN_AFTER_RESULT || isWholeResultState(state))
                state = SCAN_LINE_AFTER_RESULT;
            else
                state = 1;
            continue;
        }
        // 5. A "%" in the first column escapes its line; a ";" comments out
        //    the rest of the line. A line ignored whole keeps the state it
        //    began in, so it parts neither tags from moves nor one game from
        //    the next.
        if ((c == '%' && lineStart) || c == ';') {
            state = state == 2 ? SCAN_IGNORED_TO_BLANK_LINE : SCAN_IGNORED_TO_LINE_START;
            continue;
        }
        if (c == '{') {
            state = inComment;
            continue;
        }
        if (c == '}') {
            state = 0;
            continue;
        }
        // 6. "[" after a blank line, or at the start of the line after a
        //    result token, starts a game; at a line start or after another
        //    tag it opens a tag.
        if (c == '[') {
            if (state == 2 || state == SCAN_LINE_AFTER_RESULT)
                recordGameStart(file, chunkOffset + (int64_t)i);
            state = lineStart || state == SCAN_AFTER_TAG ? SCAN_TAG : 0;
            continue;
        }
        // 7. Any other byte: part of a result token where one may start or
        //    has started, else an ordinary byte of the line.
        bool tokenStart = lineStart || state == SCAN_TOKEN_START || state == SCAN_AFTER_RESULT;
        state = tokenStart || isResultPartState(state) ? extendResultPart(tokenStart ? 0 : state, c)
                                                       : 0;
    }
    return state;
}

char* readPgnGameText(PgnFile* file, int64_t gameNumber)
{
    // The game's byte range: from its "[" up to the next game's, less one.
    if (gameNumber < 1 || gameNumber > file->gameCount)
        return nullptr;
    int64_t start = file->gameOffsets[gameNumber - 1];
    int64_t length = file->gameOffsets[gameNumber] - 1 - start;
    if (length < 0 || (uint64_t)length >= (uint64_t)SIZE_MAX)
        return nullptr;
    // One seek, one read; a short read (the file changed) gives no text.
    char* text = (char*)malloc((size_t)length + 1);
    if (text == nullptr)
        return nullptr;
    if (fseeko(file->stream, start, SEEK_SET) != 0 ||
        fread(text, 1, (size_t)length, file->stream) != (size_t)length) {
        free(text);
        return nullptr;
    }
    text[length] = 0;
    trimWhitespace(text);
    return text;
}

GameRecord* loadPgnGame(PgnFile* file, int64_t gameNumber)
{
    char* text = readPgnGameText(file, gameNumber);
    if (text == nullptr)
        return nullptr;
    GameRecord* record = readGameFromText(text, gameNumber);
    free(text);
    return record;
}

GameRecord* readGameFromText(const char* text, int64_t gameNumber)
{
    GameRecord* record = (GameRecord*)malloc(sizeof(GameRecord));
    if (record == nullptr)
        return nullptr;
    memset(record, 0, sizeof *record);
    resetGameRecord(record);
    MoveTextNotes notes;
    if (parseGameText(text, record, &notes) != 0) {
        logLine("### PGN game %lld: no searchable position in its FEN tag \"%s\" ###\n",
                (long long)gameNumber, record->tagValues[fenTag]);
        deleteGameRecord(record);
        return nullptr;
    }
    if (notes.unclosedComment)
        logLine("### PGN game %lld: a comment opened with \"{\" is never closed; all text after "
                "it is read as that comment ###\n",
                (long long)gameNumber);
    if (notes.passedOver[0] != 0)
        logLine("### PGN game %lld: text after its result is passed over (a game needs its "
                "tags): \"%s\" ###\n",
                (long long)gameNumber, notes.passedOver);
    return record;
}

// ---------------------------------------------------------------------------
// Tags and the game
// ---------------------------------------------------------------------------

// The end of the tag section: the run of lines from the start of the text
// that begin, blanks aside, with "[" (or are "%" escape lines or ";"
// comments among the tags). Points at the first other line, or the end.
static const char* findTagSectionEnd(const char* text)
{
    const char* line = text;
    for (;;) {
        const char* first = line + strspn(line, " \t\r");
        if (*first != '[' && *first != '%' && *first != ';')
            return line;
        const char* lineEnd = strchr(first, '\n');
        if (lineEnd == nullptr)
            return first + strlen(first);
        line = lineEnd + 1;
    }
}

// The first occurrence of c in [from, end), or null.
static const char* findBefore(const char* from, const char* end, char c)
{
    return from < end ? (const char*)memchr(from, c, (size_t)(end - from)) : nullptr;
}

// readTag within the tag section [text, end): a tag-like text in a comment
// or the move text is none.
static void readTagInSection(const char* text, const char* end, const char* name, char* value)
{
    value[0] = 0;
    // 1. The first "[" followed, blanks aside, by the name.
    size_t nameLength = strlen(name);
    const char* at = findBefore(text, end, '[');
    const char* afterName = nullptr;
    for (; at != nullptr; at = findBefore(at + 1, end, '[')) {
        const char* word = at + 1 + strspn(at + 1, " \t");
        if (word + nameLength <= end && strncmp(word, name, nameLength) == 0) {
            afterName = word + nameLength;
            break;
        }
    }
    if (afterName == nullptr)
        return;
    // 2. The opening quote, then the first quote followed, blanks aside, by "]".
    const char* open = findBefore(afterName, end, '"');
    if (open == nullptr)
        return;
    const char* close = findBefore(open + 1, end, '"');
    while (close != nullptr) {
        const char* next = close + 1 + strspn(close + 1, " \t");
        if (next < end && *next == ']')
            break;
        close = findBefore(close + 1, end, '"');
    }
    if (close == nullptr)
        return;
    // 3. The characters between, cut to 255.
    size_t length = (size_t)(close - open - 1);
    if (length > PGN_TAG_SIZE - 1)
        length = PGN_TAG_SIZE - 1;
    memcpy(value, open + 1, length);
    value[length] = 0;
}

void readTag(const char* text, const char* name, char* value)
{
    readTagInSection(text, findTagSectionEnd(text), name, value);
}

// A FEN of four fields (as EPD writes a position) or five gets the missing
// move counters, half-move clock 0 and move number 1, so the FEN reader
// takes its board, side, castling rights and en-passant square. Other texts,
// and one that would not fit the tag, stay as they are.
static void completeFenCounters(char* fen)
{
    size_t length = strlen(fen);
    while (length > 0 && fen[length - 1] == ' ')
        length--;
    int fields = 0;
    for (size_t i = 0; i < length; i++)
        if (fen[i] != ' ' && (i == 0 || fen[i - 1] == ' '))
            fields++;
    const char* counters = fields == 4 ? " 0 1" : fields == 5 ? " 1" : nullptr;
    if (counters == nullptr || length + strlen(counters) > PGN_TAG_SIZE - 1)
        return;
    strcpy(fen + length, counters);
}

int parseGame(const char* text, GameRecord* record)
{
    MoveTextNotes notes;
    return parseGameText(text, record, &notes);
}

static int parseGameText(const char* text, GameRecord* record, MoveTextNotes* notes)
{
    // 1. The value of every known tag, empty when the tag section lacks it.
    const char* moves = findTagSectionEnd(text);
    for (int i = 0; i < PGN_TAG_COUNT; i++)
        readTagInSection(text, moves, pgnTagNames[i], record->tagValues[i]);
    // 2. No move text and no move node yet.
    record->moveText = nullptr;
    record->firstNode = nullptr;
    record->lastNode = nullptr;
    *notes = MoveTextNotes{};
    // 3. The start position: a non-empty FEN tag, else the standard start.
    //    SetUp follows, so the record names the position it was read from;
    //    a FEN tag without its move counters keeps them once completed, so
    //    every reader of the tag finds the same position.
    SearchContext* context = (SearchContext*)allocateOrDie(sizeof(SearchContext));
    char* fen = record->tagValues[fenTag];
    char* setUp = record->tagValues[setUpTag];
    if (fen[0] != 0) {
        char tag[PGN_TAG_SIZE];
        strcpy(tag, fen);
        completeFenCounters(fen);
        if (setContextFromFen(context, fen) != 0) {
            strcpy(fen, tag); // the log names the tag as written
            free(context);
            return -1;
        }
        if (setUp[0] == 0)
            strcpy(setUp, "1");
    } else {
        setContextFromFen(context, START_POSITION_FEN);
        setUp[0] = 0;
    }
    // 4. The move text is what follows the tag section, with or without a
    //    blank line between; a game of tags alone has none.
    record->moveText = copyText(moves, strlen(moves));
    trimWhitespace(record->moveText);
    if (record->moveText[0] == 0) {
        free(record->moveText);
        record->moveText = nullptr;
        free(context);
        return 0;
    }
    // 5. The main line from the start position. Its result token ends the
    //    game's move text: what follows it (another game without tags) is
    //    not read as moves of this one, and is named when it is more than
    //    comments and blanks.
    size_t cursor = 0;
    LineEnd end = {};
    record->firstNode =
        parseLine(record->moveText, &cursor, &context->board.position, LinePlace{0, 0}, &end);
    notes->unclosedComment = end.unclosedComment;
    if (end.result) {
        const char* rest = record->moveText + cursor;
        rest = skipCommentsAndBlanks(rest, &notes->unclosedComment);
        if (*rest != 0) {
            size_t length = strcspn(rest, "\r\n");
            if (length > sizeof notes->passedOver - 1)
                length = sizeof notes->passedOver - 1;
            memcpy(notes->passedOver, rest, length);
            notes->passedOver[length] = 0;
        }
        record->moveText[cursor] = 0;
        trimWhitespace(record->moveText);
    }
    free(context);
    return 0;
}

// ---------------------------------------------------------------------------
// Move text
// ---------------------------------------------------------------------------

void attachVariation(MoveNode* node, MoveNode* variation)
{
    MoveNode* last = node;
    while (last->firstVariation != nullptr)
        last = last->firstVariation;
    last->firstVariation = variation;
    variation->previousNode = last->previousNode;
}

// An illegal or unreadable move. Offline: the message, the move and the
// board, the wait for RETURN, exit status 255. In protocol mode (where
// nothing may wait or end the program) it is logged and the caller stops.
static void reportIllegalMove(const char* token, Move move, const Position* position)
{
    if (!isProtocolMode()) {
        printMessage("### Illegal move: %s\n", token);
        logMoveWithValue(move);
        logPositionAndHalt(position);
        fflush(stdout);
        exit(255);
    }
    int length = 0;
    while (length < LOGGED_TOKEN_LENGTH && token[length] != 0 && !isWhitespace(token[length]))
        length++;
    printMessage("### Illegal move in PGN move text: %.*s ###\n", length, token);
}

// Skips a variation that is not kept: up to its closing ")" (nested
// parentheses, brace and ";" comments included) or the end of the text.
static void skipVariation(const char* text, size_t* cursor)
{
    int open = 1;
    while (text[*cursor] != 0) {
        char c = text[(*cursor)++];
        if (c == '(') {
            open++;
        } else if (c == ')') {
            if (--open == 0)
                return;
        } else if (c == '{') {
            while (text[*cursor] != 0 && text[*cursor] != '}')
                (*cursor)++;
        } else if (c == ';') {
            *cursor += strcspn(text + *cursor, "\n");
        }
    }
}

// The NAG being collected for the current node; its length and capacity are
// kept here, so a move with very many NAGs costs linear time.
struct NagText {
    size_t length;
    size_t capacity;
};

// Appends "$" and the digits after it to the node's NAG text, after one blank.
static void appendNag(MoveNode* node, NagText* nag, const char* dollar)
{
    size_t digits = 0;
    while (isdigit((unsigned char)dollar[1 + digits]))
        digits++;
    if (digits == 0)
        return;
    size_t needed = nag->length + (nag->length > 0 ? 1 : 0) + 1 + digits + 1;
    if (needed > nag->capacity) {
        nag->capacity = 2 * needed;
        node->nagText = (char*)reallocateOrDie(node->nagText, nag->capacity);
    }
    if (nag->length > 0)
        node->nagText[nag->length++] = ' ';
    memcpy(node->nagText + nag->length, dollar, 1 + digits);
    nag->length += 1 + digits;
    node->nagText[nag->length] = 0;
}

// The place of a variation that opens after the current move of a line. One
// opened right after the first move of a variation is a further alternative
// to the same move (the writer nests alternatives so), at the same depth;
// any other one goes one level deeper. Depth 0 when it is not kept.
static LinePlace placeVariation(LinePlace line, const MoveNode* current, const MoveNode* first)
{
    int before = 0;
    for (const MoveNode* v = current->firstVariation; v != nullptr; v = v->firstVariation)
        before++;
    LinePlace place = {line.depth + 1, before + 1};
    if (line.depth > 0 && current == first)
        place = {line.depth, line.alternative + before + 1};
    if (place.depth > MAX_VARIATION_DEPTH || place.alternative > MAX_MOVE_ALTERNATIVES)
        place.depth = 0;
    return place;
}

// The length of the result token ("1-0", "0-1", "1/2-1/2", "*") that
// starts at text[at] as a token of its own, 0 when none does: it follows the
// start of the text, a blank, ")" or "}", and is followed by the end, a
// blank, or a comment.
static size_t resultTokenLength(const char* text, size_t at)
{
    if (at > 0 && !isWhitespace(text[at - 1]) && text[at - 1] != ')' && text[at - 1] != '}')
        return 0;
    for (const char* result : PGN_RESULT_TOKENS) {
        size_t length = strlen(result);
        if (strncmp(text + at, result, length) == 0 &&
            (text[at + length] == 0 || isWhitespace(text[at + length]) ||
             strchr("{;", text[at + length]) != nullptr))
            return length;
    }
    return 0;
}

// The text from `text` on past blanks, brace comments, ";" comments and "%"
// escape lines; *unclosed is set when a brace comment runs to the end.
static const char* skipCommentsAndBlanks(const char* text, bool* unclosed)
{
    for (;;) {
        text += strspn(text, " \t\r\n");
        if (*text == '{') {
            const char* close = strchr(text, '}');
            if (close == nullptr) {
                *unclosed = true;
                return text + strlen(text);
            }
            text = close + 1;
        } else if (*text == ';' || *text == '%') {
            text += strcspn(text, "\n");
        } else {
            return text;
        }
    }
}

// One line of move text at its place in the tree. end->stopped is set when
// an illegal move ended the move text (protocol mode); every enclosing line
// then ends too. On the main line a result token ends the move text
// (end->result, the cursor just past the token); in a variation it is skipped.
static MoveNode* parseLine(const char* text, size_t* cursor, const Position* start, LinePlace place,
                           LineEnd* end)
{
    // 1. A private context on the start position; no node yet.
    SearchContext* context = (SearchContext*)allocateOrDie(sizeof(SearchContext));
    setContextPosition(context, start);
    resetSearchContext(context);
    MoveNode* first = nullptr;
    MoveNode* current = nullptr;
    NagText nag = {0, 0};
    for (;;) {
        // 2. The next character; the end of the text ends every line, so the
        //    cursor stays on it.
        char c = text[*cursor];
        if (c == 0)
            break;
        (*cursor)++;
        // 3. A result token ends the main line; in a variation it is skipped.
        size_t resultLength = resultTokenLength(text, *cursor - 1);
        if (resultLength > 0) {
            *cursor += resultLength - 1;
            if (place.depth == 0) {
                end->result = true;
                break;
            }
            continue;
        }
        // 4. Blanks, move numbers and dots are skipped, and so are a "%"
        //    escape line and a ";" comment, each to the end of its line (a
        //    ";" comment is not kept: the writer writes brace comments only).
        if (isWhitespace(c) || (c >= '0' && c <= '9') || c == '.')
            continue;
        bool lineStart = *cursor == 1 || text[*cursor - 2] == '\n';
        if (c == ';' || (c == '%' && lineStart)) {
            *cursor += strcspn(text + *cursor, "\n");
            continue;
        }
        // 5. A comment belongs to the move before it.
        if (c == '{') {
            size_t length = strcspn(text + *cursor, "}");
            if (text[*cursor + length] == 0)
                end->unclosedComment = true;
            if (current != nullptr) {
                free(current->commentText);
                current->commentText = copyText(text + *cursor, length);
            }
            *cursor += length;
            continue;
        }
        // 6. A variation replaces the current move. Only nesting counts
        //    towards the depth limit; alternatives to one move do not, and a
        //    move keeps at most MAX_MOVE_ALTERNATIVES of them.
        if (c == '(') {
            if (current == nullptr)
                continue;
            LinePlace variationPlace = placeVariation(place, current, first);
            if (variationPlace.depth == 0) {
                skipVariation(text, cursor);
                continue;
            }
            MoveNode* variation =
                parseLine(text, cursor, &current->positionBefore, variationPlace, end);
            if (variation != nullptr)
                attachVariation(current, variation);
            if (end->stopped)
                break;
            continue;
        }
        // 7. The end of this line.
        if (c == ')')
            break;
        // 8. A NAG; its digits are then skipped as in step 4.
        if (c == '$') {
            if (current != nullptr)
                appendNag(current, &nag, text + *cursor - 1);
            continue;
        }
        // 9. A SAN move: the move the token names.
        if (strchr("KQRBNOabcdefgh", c) != nullptr) {
            const char* token = text + *cursor - 1;
            Move move = parseSanMove(token, &context->board.position);
            // 10. It must be legal here.
            if (move == NO_MOVE || !isMoveLegal(&context->board.position, move)) {
                reportIllegalMove(token, move, &context->board.position);
                end->stopped = true;
                break;
            }
            // 11. A node with the position before the move, linked in.
            MoveNode* node = createMoveNode(&context->board.position, current);
            node->fromSquare = getFromSquare(move);
            node->toSquare = getToSquare(move);
            node->promotionPiece = getPromotionPiece(move);
            if (current == nullptr)
                first = node;
            else
                current->nextNode = node;
            current = node;
            nag = NagText{0, 0};
            // 12. The move made; a black move completes a full move, so the
            //     next node carries the real move number.
            makeMove(&context->board, move);
            if (context->board.position.activeColor == WHITE &&
                context->board.position.moveNumber < INT32_MAX)
                context->board.position.moveNumber++;
            setContextPosition(context, &context->board.position);
            // 13. The rest of the token (check marks, annotations); a ")", ";",
            //     "{", "(" or "$" glued to it is read next.
            while (text[*cursor] != 0 && !isWhitespace(text[*cursor]) &&
                   strchr(MOVE_TOKEN_ENDS, text[*cursor]) == nullptr)
                (*cursor)++;
            continue;
        }
        // 14. Everything else is ignored.
    }
    free(context);
    return first;
}

MoveNode* parseMoveText(const char* text, size_t* cursor, const Position* start)
{
    LineEnd end = {};
    return parseLine(text, cursor, start, LinePlace{0, 0}, &end);
}

MoveNode* parseMainLine(const char* moveText, const Position* start)
{
    size_t cursor = 0;
    return parseMoveText(moveText, &cursor, start);
}

// ---------------------------------------------------------------------------
// SAN moves
// ---------------------------------------------------------------------------

Move parseSanMove(const char* token, const Position* position)
{
    // The token up to its end, a blank, a check or annotation mark, or the
    // ")", comment, variation or NAG glued to it.
    char san[SAN_TOKEN_SIZE];
    int length = 0;
    while (length < SAN_TOKEN_SIZE - 1 && token[length] != 0 && !isWhitespace(token[length]) &&
           strchr("+#!?", token[length]) == nullptr &&
           strchr(MOVE_TOKEN_ENDS, token[length]) == nullptr) {
        san[length] = token[length];
        length++;
    }
    san[length] = 0;
    switch (san[0]) {
    case 'K':
        return parseSanPieceMove(position, san, KING);
    case 'Q':
        return parseSanPieceMove(position, san, QUEEN);
    case 'R':
        return parseSanPieceMove(position, san, ROOK);
    case 'B':
        return parseSanPieceMove(position, san, BISHOP);
    case 'N':
        return parseSanPieceMove(position, san, KNIGHT);
    case 'O':
        return parseSanCastling(position, san);
    default:
        break;
    }
    if (san[0] >= 'a' && san[0] <= 'h')
        return parseSanPawnMove(position, san);
    return NO_MOVE;
}

Move parseSanCastling(const Position* position, const char* token)
{
    int king = position->activeColor == WHITE ? E1 : E8;
    int target = strcmp(token, "O-O") == 0 ? king + 2 : king - 2;
    return packMove(king, target, 0);
}

Move parseSanPieceMove(const Position* position, const char* token, int piece)
{
    // 1. The target square from the last two characters.
    size_t length = strlen(token);
    if (length < 3)
        return NO_MOVE;
    int target = readSquare(token[length - 2], token[length - 1]);
    if (target < 0)
        return NO_MOVE;
    // 2. File and rank hints between the letter and the target.
    int fileHint = -1;
    int rankHint = -1;
    for (size_t i = 1; i + 2 < length; i++) {
        if (token[i] >= 'a' && token[i] <= 'h')
            fileHint = token[i] - 'a';
        else if (token[i] >= '1' && token[i] <= '8')
            rankHint = token[i] - '1';
    }
    // 3. A full origin square: the named piece must stand there.
    int colour = position->activeColor;
    int code = piece | colour;
    if (fileHint >= 0 && rankHint >= 0) {
        int from = fileHint + 8 * rankHint;
        return position->board[from] == code ? packMove(from, target, 0) : NO_MOVE;
    }
    // 4. The pieces of that kind that reach the target, narrowed by a hint.
    Bitboard candidates =
        getAttackers(position, target, colour, position->occupied) & position->piecesOfCode[code];
    if (fileHint >= 0)
        candidates &= fileMask[fileHint];
    else if (rankHint >= 0)
        candidates &= rankMask[rankHint];
    // 5. From the highest square down, the first legal one; the last
    //    candidate is taken as it is (the caller's legality test decides).
    while (candidates != 0) {
        int from = popHighestSquare(&candidates);
        Move move = packMove(from, target, 0);
        if (candidates == 0 || isMoveLegal(position, move))
            return move;
    }
    return NO_MOVE;
}

Move parseSanPawnMove(const Position* position, const char* token)
{
    size_t length = strlen(token);
    if (length < 2)
        return NO_MOVE;
    int colour = position->activeColor;
    int forward = colour == WHITE ? 8 : -8;
    int from;
    int target;
    if (length >= 4 && token[1] == 'x') {
        // 1. A capture: from the named file, one rank behind the target.
        target = readSquare(token[2], token[3]);
        int file = readSquare(token[0], '1');
        if (target < 0 || file < 0)
            return NO_MOVE;
        int behind = target - forward;
        if (behind < 0 || behind > 63)
            return NO_MOVE;
        from = rankOf(behind) * 8 + file;
    } else {
        // 2. A push: one step behind the target, or two over an empty square.
        target = readSquare(token[0], token[1]);
        if (target < 0)
            return NO_MOVE;
        from = target - forward;
        if (from < 0 || from > 63)
            return NO_MOVE;
        if (position->board[from] == NO_PIECE) {
            from -= forward;
            if (from < 0 || from > 63)
                return NO_MOVE;
        }
    }
    // 3. A pawn of the side to move must make it.
    if (position->board[from] != (PAWN | colour))
        return NO_MOVE;
    // 4. "=" and a letter promote: R, B, N (in either case), any other
    //    letter a queen.
    int promotion = 0;
    if (length >= 4 && token[length - 2] == '=') {
        switch (token[length - 1]) {
        case 'R':
        case 'r':
            promotion = ROOK;
            break;
        case 'B':
        case 'b':
            promotion = BISHOP;
            break;
        case 'N':
        case 'n':
            promotion = KNIGHT;
            break;
        default:
            promotion = QUEEN;
            break;
        }
    }
    return packMove(from, target, promotion);
}

// ---------------------------------------------------------------------------
// Writing
// ---------------------------------------------------------------------------

int initialisePgn()
{
    memset(sanPieceLetters, 0, sizeof sanPieceLetters);
    const char* letters = "....KKRRNNBBPPQQ";
    for (int code = KING; code < 16; code++)
        sanPieceLetters[code] = letters[code];
    return 0;
}

// The writer's history table: move lists order quiet moves by it, and it is
// never written, so every SAN it helps to form is the same.
static uint16_t writerHistoryValues[HISTORY_TABLE_SIZE];

constexpr unsigned PGN_LINE_WIDTH = 79;

int getSanDisambiguation(SearchContext* context, Move move)
{
    const Position* position = &context->board.position;
    int from = getFromSquare(move);
    int to = getToSquare(move);
    int piece = position->board[from];
    if (piece == NO_PIECE)
        return 0;
    // Twins of the mover that reach the target and may legally go there.
    Bitboard twins = getAttackers(position, to, colourOf(piece), position->occupied) &
                     position->piecesOfCode[piece] & ~squareMask[from];
    int bits = 0;
    while (twins != 0) {
        int square = popHighestSquare(&twins);
        if (!isMoveLegal(position, packMove(square, to, getPromotionPiece(move))))
            continue;
        bits |= 1;
        if (fileOf(square) == fileOf(from))
            bits |= 2;
        if (rankOf(square) == rankOf(from))
            bits |= 4;
    }
    return bits;
}

void formatSanMove(SearchContext* context, Move move, char* out)
{
    // 1. The move's parts; six pieces of text start empty.
    int from = getFromSquare(move);
    int to = getToSquare(move);
    int promotion = getPromotionPiece(move);
    const Position* position = &context->board.position;
    int piece = position->board[from];
    char fromName[3];
    char target[8];
    writeSquareName(from, fromName);
    writeSquareName(to, target);
    char letter[2] = "";
    char origin[3] = "";
    const char* capture = "";
    char promotionText[3] = "";
    const char* check = "";
    // 2. An illegal move is named, not written in SAN.
    if (!isMoveLegal(position, move)) {
        snprintf(out, SAN_TEXT_SIZE, "(illegal move: %s-%s)", fromName, target);
        return;
    }
    // 3. Check, and mate when the checked side has no legal move.
    if (makeMove(&context->board, move) != MAKE_REFUSED) {
        if (!isNotInCheck(&context->board.position)) {
            MoveList replies;
            buildRootMoveList(context, &replies);
            check = replies.count == 0 ? "#" : "+";
        }
        unmakeMove(&context->board);
    }
    if (pieceType(piece) == PAWN) {
        // 4. Pawns: a capture names the file of origin; a promotion its piece.
        if (fileOf(from) != fileOf(to)) {
            origin[0] = fromName[0];
            capture = "x";
        }
        if (promotion != 0) {
            promotionText[0] = '=';
            promotionText[1] = sanPieceLetters[promotion];
        }
    } else if (pieceType(piece) == KING && kingDistance[from][to] > 1) {
        // 5. Castling: the king's two-square move.
        strcpy(target, fileOf(to) == 6 ? "O-O" : "O-O-O");
    } else {
        // 6. Other pieces: the letter, and as much of the origin as tells
        //    the mover from its twins: the file, else the rank, else both.
        letter[0] = sanPieceLetters[piece];
        if (position->board[to] != NO_PIECE)
            capture = "x";
        int twins = getSanDisambiguation(context, move);
        if (twins == 7)
            strcpy(origin, fromName);
        else if (twins == 3)
            origin[0] = fromName[1];
        else if (twins != 0)
            origin[0] = fromName[0];
    }
    // 7. The parts in SAN order: piece letter, origin, "x", target, promotion,
    // check or mate mark.
    snprintf(out, SAN_TEXT_SIZE, "%s%s%s%s%s%s", letter, origin, capture, target, promotionText,
             check);
}

char* formatTagLine(const char* name, const char* value, char* line)
{
    line[0] = 0;
    if (value[0] != 0)
        snprintf(line, PGN_TAG_LINE_SIZE, "[%s \"%s\"]\n", name, value);
    return line;
}

char* formatTagSection(const GameRecord* record)
{
    StringBuffer text;
    initStringBuffer(&text);
    char line[PGN_TAG_LINE_SIZE];
    for (int i = 0; i < PGN_TAG_COUNT; i++)
        appendString(&text, formatTagLine(pgnTagNames[i], record->tagValues[i], line));
    return text.start;
}

char* formatGameText(const GameRecord* record)
{
    char* tags = formatTagSection(record);
    char* moves = formatGameMoves(record->firstNode, record->tagValues[resultTag]);
    StringBuffer text;
    initStringBuffer(&text);
    appendString(&text, tags);
    appendString(&text, "\n");
    appendString(&text, moves);
    free(tags);
    free(moves);
    return text.start;
}

char* formatGameMoves(const MoveNode* first, const char* result)
{
    // 1. A context for forming SAN, with the writer's history table.
    SearchContext* context = (SearchContext*)allocateOrDie(sizeof(SearchContext));
    setContextFromFen(context, START_POSITION_FEN);
    context->historyValues = writerHistoryValues;
    StringBuffer text;
    initStringBuffer(&text);
    bool needNumber = true;
    char san[SAN_TEXT_SIZE];
    // 2. Each move of the line, numbered from its own position.
    for (const MoveNode* node = first; node != nullptr; node = node->nextNode) {
        const Position* before = &node->positionBefore;
        if (needNumber && before->activeColor == BLACK)
            appendFormat(&text, " %d...", (int)before->moveNumber);
        setContextPosition(context, before);
        formatSanMove(context, getNodeMove(node), san);
        if (before->activeColor == WHITE)
            appendFormat(&text, " %d. %s", (int)before->moveNumber, san);
        else
            appendFormat(&text, " %s", san);
        if (node->nagText != nullptr) {
            appendString(&text, " ");
            appendString(&text, node->nagText);
        }
        if (node->commentText != nullptr) {
            appendString(&text, " {");
            appendString(&text, node->commentText);
            appendString(&text, "}");
        }
        // Alternatives hang on each other, so they nest inside the first
        // variation's parentheses; a black move after them is numbered again.
        needNumber = node->firstVariation != nullptr;
        if (needNumber) {
            char* variation = formatGameMoves(node->firstVariation, "");
            appendString(&text, " (");
            appendString(&text, variation);
            appendString(&text, ")");
            free(variation);
        }
    }
    // 3. The result after the moves, when the game has one.
    if (result[0] != 0) {
        appendString(&text, " ");
        appendString(&text, result);
    }
    // 4. Trimmed and wrapped into lines of at most PGN_LINE_WIDTH characters.
    free(context);
    trimWhitespace(text.start);
    wrapText(text.start, PGN_LINE_WIDTH);
    return text.start;
}

void addPvToGame(const SearchContext* context, GameRecord* record)
{
    releaseGameRecord(record);
    // The root position as the record's set-up position.
    writeFen(&context->rootPosition, record->tagValues[fenTag]);
    strcpy(record->tagValues[setUpTag], "1");
    // The first moves of the line, up to the first that is refused.
    int length = context->principalVariation.length;
    if (length > SHORT_PV_MOVES)
        length = SHORT_PV_MOVES;
    for (int i = 0; i < length; i++)
        if (appendGameMove(record, context->principalVariation.moves[i]) != 0)
            break;
}

char* formatPvAsSan(const SearchContext* context)
{
    GameRecord record;
    memset(&record, 0, sizeof record);
    resetGameRecord(&record);
    addPvToGame(context, &record);
    char* text = formatGameMoves(record.firstNode, "");
    releaseGameRecord(&record);
    return text;
}
