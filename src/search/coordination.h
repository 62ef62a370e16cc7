// Coordination: starts, stops and waits for the search threads.
#pragma once

void initialiseCoordination();
