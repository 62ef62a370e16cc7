// Fixture for in-process tests of the protocol handlers: each test runs in
// its own scratch directory (the log file goes there) from the protocol
// defaults, and any search a "go" started is stopped and joined afterwards.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "frontend/gosetup.h"
#include "frontend/uci.h"
#include "program_testing.h"
#include "search/coordination.h"

class ProtocolHandlerTest : public testing::Test {
  protected:
    void SetUp() override
    {
        ASSERT_NE(getcwd(savedDirectory, sizeof savedDirectory), nullptr);
        scratch = makeScratchDirectory();
        ASSERT_EQ(chdir(scratch.c_str()), 0);
        initialiseUci();
        protocolSearchTask.newGameRequested = 0;
    }
    void TearDown() override
    {
        stopSearch();
        waitForSearchThreads();
        initialiseUci();
        protocolSearchTask.newGameRequested = 0;
        EXPECT_EQ(chdir(savedDirectory), 0);
        removeScratchDirectory(scratch);
    }

    char savedDirectory[4096];
    std::string scratch;
};
