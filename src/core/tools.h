// Tools: clocks, string helpers and a growable text buffer.
#pragma once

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
