#include "frontend/book.h"

#include "core/io.h"

BookBuilder bookBuilder;

// Placeholders until the module is built: no book files are created, so the
// build fails before the other steps run.
int createBookFiles(BookBuilder* builder)
{
    printMessage("### The opening-book builder is not available in this build. ###\n");
    return -1;
}

void initialiseBookIndex(BookBuilder* builder) {}
void addPgnFileToBook(BookBuilder* builder, const char* path, int maxPlies) {}
void closeBook(BookBuilder* builder) {}
