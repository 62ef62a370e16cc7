#include "evaluation/evaluationtables.h"

// Placeholder until the module is built.
void initialiseEvaluation() {}
