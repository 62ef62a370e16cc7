// The opening-book builder ("-b" FILE).
#pragma once

#include <cstdint>
#include <cstdio>

struct BookBuilder {
    FILE* indexFile;
    FILE* movesFile;
    uint32_t nextIndexSlot;
    uint32_t moveRecordCount;
};

extern BookBuilder bookBuilder;

// Creates both book files empty, open for reading and writing; 0 on
// success, -1 (after a "###" message) when they cannot be created.
int createBookFiles(BookBuilder* builder);
void initialiseBookIndex(BookBuilder* builder);
void addPgnFileToBook(BookBuilder* builder, const char* path, int maxPlies);
void closeBook(BookBuilder* builder);
