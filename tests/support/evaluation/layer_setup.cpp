/*
 * Starts the core layer, then the evaluation that stands on it.
 */
#include "layer_setup.h"

#include "evaluation/evaluationtables.h"

void initialiseEvaluationLayer()
{
    initialiseCoreLayer();
    initialiseEvaluation();
}
