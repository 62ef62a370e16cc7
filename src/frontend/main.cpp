// Program entry: start-up, then the UCI loop or the offline modes.
#include "frontend/entry.h"

int main(int argc, char** argv)
{
    return runProgram(argc, argv);
}
