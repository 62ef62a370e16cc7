// Start-up of the test programs, one function a layer: each starts the
// layers its own links (the core first), then its own, and fills no table of
// a layer it does not link. They go layer by layer, not in the program's
// order (the program starts the coordination right after the core's
// messages): an initialiser needs only the tables of the layers below it.
#pragma once

void initialiseCoreLayer();
void initialiseTbindexLayer();
void initialiseTablebaseLayer();  // no directory; a registration builds the index tables
void initialiseEvaluationLayer(); // on the core alone
void initialiseSearchLayer();     // on the tablebase and the evaluation
void initialiseFrontendLayer();   // the whole program's start-up
