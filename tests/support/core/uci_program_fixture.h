// Fixture for sessions with the real program: each test starts it in its own
// scratch directory and has it answer "uci"; afterwards it is sent "quit" and
// must exit with status 0. answerMs bounds each wait for an answer. The time
// the program took to start and answer "uci" measures how fast this build
// runs on the machine at the moment; time checks add it as their margin for
// a busy machine.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "build_budget.h"
#include "program_testing.h"
#include "uci_driver.h"

class UciProgramTest : public testing::Test {
  protected:
    explicit UciProgramTest(int answerMs = HANG_TIMEOUT_MS) : answerMs(answerMs) {}
    void SetUp() override
    {
        scratch = makeScratchDirectory();
        int64_t start = monotonicMs();
        ASSERT_TRUE(startUciEngine(&engine, scratch));
        ASSERT_TRUE(sendUciLine(&engine, "uci"));
        ASSERT_TRUE(readUciLinesUntil(&engine, "uciok", answerMs));
        startupMs = (int)(monotonicMs() - start);
    }
    void TearDown() override
    {
        if (engine.pid > 0) {
            sendUciLine(&engine, "quit");
            EXPECT_EQ(finishUciEngine(&engine, answerMs), 0);
        }
        removeScratchDirectory(scratch);
    }
    // A time limit with the margin of this run for a busy machine.
    int64_t withLoadMargin(int64_t limitMs) const { return limitMs + startupMs; }

    const int answerMs;
    int startupMs = 0;
    UciEngine engine;
    std::string scratch;
};
