// Tools: clocks, text helpers and a growable text buffer.
#pragma once

#include <cctype>
#include <cstddef>
#include <cstdint>

// A heap text block that grows as text is appended. The caller owns the
// record; the record owns the block until the caller takes `start`.
// Invariant: end - start + 1 <= capacity and *end == 0.
struct StringBuffer {
    char* start;
    char* end;
    uint32_t capacity;
};

int64_t getTimeMs();
int64_t getProcessTimeMs();

// The platform's white-space class.
inline bool isWhitespace(char c) { return isspace((unsigned char)c) != 0; }
// The standard decimal conversion: leading blanks and a sign allowed, no
// digits give 0, values beyond 64 bits saturate.
int64_t readDecimal(const char* text);
// Whole-word search: the occurrence of word in text that starts the text or
// follows whitespace and is followed by whitespace or the end; null if none.
const char* findWord(const char* text, const char* word);
// The decimal number in the token after the whole word (0 when the token has
// no digits); defaultValue when the word is absent.
int64_t getIntAfterWord(const char* text, const char* word, int64_t defaultValue);
void trimWhitespace(char* text);
// Copies the first whitespace-delimited token into token (at most
// tokenSize - 1 characters, the rest cut off) and returns a pointer just past
// the token in text.
const char* getNextToken(const char* text, char* token, size_t tokenSize);
char* copyUntilDelimiter(const char* text, const char* delimiters);
void wrapText(char* text, unsigned column);

StringBuffer* initStringBuffer(StringBuffer* buffer);
StringBuffer* appendString(StringBuffer* buffer, const char* text);
StringBuffer* appendFormat(StringBuffer* buffer, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
StringBuffer* initStringFromRange(StringBuffer* buffer, const char* first, const char* last);

// Allocation that never returns null: a failure ends the program with a
// "###" message, so no caller writes through a null pointer.
void* allocateOrDie(size_t size);
void* reallocateOrDie(void* block, size_t size);
