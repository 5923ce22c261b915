// Static evaluation without material, from one colour's point of view.
#pragma once

#include "../position/position.h"

extern int32_t knightSquareBonus[64];
extern int32_t kingCentreBonus[64];

// Fills knightSquareBonus and kingCentreBonus from the knight attack counts.
void initEvalTables();
int evaluate(Colour c);
int evaluateSide(Colour c, int &forceUnits);
