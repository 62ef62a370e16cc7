// Start-up of the test programs, one function a layer: each runs the
// initialisers of its layer after those of the layers below, in the order
// the program's start-up calls them, and fills no table of a layer above.
#pragma once

void initialiseCoreLayer();
void initialiseTbindexLayer();
void initialiseTablebaseLayer(); // the indexing's tables included
void initialiseEvaluationLayer();
void initialiseSearchLayer();
void initialiseFrontendLayer(); // the whole program's start-up
