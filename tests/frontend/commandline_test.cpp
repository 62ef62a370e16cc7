#include <gtest/gtest.h>

#include <elf.h>
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/io.h"
#include "frontend/book.h"
#include "frontend/entry.h"
#include "program_testing.h"

namespace {

struct ParseCase {
    std::vector<const char*> arguments; // the program name included
    uint8_t moduleTestRequested;
    uint8_t protocolMode;
    uint8_t evaluateOnly;
    int testSuiteArgument; // index of the argument expected as the value, -1 none
    int bookSourceArgument;
    int tablebaseArgument;
};

const char* expectedValue(const ParseCase& c, int index)
{
    return index < 0 ? nullptr : c.arguments[index];
}

} // namespace

TEST(CommandLine, ArgumentsSetTheOptionsRecord)
{
    const ParseCase cases[] = {
        {{"tarvendil"}, 0, 1, 0, -1, -1, -1},
        {{"tarvendil", "-m"}, 1, 0, 0, -1, -1, -1},
        {{"tarvendil", "-d"}, 0, 1, 1, -1, -1, -1},
        {{"tarvendil", "-t", "suite.pgn"}, 0, 0, 0, 2, -1, -1},
        {{"tarvendil", "-b", "book.pgn"}, 0, 1, 0, -1, 2, -1}, // "-b" keeps protocol mode
        {{"tarvendil", "-e", "/tb"}, 0, 1, 0, -1, -1, 2},
        // An option that needs a value is ignored as the last argument.
        {{"tarvendil", "-t"}, 0, 1, 0, -1, -1, -1},
        {{"tarvendil", "-b"}, 0, 1, 0, -1, -1, -1},
        {{"tarvendil", "-e"}, 0, 1, 0, -1, -1, -1},
        // A repeated option overwrites the earlier one.
        {{"tarvendil", "-e", "/a", "-e", "/b"}, 0, 1, 0, -1, -1, 4},
        {{"tarvendil", "-b", "x.pgn", "-b", "y.pgn"}, 0, 1, 0, -1, 4, -1},
        {{"tarvendil", "-d", "-d"}, 0, 1, 1, -1, -1, -1},
        // A value is taken as it stands and not examined as an option.
        {{"tarvendil", "-t", "-m"}, 0, 0, 0, 2, -1, -1},
        {{"tarvendil", "-e", "-t", "suite.pgn"}, 0, 1, 0, -1, -1, 2},
        // Comparison is exact and case-sensitive; anything else is ignored.
        {{"tarvendil", "-M", "--m", "m", "-mm", " -m", "-t ", "-"}, 0, 1, 0, -1, -1, -1},
        // The program name is examined like every other argument.
        {{"-m"}, 1, 0, 0, -1, -1, -1},
        {{"tarvendil", "-m", "-t", "s.pgn", "-d", "-e", "/tb", "-b", "b.pgn"}, 1, 0, 1, 3, 8, 6},
    };
    for (const ParseCase& c : cases) {
        std::vector<char*> argv;
        std::string shown;
        for (const char* argument : c.arguments) {
            argv.push_back(const_cast<char*>(argument));
            shown += std::string(" [") + argument + "]";
        }
        argv.push_back(nullptr);
        CommandLineOptions options;
        memset(&options, 0x5a, sizeof options);
        parseCommandLine((int)c.arguments.size(), argv.data(), &options);
        EXPECT_EQ(options.moduleTestRequested, c.moduleTestRequested) << shown;
        EXPECT_EQ(options.protocolMode, c.protocolMode) << shown;
        EXPECT_EQ(options.evaluateOnly, c.evaluateOnly) << shown;
        // The texts point into the argument vector.
        EXPECT_EQ(options.testSuiteFile, expectedValue(c, c.testSuiteArgument)) << shown;
        EXPECT_EQ(options.bookSourceFile, expectedValue(c, c.bookSourceArgument)) << shown;
        EXPECT_EQ(options.tablebasePaths, expectedValue(c, c.tablebaseArgument)) << shown;
    }
}

namespace {

const char* const BOOK_BUILT = "Processing book game #7.\nMain thread terminated.\n";

// Fixture files a case puts into its working directory.
enum Fixture { moduleSuite = 1, testSuite = 2, bookSource = 4 };

struct ProgramCase {
    std::vector<std::string> arguments;
    int fixtures;      // Fixture bits
    bool logNameTaken; // a directory named like the log file: it cannot be opened
    int exitStatus;
    const char* standardOutput;
    bool wholeOutput; // the whole output, else how it ends
    bool bookBuilt;
};

void copyFixtures(int fixtures, const std::string& directory)
{
    const std::string source = TARVENDIL_SOURCE_DIR;
    if (fixtures & moduleSuite)
        writeWholeFile(directory + "/moduletest.pgn", readWholeFile(source + "/moduletest.pgn"));
    if (fixtures & testSuite)
        writeWholeFile(directory + "/suite.pgn", readWholeFile(source + "/tests/data/suite.pgn"));
    if (fixtures & bookSource)
        writeWholeFile(directory + "/book.pgn", readWholeFile(source + "/tests/data/book.pgn"));
}

bool endsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

} // namespace

// The modes the command line selects, seen from outside: exit status,
// standard output and the book files of the real program run in a scratch
// directory with standard input at its end. The offline modes run in the
// order module test, test suite, book builder, each only after the one
// before succeeded.
TEST(CommandLine, ProgramModesAndExitStatus)
{
    const int all = moduleSuite | testSuite | bookSource;
    const std::string moduleTestFailureText =
        std::string(MODULE_TEST_GROUP_LINES) + "\n##### Moduletest failed! #####\n";
    const char* const moduleTestFailure = moduleTestFailureText.c_str();
    const ProgramCase cases[] = {
        {{}, 0, false, 0, "", true, false}, // UCI loop, ends with the input
        {{"-b", "book.pgn"}, bookSource, false, 0, "", true, false}, // the book builder never runs
        {{"-t"}, 0, false, 0, "", true, false}, // "-t" without its file: UCI loop
        {{"-d"}, 0, false, 0, "", true, false},
        {{"-e", "/nonexistent"}, 0, false, 0, "", true, false},
        {{}, 0, true, 0, "", true, false}, // no log file: still nothing on stdout
        // Without moduletest.pgn the module test fails and nothing after it runs.
        {{"-m"}, 0, false, 255, moduleTestFailure, true, false},
        {{"-m"}, 0, true, 255, moduleTestFailure, true, false},
        {{"-m", "-b", "book.pgn"}, bookSource, false, 255, moduleTestFailure, true, false},
        {{"-m", "-t", "suite.pgn"}, testSuite, false, 255, moduleTestFailure, true, false},
        // A suite that cannot be opened fails silently; the book is not built.
        {{"-t", "suite.pgn"}, 0, false, 255, "", true, false},
        {{"-t", "suite.pgn", "-b", "book.pgn"}, bookSource, false, 255, "", true, false},
        {{"-b", "book.pgn", "-t", "suite.pgn"}, bookSource, false, 255, "", true, false},
        // Each mode after the one before succeeded.
        {{"-m", "-b", "book.pgn"}, all, false, 0, BOOK_BUILT, false, true},
        {{"-t", "suite.pgn", "-b", "book.pgn"}, all, false, 0, BOOK_BUILT, false, true},
        {{"-m", "-t", "suite.pgn", "-b", "book.pgn"}, all, false, 0, BOOK_BUILT, false, true},
        {{"-m", "-t", "suite.pgn"},
         all,
         false,
         0,
         "\nNot solved: 2 \nMain thread terminated.\n",
         false,
         false},
    };
    for (const ProgramCase& c : cases) {
        std::string shown;
        for (const std::string& argument : c.arguments)
            shown += " [" + argument + "]";
        std::string directory = makeScratchDirectory();
        std::string log = directory + "/" + LOG_FILE_NAME;
        if (c.logNameTaken)
            ASSERT_EQ(mkdir(log.c_str(), 0755), 0);
        else
            writeWholeFile(log, "stale text of an earlier run\n");
        copyFixtures(c.fixtures, directory);

        ProgramRun run = runEngineProgram(c.arguments, directory, nullptr, 600);
        EXPECT_FALSE(run.timedOut) << shown;
        EXPECT_EQ(run.signal, 0) << shown;
        EXPECT_EQ(run.exitStatus, c.exitStatus) << shown;
        if (c.wholeOutput)
            EXPECT_EQ(run.standardOutput, c.standardOutput) << shown;
        else
            EXPECT_TRUE(endsWith(run.standardOutput, c.standardOutput))
                << shown << run.standardOutput;
        EXPECT_EQ(run.standardError, "") << shown;
        EXPECT_EQ(fileExists(directory + "/" + BOOK_INDEX_FILE_NAME), c.bookBuilt) << shown;
        EXPECT_EQ(fileExists(directory + "/" + BOOK_MOVES_FILE_NAME), c.bookBuilt) << shown;
        if (!c.logNameTaken) {
            EXPECT_EQ(readWholeFile(log).find("stale"), std::string::npos)
                << shown << ": the log file was not emptied at start-up";
        }
        removeScratchDirectory(directory);
    }
}

// The deliverable links statically: no program interpreter is named.
TEST(CommandLine, ProgramIsStaticallyLinked)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "sanitizer runtimes are linked dynamically";
#else
    std::string image = readWholeFile(TARVENDIL_PROGRAM);
    ASSERT_GT(image.size(), sizeof(Elf32_Ehdr));
    ASSERT_EQ(memcmp(image.data(), ELFMAG, SELFMAG), 0);
    bool wide = image[EI_CLASS] == ELFCLASS64;
    EXPECT_EQ(wide, sizeof(void*) == 8) << "program and tests differ in word size";
    uint64_t tableOffset, entrySize, entryCount;
    if (wide) {
        Elf64_Ehdr header;
        memcpy(&header, image.data(), sizeof header);
        tableOffset = header.e_phoff, entrySize = header.e_phentsize, entryCount = header.e_phnum;
    } else {
        Elf32_Ehdr header;
        memcpy(&header, image.data(), sizeof header);
        tableOffset = header.e_phoff, entrySize = header.e_phentsize, entryCount = header.e_phnum;
    }
    ASSERT_LE(tableOffset + entrySize * entryCount, image.size());
    for (uint64_t i = 0; i < entryCount; i++) {
        uint32_t type;
        memcpy(&type, image.data() + tableOffset + i * entrySize, sizeof type);
        EXPECT_NE(type, (uint32_t)PT_INTERP) << "the program needs a dynamic loader";
        EXPECT_NE(type, (uint32_t)PT_DYNAMIC) << "the program has dynamic sections";
    }
#endif
}

// The test program starts as the program does without arguments.
TEST(Startup, DefaultsToProtocolMode) { EXPECT_EQ(commandLineOptions.protocolMode, 1); }
