// quorvane-perft [--chess960] DEPTH [FEN]: leaf count below each legal root
// move in the generator's order, an empty line, then the total. With
// --chess960 the FEN's KQkq name the outermost rooks and castling is written
// as the king taking its rook.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "movegen/movegen.h"

int main(int argc, char **argv) {
    initTables();
    if (argc > 1 && strcmp(argv[1], "--chess960") == 0) {
        chess960 = true;
        setCastlingNotation(CASTLING_KING_TAKES_ROOK);
        argv++;
        argc--;
    }
    if (argc < 2 || argc > 3) {
        fprintf(stderr, "usage: quorvane-perft [--chess960] DEPTH [FEN]\n");
        return 2;
    }
    char *end;
    long depth = strtol(argv[1], &end, 10);
    if (*argv[1] == 0 || *end != 0 || depth < 1 || depth >= MAX_PLY) {
        fprintf(stderr, "quorvane-perft: depth must be a number from 1 to %d\n", MAX_PLY - 1);
        return 2;
    }
    const char *fen = argc == 3 ? argv[2] : START_FEN;
    if (!setPosition(fen)) {
        fprintf(stderr, "quorvane-perft: not a valid position: %s\n", fen);
        return 2;
    }
    Colour side = pos.sideToMove;
    listMoves(attackersOf(pos.kingSquare[side], side), side, 0);
    uint64_t total = 0;
    for (int i = 0; i < moveCount[0]; i++) {
        Move m = moveList[0][i];
        uint64_t n = 1;
        if (depth > 1) {
            makeMove(side, m);
            n = perft(int(depth) - 1, side ^ 1, 1);
            unmakeMove(side, m);
        }
        total += n;
        writeMove(m);
        printf(" %llu\n", (unsigned long long)n);
    }
    printf("\n%llu\n", (unsigned long long)total);
    return 0;
}
