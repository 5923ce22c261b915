// Placeholder until the evaluation lands.
#include "eval.h"

int32_t knightSquareBonus[64];
int32_t kingCentreBonus[64];

void initEvalTables() {}
