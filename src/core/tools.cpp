#include "core/tools.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "core/io.h"

constexpr uint32_t STRING_BUFFER_INITIAL_CAPACITY = 256;
constexpr int PROCESS_CLOCK_ATTEMPTS = 3;

void* allocateOrDie(size_t size)
{
    void* block = malloc(size > 0 ? size : 1);
    if (block == nullptr) {
        printMessage("### Out of memory (%zu bytes). ###\n", size);
        exit(1);
    }
    return block;
}

void* reallocateOrDie(void* block, size_t size)
{
    void* moved = realloc(block, size > 0 ? size : 1);
    if (moved == nullptr) {
        printMessage("### Out of memory (%zu bytes). ###\n", size);
        exit(1);
    }
    return moved;
}

int64_t getTimeMs()
{
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    return (int64_t)now.tv_sec * 1000 + now.tv_nsec / 1000000;
}

// The process CPU clock in 64-bit milliseconds: it neither wraps nor goes
// negative, so a failed read is retried only a few times and then gives 0.
int64_t getProcessTimeMs()
{
    for (int attempt = 0; attempt < PROCESS_CLOCK_ATTEMPTS; attempt++) {
        timespec used;
        if (clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &used) == 0 && used.tv_sec >= 0)
            return (int64_t)used.tv_sec * 1000 + used.tv_nsec / 1000000;
    }
    return 0;
}

char* copyUntilDelimiter(const char* text, const char* delimiters)
{
    size_t length = strcspn(text, delimiters);
    char* copy = (char*)allocateOrDie(length + 1);
    memcpy(copy, text, length);
    copy[length] = 0;
    return copy;
}

void wrapText(char* text, unsigned column)
{
    size_t length = strlen(text);
    size_t rest = 0; // start of the line being measured
    while (length - rest > column) {
        // Break at the last blank that keeps the line within the column.
        size_t i = rest + column + 1;
        bool broken = false;
        while (i > rest) {
            i--;
            if (isWhitespace(text[i])) {
                text[i] = '\n';
                rest = i + 1;
                broken = true;
                break;
            }
        }
        if (broken)
            continue;
        // A word longer than the column: break at the first blank after it.
        i = rest + column + 1;
        while (i < length && !isWhitespace(text[i]))
            i++;
        if (i >= length)
            return;
        text[i] = '\n';
        rest = i + 1;
    }
}

StringBuffer* initStringBuffer(StringBuffer* buffer)
{
    buffer->start = (char*)allocateOrDie(STRING_BUFFER_INITIAL_CAPACITY);
    buffer->start[0] = 0;
    buffer->end = buffer->start;
    buffer->capacity = STRING_BUFFER_INITIAL_CAPACITY;
    return buffer;
}

// Makes room for `length` more characters and the terminator. The sizes are
// computed in 64 bits; a text that would not fit the 32-bit capacity ends the
// program instead of wrapping the size and writing past the block.
static void reserveStringSpace(StringBuffer* buffer, size_t length)
{
    uint64_t used = (uint64_t)(buffer->end - buffer->start);
    uint64_t needed = used + (uint64_t)length + 1;
    if (needed <= buffer->capacity)
        return;
    if (needed > UINT32_MAX || needed > SIZE_MAX) {
        printMessage("### Text too long for a string buffer (%llu bytes). ###\n",
                     (unsigned long long)needed);
        exit(1);
    }
    uint64_t capacity = 2 * needed;
    if (capacity > UINT32_MAX || capacity > SIZE_MAX)
        capacity = needed;
    buffer->start = (char*)reallocateOrDie(buffer->start, (size_t)capacity);
    buffer->end = buffer->start + used;
    buffer->capacity = (uint32_t)capacity;
}

StringBuffer* appendString(StringBuffer* buffer, const char* text)
{
    size_t length = strlen(text);
    reserveStringSpace(buffer, length);
    memcpy(buffer->end, text, length + 1);
    buffer->end += length;
    return buffer;
}

// Formats straight into the buffer after measuring the text, so a piece of
// any length is appended whole.
StringBuffer* appendFormat(StringBuffer* buffer, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    va_list measuring;
    va_copy(measuring, arguments);
    int length = vsnprintf(nullptr, 0, format, measuring);
    va_end(measuring);
    if (length > 0) {
        reserveStringSpace(buffer, (size_t)length);
        vsnprintf(buffer->end, (size_t)length + 1, format, arguments);
        buffer->end += length;
    }
    va_end(arguments);
    return buffer;
}

// The characters first to last inclusive. A NUL inside the range ends the
// text there; the rest of the block is zero and `end` marks the real end.
StringBuffer* initStringFromRange(StringBuffer* buffer, const char* first, const char* last)
{
    size_t size = last >= first ? (size_t)(last - first) + 2 : 1;
    if ((uint64_t)size > UINT32_MAX) {
        printMessage("### Text too long for a string buffer (%zu bytes). ###\n", size);
        exit(1);
    }
    char* block = (char*)allocateOrDie(size);
    size_t length = strnlen(first, size - 1);
    memcpy(block, first, length);
    memset(block + length, 0, size - length);
    buffer->start = block;
    buffer->end = block + length;
    buffer->capacity = (uint32_t)size;
    return buffer;
}

int64_t readDecimal(const char* text) { return (int64_t)strtoll(text, nullptr, 10); }

const char* findWord(const char* text, const char* word)
{
    size_t length = strlen(word);
    if (length == 0)
        return nullptr;
    // Every occurrence is tried, each with its own neighbours, so a word
    // glued to another one never counts.
    for (const char* at = strstr(text, word); at != nullptr; at = strstr(at + 1, word)) {
        bool startsWord = at == text || isWhitespace(at[-1]);
        bool endsWord = at[length] == 0 || isWhitespace(at[length]);
        if (startsWord && endsWord)
            return at;
    }
    return nullptr;
}

int64_t getIntAfterWord(const char* text, const char* word, int64_t defaultValue)
{
    const char* at = findWord(text, word);
    if (at == nullptr)
        return defaultValue;
    // The conversion stops at the first character that is no digit, so it
    // reads the next token's leading number, and 0 when there is none.
    const char* after = at + strlen(word);
    while (*after != 0 && isWhitespace(*after))
        after++;
    if (*after == 0)
        return 0;
    return readDecimal(after);
}

void trimWhitespace(char* text)
{
    if (*text == 0)
        return;
    char* start = text;
    while (*start != 0 && isWhitespace(*start))
        start++;
    size_t length = strlen(start);
    memmove(text, start, length + 1);
    while (length > 0 && isWhitespace(text[length - 1]))
        text[--length] = 0;
}

const char* getNextToken(const char* text, char* token, size_t tokenSize)
{
    while (*text != 0 && isWhitespace(*text))
        text++;
    size_t kept = 0;
    while (*text != 0 && !isWhitespace(*text)) {
        if (kept + 1 < tokenSize)
            token[kept++] = *text;
        text++;
    }
    if (tokenSize > 0)
        token[kept] = 0;
    return text;
}
