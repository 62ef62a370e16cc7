#include <gtest/gtest.h>

#include "frontend/entry.h"

TEST(Startup, DefaultsToProtocolMode)
{
    EXPECT_EQ(commandLineOptions.protocolMode, 1);
}
