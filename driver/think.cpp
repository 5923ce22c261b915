// The thinking step: book move or iterative deepening under the clock, the
// thinking and statistics lines, and the move played.
#include <cstdio>

#include "driver.h"

void writePrincipalLine() {
    if (engine.ponderMove) {
        printf("(");
        writeMove(engine.ponderMove);
        printf(") ");
    }
    for (int i = 0; i < pvLength[0] && i < MAX_PLY; i++) {
        writeMove(pvTable[0][i]);
        printf(" ");
    }
}
