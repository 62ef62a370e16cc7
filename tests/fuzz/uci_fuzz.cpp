// UCI line handler under fuzzing: every line of the input goes through the
// protocol's line handler as if read from standard input, except the lines
// that would start a search or end the program. Standard output is
// discarded; diagnostics go to the log file in the working directory.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/tools.h"
#include "frontend/entry.h"
#include "frontend/uci.h"

namespace {

// Hash and tablebase-cache sizes above this are skipped: the fuzzer's
// memory limit is not the engine's.
constexpr int64_t LARGEST_FUZZED_HASH_MB = 64;

void initialiseOnce()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    if (std::freopen("/dev/null", "w", stdout) == nullptr)
        std::perror("/dev/null");
    static char programName[] = "tarvendil-fuzz";
    static char* arguments[] = {programName, nullptr};
    parseCommandLine(1, arguments, &commandLineOptions);
    initialiseProgram();
}

// Lines whose first word starts a search or ends the program, or that ask
// for a table larger than the fuzzer's memory allows, are left out.
bool isFuzzedLine(const std::string& line)
{
    char word[16];
    getNextToken(line.c_str(), word, sizeof word);
    if (std::strncmp(word, "go", 2) == 0 || std::strncmp(word, "quit", 4) == 0)
        return false;
    if (std::strcmp(word, "setoption") == 0) {
        char name[OPTION_TEXT_SIZE], value[OPTION_TEXT_SIZE];
        splitSetOption(line.c_str(), name, value);
        if (std::strcmp(name, "Hash") == 0)
            return getHashOptionMb(value) <= LARGEST_FUZZED_HASH_MB;
        // The cache size: the value clamped to 32 bits and read unsigned.
        if (std::strcmp(name, "NalimovCache") == 0) {
            int64_t mb = readDecimal(value);
            mb = mb < INT32_MIN ? INT32_MIN : mb > INT32_MAX ? INT32_MAX : mb;
            return (uint32_t)(int32_t)mb <= LARGEST_FUZZED_HASH_MB;
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    initialiseOnce();
    std::string input(reinterpret_cast<const char*>(data), size);
    size_t start = 0;
    while (start <= input.size()) {
        size_t end = input.find('\n', start);
        if (end == std::string::npos)
            end = input.size();
        std::string line = input.substr(start, end - start);
        // The handler reads a C string: the line ends at a NUL byte.
        line.resize(std::strlen(line.c_str()));
        if (isFuzzedLine(line))
            handleProtocolLine(line.c_str());
        start = end + 1;
    }
    return 0;
}
