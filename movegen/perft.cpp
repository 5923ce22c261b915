// Move-tree leaf counts, the standard check of a move generator.
#include "movegen.h"

uint64_t perft(int depth, Colour side, int ply) {
    listMoves(attackersOf(pos.kingSquare[side], side), side, ply);
    int n = moveCount[ply];
    if (depth <= 1) return uint64_t(n);
    uint64_t total = 0;
    const Move *row = moveList[ply];
    for (int i = 0; i < n; i++) {
        makeMove(side, row[i]);
        total += perft(depth - 1, side ^ 1, ply + 1);
        unmakeMove(side, row[i]);
    }
    return total;
}
