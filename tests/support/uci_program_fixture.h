// Fixture for sessions with the real program: each test starts it in its own
// scratch directory and has it answer "uci"; afterwards it is sent "quit" and
// must exit with status 0. answerMs bounds each wait for an answer.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "program_testing.h"
#include "uci_driver.h"

class UciProgramTest : public testing::Test {
protected:
    explicit UciProgramTest(int answerMs) : answerMs(answerMs) {}
    void SetUp() override
    {
        scratch = makeScratchDirectory();
        ASSERT_TRUE(startUciEngine(&engine, scratch));
        ASSERT_TRUE(sendUciLine(&engine, "uci"));
        ASSERT_TRUE(readUciLinesUntil(&engine, "uciok", answerMs));
    }
    void TearDown() override
    {
        if (engine.pid > 0) {
            sendUciLine(&engine, "quit");
            EXPECT_EQ(finishUciEngine(&engine, answerMs), 0);
        }
        removeScratchDirectory(scratch);
    }

    const int answerMs;
    UciEngine engine;
    std::string scratch;
};
