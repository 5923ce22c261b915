// Program start-up and the main loop.
#include <csignal>
#include <cstdio>
#include <cstring>

#include "../eval/eval.h"
#include "driver.h"

void startEngine(int argc, char **argv) {
    // Unbuffered input too: the poll while thinking asks the system whether
    // bytes wait, which would miss bytes already in a library buffer.
    setvbuf(stdout, nullptr, _IONBF, 0);
    setvbuf(stdin, nullptr, _IONBF, 0);
    signal(SIGINT, SIG_IGN);
    initTables();

    setPosition(START_FEN);
    engine.depthLimit = 32;
    engine.engineColour = BLACK;

    printf("\nQuorvane 5.3.1 KX\n");
    printf("A chess engine for xboard-protocol interfaces; no warranty of any kind.\n\n");
    printf("> ");

    if (argc > 1 && strncmp(argv[1], "-sd", 3) == 0) {
        engine.clockCentis = 99999999;
        if (argc > 2) sscanf(argv[2], "%d", &engine.depthLimit);
        if (argc > 3) {
            if (!setPosition(argv[3])) printf("Error (illegal position): %s\n", argv[3]);
            engine.engineColour = -1;
        }
    }
    initEvalTables();
    engine.pendingLine[0] = 0;
}

int readInput() {
    char line[LINE_BUFFER_SIZE];
    if (engine.pendingLine[0]) {
        memcpy(line, engine.pendingLine, LINE_BUFFER_SIZE);
    } else if (!fgets(line, 255, stdin)) {
        return STEP_QUIT; // end of input ends the program as "quit" does
    }
    engine.pendingLine[0] = 0;
    if (strncmp(line, "quit", 4) == 0) return STEP_QUIT;
    return STEP_REJECTED;
}

int runMainLoop() {
    int lastResult = -1;
    for (;;) {
        lastResult = readInput();
        if (lastResult == STEP_QUIT) return 0;
    }
}
