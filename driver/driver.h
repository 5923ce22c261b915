// The engine's settings and flags, and the step codes of the main loop.
#pragma once

#include "../position/position.h"

enum {
    STEP_OK = 0,
    STEP_REJECTED = -1,
    STEP_QUIT = -2,
    STEP_NEW = -3,
    STEP_REMOVE = -4,
    GAME_REPETITION = 1,
    GAME_FIFTY_MOVES = 2,
    GAME_NO_MATERIAL = 3,
    GAME_STALEMATE = 4,
    GAME_WHITE_MATED = 5,
    GAME_BLACK_MATED = 6
};

constexpr int LINE_BUFFER_SIZE = 256;

struct EngineState {
    int32_t engineColour;   // WHITE, BLACK or -1 (force mode)
    int32_t depthLimit;     // deepest iteration, plies
    int32_t clockCentis;    // engine's remaining clock, centiseconds
    int32_t postThinking;   // print thinking and statistics lines
    int32_t levelMoves;     // moves per time control, 0 = none
    int32_t levelBase;      // base time of "level" (read by nothing)
    int32_t levelIncrement; // increment per move, seconds
    int32_t ponderEnabled;  // think on the opponent's time
    int32_t pondering;      // a ponder search runs with ponderMove on the board
    Move ponderMove;        // the expected reply being pondered, 0 = none
    int32_t bookActive;     // the opening book may still supply moves
    char pendingLine[LINE_BUFFER_SIZE]; // line left for the main loop, empty when [0] == 0
};

extern EngineState engine;

// Greeting, command line and tables up to the main loop.
void startEngine(int argc, char **argv);
// The main loop; returns the exit status.
int runMainLoop();
int readInput();
