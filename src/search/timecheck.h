// Time check: called by the node searches every 1024 nodes, it enforces the
// hard time limit of a search and raises the periodic report.
#pragma once

#include <atomic>
#include <cstdint>

struct SearchContext;

// Nodes of a thread between two time checks: about a millisecond at any
// speed, so a search stops within a few milliseconds of its hard limit, and
// reading the clock still costs nothing measurable.
constexpr int TIME_CHECK_PERIOD = 1024;
// Time checks of all threads per periodic report: one statistics line every
// 655,360 nodes.
constexpr int PERIODIC_UPDATE_INTERVAL = 640;

// Calls of checkTime of all threads since start-up. Every thread bumps it
// without a lock: a lost increment only shifts the next periodic report.
extern std::atomic<int32_t> timeCheckCount;

// Stops the search at the hard limit (unless pondering) and raises
// periodicUpdate on every PERIODIC_UPDATE_INTERVAL-th call of all threads.
void checkTime(SearchContext* context);
