#include "evaluation/evaluationtables.h"

int32_t valuePawnOpening = defaultValuePawnOpening;
int32_t valuePawnEndgame = defaultValuePawnEndgame;
int32_t valueKnightOpening = defaultValueKnightOpening;
int32_t valueKnightEndgame = defaultValueKnightEndgame;
int32_t valueBishopOpening = defaultValueBishopOpening;
int32_t valueBishopEndgame = defaultValueBishopEndgame;
int32_t valueRookOpening = defaultValueRookOpening;
int32_t valueRookEndgame = defaultValueRookEndgame;
int32_t valueQueenOpening = defaultValueQueenOpening;
int32_t valueQueenEndgame = defaultValueQueenEndgame;
std::atomic<int32_t> valueBishopPairOpening{defaultValueBishopPairOpening};
std::atomic<int32_t> valueBishopPairEndgame{defaultValueBishopPairEndgame};

// Tables are filled in a following step.
int initialiseEvaluation() { return 0; }
