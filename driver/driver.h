// The engine's settings and flags, the step codes of the main loop, and the
// driver's operations: protocol commands, game moves, the opening book,
// the input poll and the thinking step.
#pragma once

#include "../movegen/movegen.h"
#include "../search/search.h"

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
// fgets count for a line: at most 254 characters, line end included.
constexpr int LINE_READ_COUNT = 255;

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
    // A "setboard" was refused: the interface holds a position we do not
    // have, so moves are refused and "go" does not think until "new" or an
    // accepted "setboard".
    int32_t positionRefused;
    char pendingLine[LINE_BUFFER_SIZE]; // line left for the main loop, empty when [0] == 0
};

extern EngineState engine;

// ---- Start-up and main loop ----
void startEngine(int argc, char **argv);
int runMainLoop(); // returns the exit status
int readInput();
int startPonder();
// The FEN reader for the game: sets the position and switches the book off;
// 1 when set, 0 when refused (nothing changed).
int setGamePosition(const char *fen);

// ---- Command interpreter ----
// Step code of a protocol line; STEP_REJECTED when it is no command.
int executeCommand(char *line);
// 1 for "setboard" and "undo", which must not change the board under a
// running ponder search.
int changesPosition(const char *line);
extern const char FEATURE_LINE[];

// ---- Game moves ----
// historyClear: no search ran since the last clear of the history counts, so
// the clear is left out (a replayed game).
int playGameMove(Move m, bool historyClear = false);
// replay: the move follows the previous move of a replayed game directly,
// with nothing run in between, so moveList[0] still holds playGameMove's
// list of the legal moves of c and the history counts are still clear.
int enterMove(char *text, Colour c, Move *parsed, bool replay = false);

// ---- Book lines and the book reader ----
constexpr int BOOK_LINES = 1024;
constexpr int BOOK_LINE_MOVES = 32;
extern int32_t bookLineSide[BOOK_LINES];
extern Move bookMoves[BOOK_LINES * BOOK_LINE_MOVES];
extern int32_t bookLineCount[2];
extern const char BOOK_FILE[];
void pruneBook(Move m);
Move bookMove(Colour c);
void loadBook();

// ---- Input while thinking ----
uint32_t pollInput();
int handlePonderLine();

// ---- Thinking step ----
int think();
// After a ponder hit: the limits from the clock as the interface last sent
// it, still counted from the start of the ponder search.
void refreshTimeBudget();
void writePrincipalLine();
