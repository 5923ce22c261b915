// Fuzz target: protocol line sequences. The input is cut into lines as the
// engine's line reader cuts standard input (at a line end or after 254
// characters) and each line runs through the command interpreter and, when
// it is no command, the move entry, with the main loop's steps around them:
// thinking when the engine is on move, pondering after its own move, "new",
// "remove", the end of the game. Thinking is kept to depth 2, so that an
// input of many "go" lines stays fast.
//
// After every line: the position is consistent and legal, no ponder search
// is left over, and a line that was refused (neither command nor move) or a
// "setboard" whose position was refused changed nothing. The target keeps
// the board before every game move itself: "undo" and "remove" must bring
// back exactly those boards (and change nothing once none is left), and a
// ponder search must end on the board it started from.
#include <vector>

#include "fuzz_support.h"

namespace {

constexpr int THINK_DEPTH = 2;
// Thinking steps per input; past them the engine waits in force mode (a
// ponder search that has begun still runs, as it must end).
constexpr int MAX_THINKS = 24;

EngineState newGameState;
// FUZZ_TRACE=1 in the environment: every step on standard error, to follow
// a saved input by hand.
bool trace;
Position snapshot;
EngineState engineSnapshot;
int thinks;

struct Board {
    unsigned char bytes[offsetof(Position, undoStack)];
};
Board boardNow() {
    Board b;
    memcpy(b.bytes, &pos, sizeof b.bytes);
    return b;
}
bool boardIs(const Board &b) { return memcmp(b.bytes, &pos, sizeof b.bytes) == 0; }
// The boards before each move of the game, the last move's on top.
std::vector<Board> history;
Board ponderBase; // the board when the ponder move was played

// The clocks after one game move from the board before it: the ply index
// one on (modulo 1024), the half-move clock one on (two when the ply index
// wraps and carries into it), or 0 after a capture or a pawn move. Past 127,
// the most the undo record keeps, the clock need only still mean a
// fifty-move draw.
void checkClocks(const Board &beforeBoard) {
    Position before;
    memcpy(&before, beforeBoard.bytes, sizeof beforeBoard.bytes);
    const int index = pos.plyClock & 0x3FF, count = pos.plyClock >> 10;
    const int oldIndex = before.plyClock & 0x3FF, oldCount = before.plyClock >> 10;
    FUZZ_CHECK(index == ((oldIndex + 1) & 0x3FF), "ply index %d after %d", index, oldIndex);
    const Bitboard oldAll = before.colourSets[WHITE] | before.colourSets[BLACK];
    const bool reset = bitCount(oldAll) != bitCount(occupancy()) || before.kindSets[PAWN] != pos.kindSets[PAWN];
    if (reset)
        FUZZ_CHECK(count == 0, "half-move clock %d after a capture or pawn move", count);
    else if (oldCount + 1 + (oldIndex == 0x3FF) <= 127)
        FUZZ_CHECK(count == oldCount + 1 + (oldIndex == 0x3FF),
                   "half-move clock %d after %d and a quiet move (ply index %d)", count, oldCount,
                   oldIndex);
    else
        FUZZ_CHECK(count >= 100, "half-move clock %d after %d", count, oldCount);
}

// takeBack, checked against the kept boards.
void checkedTakeBack(const char *what) {
    const Board before = boardNow();
    takeBack();
    if (history.empty()) {
        FUZZ_CHECK(boardIs(before), "%s with no move to take back changed the board", what);
        return;
    }
    FUZZ_CHECK(boardIs(history.back()), "%s did not bring back the board before the last move", what);
    history.pop_back();
}

int tinyThink() {
    const int depthLimit = engine.depthLimit;
    const bool ponderSearch = engine.pondering;
    const Board before = boardNow();
    if (engine.depthLimit > THINK_DEPTH) engine.depthLimit = THINK_DEPTH;
    const int code = think();
    engine.depthLimit = depthLimit;
    thinks++;
    if (ponderSearch) {
        // No input reaches a search here, so no ponder hit: the pondered
        // move is always taken back.
        FUZZ_CHECK(boardIs(ponderBase), "a ponder search did not end on the board it started from");
    } else if (!boardIs(before)) {
        checkClocks(before);
        history.push_back(before);
    }
    return code;
}

// Steps 1 and 2 of the main loop until it would read input.
int playUntilInput(int lastResult) {
    if (engine.analysing) {
        // An analysis never changes the board, the record or the colour.
        if (engine.analysisPending && !engine.positionRefused && thinks < MAX_THINKS) {
            const Board before = boardNow();
            const int colour = engine.engineColour;
            think(THINK_ANALYSE);
            thinks++;
            FUZZ_CHECK(boardIs(before), "an analysis changed the board");
            FUZZ_CHECK(engine.engineColour == colour, "an analysis changed the engine's colour");
            FUZZ_CHECK(!engine.analysisPending, "an analysis with no input stopped short");
        }
        return lastResult;
    }
    for (int spins = 0; spins < 16; spins++) {
        if (engineOnMove()) {
            if (thinks >= MAX_THINKS && !engine.pondering) {
                engine.engineColour = -1;
                return lastResult;
            }
            lastResult = tinyThink();
        } else if (lastResult == STEP_OK && engine.ponderEnabled && engine.engineColour != -1 &&
                   !engine.bookActive && !engine.awaitingGo) {
            ponderBase = boardNow();
            lastResult = startPonder();
            if (!engine.pondering)
                FUZZ_CHECK(boardIs(ponderBase), "pondering did not start and the board changed");
        }
        if (engine.pondering) {
            // The expected reply is on the board; the ponder search runs next.
            FUZZ_CHECK(positionIsConsistent(), "after the start of pondering");
            continue;
        }
        checkGameInvariants("a thinking step");
        if (!engine.ponderEnabled || lastResult != STEP_OK || engine.engineColour == -1 ||
            engine.bookActive || engine.awaitingGo)
            return lastResult;
    }
    FUZZ_CHECK(false, "the main loop's steps did not come back to reading input");
    return lastResult;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    startFuzzEngine();
    analysisDepthLimit = THINK_DEPTH;
    newGameState = engine;
    trace = getenv("FUZZ_TRACE") != nullptr;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    engine = newGameState;
    loadBook();
    memset(killers, 0, sizeof killers);
    memset(historyCounts, 0, sizeof historyCounts);
    pvLength[0] = 0;
    thinks = 0;
    history.clear();
    int lastResult = STEP_REJECTED;

    size_t at = 0;
    while (at < size) {
        char line[LINE_BUFFER_SIZE];
        int n = 0;
        while (at < size && n < LINE_READ_COUNT - 1) {
            const char ch = char(data[at++]);
            line[n++] = ch;
            if (ch == '\n') break;
        }
        line[n] = 0;

        lastResult = playUntilInput(lastResult);
        if (trace)
            fprintf(fuzzLog, "line %-30.30s| side %d engine %d ponder %d/%d last %d\n", line,
                    pos.sideToMove, engine.engineColour, engine.ponderEnabled, engine.pondering,
                    lastResult);

        // The input step, as readInput runs it.
        memcpy(&snapshot, &pos, sizeof pos);
        memcpy(&engineSnapshot, &engine, sizeof engine);
        const int refusedBefore = engine.positionRefused;
        const Colour side = pos.sideToMove;
        bool asMove = false;
        int code = executeCommand(line);
        if (code == STEP_REJECTED) {
            Move parsed;
            asMove = true;
            code = enterMove(line, side, &parsed);
        }
        if (code == STEP_REJECTED) {
            FUZZ_CHECK(memcmp(&snapshot, &pos, sizeof pos) == 0, "a refused line changed the position");
            FUZZ_CHECK(memcmp(&engineSnapshot, &engine, sizeof engine) == 0,
                       "a refused line changed the engine's settings");
        }
        if (asMove && refusedBefore)
            FUZZ_CHECK(code == STEP_REJECTED, "a move was played on a refused position");
        if (strncmp(line, "setboard", 8) == 0) {
            if (engine.positionRefused)
                FUZZ_CHECK(memcmp(&snapshot, &pos, sizeof pos) == 0,
                           "a refused setboard changed the position");
            else
                history.clear();
        }
        if (asMove && code >= 0) {
            Board before;
            memcpy(before.bytes, &snapshot, sizeof before.bytes);
            checkClocks(before);
            history.push_back(before);
        }
        if (code == STEP_OK && strncmp(line, "undo", 4) == 0) {
            // executeCommand has taken the move back already: compare.
            if (history.empty()) {
                FUZZ_CHECK(memcmp(&snapshot, &pos, offsetof(Position, undoStack)) == 0,
                           "undo with no move to take back changed the board");
            } else {
                FUZZ_CHECK(boardIs(history.back()), "undo did not bring back the board before the last move");
                history.pop_back();
            }
        }
        checkGameInvariants("an input line");

        lastResult = code;
        if (code > 0) engine.engineColour = -1;
        if (code == STEP_QUIT) break;
        if (code == STEP_NEW) {
            engine.analysing = 0;
            loadBook();
            history.clear();
        }
        if (code == STEP_REMOVE) {
            checkedTakeBack("the first take-back of remove");
            checkedTakeBack("the second take-back of remove");
            engine.analysisPending = engine.analysing;
        }
        checkGameInvariants("the main loop's step");
    }
    playUntilInput(lastResult);
    return 0;
}
