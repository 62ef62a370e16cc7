#include "layer_setup.h"

#include "search/coordination.h"
#include "search/hash.h"

void initialiseSearchLayer()
{
    initialiseEvaluationLayer();
    initialiseCoordination();
    initialiseDefaultHashTable();
}
