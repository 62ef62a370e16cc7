// The module test's Tablebase group: probes only with registered tables and
// "-e" directories, and its module line either way.
#include <gtest/gtest.h>

#include <fstream>

#include "core/io.h"
#include "program_testing.h"
#include "table_generator.h"
#include "tablebase/registration.h"
#include "tablebase/selftest.h"

TEST(TablebaseModuleTest, PrintsItsLineWithAndWithoutTables)
{
    // Offline output: the module test writes to standard output.
    struct OfflineMode {
        bool saved = isProtocolMode();
        OfflineMode() { setProtocolMode(false); }
        ~OfflineMode() { setProtocolMode(saved); }
    } offline;
    CapturedOutput without = captureOutput([] { EXPECT_EQ(testTablebase(nullptr), 0); });
    EXPECT_NE(without.standardOutput.find("Module Tablebase tested successfully.\n"),
              std::string::npos);
    for (GeneratedEnding ending : {endingKrk, endingKbnk})
        if (!getGeneratedTable(ending).fault.empty())
            GTEST_SKIP() << getGeneratedTable(ending).fault;
    const std::string directory = makeScratchDirectory();
    writeGeneratedTable(directory, endingKrk);
    writeGeneratedTable(directory, endingKbnk);
    ASSERT_EQ(setTablebasePath(directory), 0);
    CapturedOutput with = captureOutput([&] { EXPECT_EQ(testTablebase(directory.c_str()), 0); });
    EXPECT_NE(with.standardOutput.find("Module Tablebase tested successfully.\n"),
              std::string::npos);
    lockTablebase();
    registerTablebases(nullptr);
    unlockTablebase();
    tablebasesReady = false;
    removeScratchDirectory(directory);
}
