// The engine's settings and flags, the step codes of the main loop, and the
// driver's operations: protocol commands, game moves, the opening book,
// the input poll and the thinking step.
#pragma once

#include <mutex>

#include "../movegen/movegen.h"
#include "../search/search.h"

enum {
    STEP_OK = 0,
    STEP_REJECTED = -1,
    STEP_QUIT = -2,
    STEP_NEW = -3,
    STEP_REMOVE = -4,
    STEP_UCI = -5, // the first line was "uci": UCI from now on
    GAME_REPETITION = 1,
    GAME_FIFTY_MOVES = 2,
    GAME_NO_MATERIAL = 3,
    GAME_STALEMATE = 4,
    GAME_WHITE_MATED = 5,
    GAME_BLACK_MATED = 6
};

constexpr int POSITION_REFUSED = 1;
constexpr int POSITION_EMPTY = 2;
constexpr int POSITION_UNTOLD = 3; // refused without a word so far, see "setboard"

constexpr int LINE_BUFFER_SIZE = 256;
// fgets count for a line: at most 254 characters, line end included.
constexpr int LINE_READ_COUNT = 255;

struct EngineState {
    int32_t engineColour;   // WHITE, BLACK or -1 (force mode)
    int32_t depthLimit;     // deepest iteration, plies
    int64_t clockMs;        // engine's remaining clock ("time" sends centiseconds)
    int32_t postThinking;   // print thinking and statistics lines
    int32_t levelMoves;     // moves per time control, 0 = none
    int64_t levelBaseMs;    // base time of "level" (read by nothing)
    int64_t levelIncrementMs; // increment per move of "level"
    int32_t ponderEnabled;  // think on the opponent's time
    int32_t pondering;      // a ponder search runs with ponderMove on the board
    Move ponderMove;        // the expected reply being pondered, 0 = none
    int32_t bookActive;     // the opening book may still supply moves
    // A "setboard" was refused: the interface holds a position we do not
    // have, so moves are refused and "go" does not think until "new" or an
    // accepted "setboard". POSITION_EMPTY for a board without pieces, which
    // interfaces send to park an analyser: refused without a word.
    // POSITION_UNTOLD for a position with the side not to move in check,
    // handed to an analyser parked on the empty board: refused without a
    // word until "go" or "analyze" asks for a search on it.
    int32_t positionRefused;
    // Analysis mode: the engine searches the side to move with no clock and
    // plays nothing; analysisPending while that position still wants a
    // search (a line stopped it, or it changed).
    int32_t analysing;
    int32_t analysisPending;
    // Milliseconds per move from "st", 0 when the clock and "level" decide.
    int32_t fixedMoveMs;
    int64_t opponentClockMs; // "otim" (read by nothing)
    // Full moves played when "level" arrived: its moves per control count
    // from there, as the protocol asks of a "level" sent during a game.
    int32_t levelFromMove;
    int64_t moveOverheadMs; // kept back from every budget (Move Overhead)
    // A "setboard" put the engine's own side to move: it waits for "go" (or
    // a move entered for that side) instead of starting a search, since
    // interfaces send the position first and "go" after it.
    int32_t awaitingGo;
    char pendingLine[LINE_BUFFER_SIZE]; // line left for the main loop, empty when [0] == 0
};

extern EngineState engine;

// ---- Start-up and main loop ----
// The command-line forms that run no game ("bench", "--help"): their exit
// status, or -1 when the engine is to start.
int runCommandLine(int argc, char **argv);
void startEngine(int argc, char **argv);
int runMainLoop(); // returns the exit status
int readInput();
int startPonder();
// The FEN reader for the game: sets the position and switches the book off;
// 1 when set, 0 when refused (nothing changed).
int setGamePosition(const char *fen);
// Whether the main loop starts the engine's own search now: its side is to
// move and no "setboard" holds it back until "go".
bool engineOnMove();

// ---- Command interpreter ----
// Step code of a protocol line; STEP_REJECTED when it is no command.
int executeCommand(char *line);
// 1 for "setboard" and "undo", which must not change the board under a
// running ponder search, and for "new" and "variant", which change the
// rules it reads (Chess960 castling and the table's move checks).
int changesPosition(const char *line);
// How a line that arrives while the engine searches is dealt with.
enum {
    WHILE_SEARCHING_STOPS = 0,   // stops the search; the main loop runs it
    WHILE_SEARCHING_HANDLED = 1, // run at once, the search goes on
    WHILE_ANALYSING_HANDLED = 2, // run at once in analysis mode, stops a game search
    WHILE_SEARCHING_MOVE_NOW = 3, // "?": a game search stops, used up
    WHILE_SEARCHING_FORCE = 4,    // a game search stops and plays nothing; analysis goes on
    WHILE_SEARCHING_RESTARTS = 5  // run at once; a search it changes starts again
};
int whileSearching(const char *line);
extern const char FEATURE_LINE[];

// ---- Game moves ----
// The move enters the game; the code tells whether it ended the game
// (always 0 or 1 while pondering, see playGameMove's rule). makeGameMove
// prints nothing, playGameMove prints the result line of a game it ended.
// replay: a move of a replayed game that follows the game's last move with
// nothing run in between. The history counts are still clear and are not
// cleared again; the test for mate and stalemate, unless a draw by rule is
// found, is owed to the game's next move: readReplayedMove settles it, or
// settleReplayedMove where the game ends. The code is then 0.
int makeGameMove(Move m, bool replay = false);
int playGameMove(Move m, bool replay = false);
// The owed test of the last replayed move, its result line printed; after it
// moveList[0] holds the legal moves of the side to move.
void settleReplayedMove();
// readMove(text, c, 0) for the next move of a replayed game (c to move), which
// also settles the owed test: a move found legal without the list shows that
// c has one.
int readReplayedMove(char *text, Colour c);
// replay: the next move of a replayed game, c to move (see makeGameMove).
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
// The start position with the book lines of the last load, none pruned:
// a new game from the same book without reading the file again.
void restartBook();

// ---- Options ----
enum OptionKind { OPTION_CHECK, OPTION_SPIN, OPTION_BUTTON, OPTION_STRING };
enum { PROTOCOL_UCI = 1, PROTOCOL_XBOARD = 2, PROTOCOL_BOTH = 3 };
enum { OPTION_SET = 0, OPTION_REFUSED = 1, OPTION_UNKNOWN = 2 };
struct EngineOption {
    const char *name;
    OptionKind kind;
    int64_t min, max, defaultValue; // spin and check (1/0)
    const char *defaultText;        // string
    int protocols;                  // PROTOCOL_UCI, PROTOCOL_XBOARD or both
    // Puts the new value into effect; false when it could not be (the
    // reason printed), and the old value is kept.
    bool (*apply)(const EngineOption &o);
    bool betweenSearches; // set during a search, it takes effect once the search has ended
    int64_t value;
    char text[1024];
    bool pending;     // set, not yet in effect
    int64_t inEffect; // while pending: the value in effect
};
EngineOption *findOption(const char *name); // any case; nullptr when there is none
void writeUciOptions();                     // the "option name ..." lines
void writeXboardOptions();                  // the "feature option=..." lines
// Sets an option by name (any case) from its value as text: OPTION_SET,
// OPTION_REFUSED after one line saying why, or OPTION_UNKNOWN.
int setOption(const char *name, const char *value, int protocol);
bool ownBookOption();
bool ponderOptionSet();
// The options set while a search ran, put into effect after it.
void applyPendingOptions();
// Whether the search threads are running a search now.
bool searchInProgress();

// ---- UCI ----
// 1 for the line that chooses UCI: "uci" alone, white space around it allowed.
int isUciLine(const char *line);
// The UCI session after that line; returns the exit status.
int runUci();
// Its parts, for tests: the handshake and UCI's hooks; one line run as
// between searches: 0 after "quit", 2 for a refused "position", else 1.
// Lines arriving during a "go" are read from standard input through the
// search's input hooks.
void startUci();
int runUciLine(const char *line);

// ---- Input ----
// Standard input is read by a thread of its own from startInputReader on;
// tests feed the same buffer with feedInput instead (end: the input ends
// after text). readInputLine takes a line as fgets does (at most size - 1
// bytes, up to and with the line end) and blocks until there is one; false
// at the end of input.
void startInputReader();
void feedInput(const char *text, size_t length, bool end = false);
inline void feedInput(const char *text) { feedInput(text, strlen(text)); }
void resetInput();
bool readInputLine(char *line, int size);
// A whole line, or the end of input, waits.
bool inputLineWaiting();
// Blocks until a line or the end of input waits, or wakeInputWait is called.
void waitForInputOrWake();
// The same, waiting at most ms milliseconds.
void waitForInputOrWakeFor(int ms);
void wakeInputWait();
// Output from the search threads and from the lines read during a search
// is written whole under this lock.
extern std::recursive_mutex outputLock;

// ---- Input while thinking ----
// One line read and dealt with while the engine searches (xboard); 1 when
// it ends the search.
int handlePonderLine();

// The xboard clock settings for a search whose root has this plyClock:
// "st" alone when it is set, else the clock, "level" and the increment.
TimeControl xboardTimeControl(int plyClock);

// ---- Thinking step ----
// What the protocol in use makes of a thinking step: the time budget set at
// its start, the line printed after each iteration (while posting is on and
// there is a principal variation) and the end once the move is chosen,
// which returns the step's code. xboard's is in force until UCI installs
// its own.
struct ThinkProtocol {
    void (*budget)();
    void (*iterationDone)(int32_t elapsed);
    int (*moveChosen)(int depthLimit, int32_t elapsed);
    int (*searchLine)(); // a line read while the search runs; 1 when it stops it
    // Called about every STATUS_WAKE_MS while the search runs, with the time
    // since its start and since the last line reported; nullptr: nothing.
    void (*progress)(int32_t elapsed, int32_t sinceReport);
};
constexpr int STATUS_WAKE_MS = 500;
// Lines of the next searches (the MultiPV option).
extern int multiPvLines;
// The level of play set holds for the next game search: false for one that
// only studies the position (UCI's infinite and mate searches).
extern bool levelsApply;
// Root moves the next searches leave out (UCI's searchmoves, xboard's
// exclude), and the mate the next search is after (UCI's "go mate"; 0: none).
extern RootExclusions searchExclusions;
extern int searchMateMoves;
// The exclusions hold for the position they were made in: another position
// starts with none. Each change counts, for a running search to see it.
void excludeRootMoves(const Move *moves, int count);
void includeRootMove(Move m);
void includeAllRootMoves();
uint32_t exclusionChanges();
// The root lines the last iteration reported has to show: rootLineCount in
// a search of several lines, else 1 (the principal variation).
int linesToShow();
// The time of the last line a display got is now.
void noteReport();
extern const ThinkProtocol *thinkProtocol;
enum ThinkMode {
    THINK_GAME,   // book or search under the clock, then the move is played
    THINK_ANALYSE // the side to move without clock or move, until input or the end
};
int think(ThinkMode mode = THINK_GAME);
// Deepest iteration of an analysis: as deep as the plies allow; the fuzzer
// lowers it to keep its searches short.
extern int analysisDepthLimit;
// The answers that need the running or last search: the status line of "."
// and the move of "hint".
void writeSearchStatus();
void writeHint();
// The running game search ends without a move ("force" arrived during it).
void abandonSearch();
// The running game search stops and starts again on the root moves the
// exclusions now leave.
void restartSearch();
// After a ponder hit: the limits from the clock as the interface last sent
// it, still counted from the start of the ponder search.
void refreshTimeBudget();
// Limits for the next search, or for the running one.
void applyTimeBudget(int64_t softLimit, int64_t hardLimit);
void writePrincipalLine();
