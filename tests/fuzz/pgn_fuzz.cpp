// PGN reader under fuzzing: any bytes are a PGN file. The game-start
// scanner must find the same games whether the bytes come in one chunk or
// two; every game found is read (tags, move text), written back as PGN, and
// its move text written, read and written again must give the same text.
// A principal variation made of input words is turned into SAN as well.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/io.h"
#include "core/tools.h"
#include "frontend/entry.h"
#include "frontend/gamerecord.h"
#include "frontend/gosetup.h"
#include "frontend/pgn.h"
#include "search/searchcontext.h"

namespace {

constexpr int GAMES_PER_INPUT = 8;

// The game starts of the bytes, scanned from the start state in two chunks
// split at `split`.
std::vector<int64_t> scanGames(const uint8_t* data, size_t size, size_t split)
{
    PgnFile file;
    file.gameOffsets = (int64_t*)malloc(sizeof(int64_t));
    file.offsetCapacity = 1;
    file.gameCount = 0;
    file.stream = nullptr;
    const char* bytes = (const char*)data;
    int state = scanPgnChunk(&file, PGN_SCAN_START_STATE, bytes, split, 0);
    scanPgnChunk(&file, state, bytes + split, size - split, (int64_t)split);
    std::vector<int64_t> starts(file.gameOffsets, file.gameOffsets + file.gameCount);
    free(file.gameOffsets);
    return starts;
}

std::string takeText(char* text)
{
    std::string copy = text;
    free(text);
    return copy;
}

// Writes the line, reads the text back from the same position and writes
// it again: the two texts must be equal.
void checkMoveTextRoundTrip(const MoveNode* first)
{
    if (first == nullptr)
        return;
    std::string written = takeText(formatGameMoves(first, ""));
    MoveNode* again = parseMainLine(written.c_str(), &first->positionBefore);
    std::string rewritten = takeText(formatGameMoves(again, ""));
    freeMoveNodes(again);
    if (rewritten != written)
        abort();
}

void readGame(const char* bytes, int64_t start, int64_t end)
{
    // The game's text as readPgnGameText gives it: up to the next game, trimmed.
    char* text = (char*)allocateOrDie((size_t)(end - start) + 1);
    memcpy(text, bytes + start, (size_t)(end - start));
    text[end - start] = 0;
    trimWhitespace(text);
    GameRecord* record = (GameRecord*)calloc(1, sizeof(GameRecord));
    resetGameRecord(record);
    if (parseGame(text, record) == 0) {
        free(formatGameText(record));
        checkMoveTextRoundTrip(record->firstNode);
    }
    deleteGameRecord(record);
    free(text);
}

// A principal variation of input words from the start position: its first
// legal moves become a short game and its SAN text.
void formatInputLine(const uint8_t* data, size_t size)
{
    static SearchContext context;
    setContextFromFen(&context, START_POSITION_FEN);
    context.principalVariation.length =
        (int32_t)(size / 2 < MAX_PV_LENGTH ? size / 2 : MAX_PV_LENGTH);
    for (int i = 0; i < context.principalVariation.length; i++)
        context.principalVariation.moves[i] = (uint16_t)(data[2 * i] | data[2 * i + 1] << 8);
    free(formatPvAsSan(&context));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static char programName[] = "tarvendil-fuzz";
    static char* arguments[] = {programName, nullptr};
    parseCommandLine(1, arguments, &commandLineOptions);
    initialiseProgram();
    // Protocol mode: an illegal move ends its game with a log line instead of
    // halting the program.
    setProtocolMode(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // 1. The same game starts for one chunk and for any split into two, each
    //    at a "[" inside the input, in increasing order.
    std::vector<int64_t> starts = scanGames(data, size, size);
    size_t split = size > 0 ? data[0] * size / 256 : 0;
    if (scanGames(data, size, split) != starts)
        abort();
    for (size_t i = 0; i < starts.size(); i++)
        if (starts[i] < 0 || starts[i] >= (int64_t)size || data[starts[i]] != '[' ||
            (i > 0 && starts[i] <= starts[i - 1]))
            abort();
    // 2. The first games read, written and round-tripped.
    const char* bytes = (const char*)data;
    for (size_t i = 0; i < starts.size() && i < GAMES_PER_INPUT; i++)
        readGame(bytes, starts[i], i + 1 < starts.size() ? starts[i + 1] - 1 : (int64_t)size);
    // 3. The whole input as move text from the start position.
    std::string moveText(bytes, size);
    readGame(("[Event \"fuzz\"]\n\n" + moveText).c_str(), 0, (int64_t)moveText.size() + 16);
    // 4. Input words as a principal variation.
    formatInputLine(data, size);
    return 0;
}
