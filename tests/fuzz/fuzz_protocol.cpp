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
// "setboard" whose position was refused changed nothing.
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

int tinyThink() {
    const int depthLimit = engine.depthLimit;
    if (engine.depthLimit > THINK_DEPTH) engine.depthLimit = THINK_DEPTH;
    const int code = think();
    engine.depthLimit = depthLimit;
    thinks++;
    return code;
}

// Steps 1 and 2 of the main loop until it would read input.
int playUntilInput(int lastResult) {
    for (int spins = 0; spins < 16; spins++) {
        if (engine.engineColour == pos.sideToMove) {
            if (thinks >= MAX_THINKS && !engine.pondering) {
                engine.engineColour = -1;
                return lastResult;
            }
            lastResult = tinyThink();
        } else if (lastResult == STEP_OK && engine.ponderEnabled && engine.engineColour != -1 &&
                   !engine.bookActive) {
            lastResult = startPonder();
        }
        if (engine.pondering) {
            // The expected reply is on the board; the ponder search runs next.
            FUZZ_CHECK(positionIsConsistent(), "after the start of pondering");
            continue;
        }
        checkGameInvariants("a thinking step");
        if (!engine.ponderEnabled || lastResult != STEP_OK || engine.engineColour == -1 ||
            engine.bookActive)
            return lastResult;
    }
    FUZZ_CHECK(false, "the main loop's steps did not come back to reading input");
    return lastResult;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    startFuzzEngine();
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
        if (strncmp(line, "setboard", 8) == 0 && engine.positionRefused)
            FUZZ_CHECK(memcmp(&snapshot, &pos, sizeof pos) == 0,
                       "a refused setboard changed the position");
        checkGameInvariants("an input line");

        lastResult = code;
        if (code > 0) engine.engineColour = -1;
        if (code == STEP_QUIT) break;
        if (code == STEP_NEW) loadBook();
        if (code == STEP_REMOVE) {
            takeBack();
            takeBack();
        }
        checkGameInvariants("the main loop's step");
    }
    playUntilInput(lastResult);
    return 0;
}
