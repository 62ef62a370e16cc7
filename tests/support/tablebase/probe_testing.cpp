/*
 * Probes a FEN's position directly: zero, clear, parse, derive, probe. EXPECT_EQ records a
 * rejected FEN but lets the call go on.
 */
#include "probe_testing.h"

#include <gtest/gtest.h>

#include <cstring>

#include "core/fen.h"
#include "core/position.h"
#include "tablebase/probe.h"

int probeAnyFen(const char* fen)
{
    Position position;
    memset(&position, 0, sizeof position);
    clearPosition(&position);
    EXPECT_EQ(parseFen(fen, &position), 0) << fen;
    derivePositionData(&position);
    return probeTablebase(&position);
}
