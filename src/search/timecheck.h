// Time check: called by the node searches every 65536 nodes, it enforces the
// hard time limit of a search and raises the periodic report.
#pragma once

#include <atomic>
#include <cstdint>

struct SearchContext;

constexpr int PERIODIC_UPDATE_INTERVAL = 10; // time checks per periodic report

// Calls of checkTime of all threads since start-up. Every thread bumps it
// without a lock: a lost increment only shifts the next periodic report.
extern std::atomic<int32_t> timeCheckCount;

// Stops the search at the hard limit (unless pondering) and raises
// periodicUpdate on every tenth call of all threads.
void checkTime(SearchContext* context);
