// The test-suite runner ("-t" FILE).
#pragma once

// 0 when the file could be opened, -1 otherwise.
int runTestSuite(const char* path);
