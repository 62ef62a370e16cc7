#include "layer_setup.h"

#include "evaluation/evaluationtables.h"
#include "search/coordination.h"
#include "search/hash.h"

// The search stands on the tablebase and the evaluation, which share only
// the core: the core once, then each of them.
void initialiseSearchLayer()
{
    initialiseTablebaseLayer();
    initialiseEvaluation();
    initialiseCoordination();
    initialiseDefaultHashTable();
}
