// Evaluation tables and initialiser.
#pragma once

void initialiseEvaluation();
