// The figures of the benchmarks, collected as they are measured and printed
// together as one table, each with its unit, when the bench program ends.
#pragma once

void reportFigure(const char* benchmark, const char* name, double value, const char* unit,
                  int decimals);
