// The UCI driver: the same game, book and thinking step as the xboard one,
// driven by UCI lines. The board holds the position of the last "position"
// line accepted; "go" thinks on it and answers "bestmove" without playing
// the move, since the interface sends the whole game again each time.
#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "../search/tablebase.h"
#include "driver.h"

// A "position" line holds the whole game, far more than an xboard line:
// room for a FEN and some 3200 moves.
static constexpr int UCI_LINE_SIZE = 16384;
static constexpr int MAX_TOKENS = UCI_LINE_SIZE / 2;
static constexpr int MATE_SCORE = 32000;
// Scores beyond this are mates within the plies a search can reach.
static constexpr int MATE_BOUND = MATE_SCORE - MAX_PLY;

static char lineBuffer[UCI_LINE_SIZE];
static char *tokens[MAX_TOKENS];
static int tokenCount;
// The last "position" line accepted: a refused one leaves the engine in it.
static char lastGoodPosition[UCI_LINE_SIZE] = "position startpos";
static char scratch[UCI_LINE_SIZE];


// A field of "go" that was not given.
static constexpr int64_t NOT_GIVEN = INT64_MIN;
// The "go" under way.
static struct {
    Colour side;
    int64_t clockMs[2];
    int64_t incrementMs[2];
    int64_t movesToGo;
    int64_t moveTimeMs;
    bool infinite;
} go;
// No bestmove before "stop" (or, pondering, "ponderhit"), even when the
// search has ended on its own.
static bool untilStopped;
// "quit" or the end of input: leave at once, without a bestmove.
static bool quitting;
// A line read while searching that is for the engine at rest ("position",
// "go", ...): it ends the search and is run once the bestmove is out.
static bool lineWaiting;

static bool same(const char *a, const char *b) { return strcmp(a, b) == 0; }

// Reads one line into lineBuffer; 0 at the end of input. A line too long
// for the buffer is read to its end and refused.
static int readLine() {
    if (!readInputLine(lineBuffer, UCI_LINE_SIZE)) return 0;
    const size_t n = strlen(lineBuffer);
    if (n == size_t(UCI_LINE_SIZE - 1) && lineBuffer[n - 1] != '\n') {
        char rest[256];
        size_t got;
        do got = readInputLine(rest, sizeof rest) ? strlen(rest) : 0;
        while (got > 0 && rest[got - 1] != '\n');
        printf("info string line longer than %d characters ignored\n", UCI_LINE_SIZE - 2);
        lineBuffer[0] = 0;
    }
    return 1;
}

// Splits text in place at white space (any run of spaces, tabs, CR, LF).
static void splitTokens(char *text) {
    tokenCount = 0;
    for (;;) {
        while (*text && isspace((unsigned char)*text)) text++;
        if (!*text || tokenCount == MAX_TOKENS) return;
        tokens[tokenCount++] = text;
        while (*text && !isspace((unsigned char)*text)) text++;
        if (*text) *text++ = 0;
    }
}

static const char *const COMMAND_WORDS[] = {"uci",        "debug",    "isready", "setoption",
                                            "register",   "ucinewgame", "position", "go",
                                            "stop",       "ponderhit", "quit"};

// Index of the first token that is a command: unknown words before it are
// skipped, as the protocol asks. -1 when there is none.
static int firstCommand() {
    for (int i = 0; i < tokenCount; i++)
        for (const char *word : COMMAND_WORDS)
            if (same(tokens[i], word)) return i;
    return -1;
}

int isUciLine(const char *line) {
    const unsigned char *p = reinterpret_cast<const unsigned char *>(line);
    while (*p && isspace(*p)) p++;
    if (strncmp(reinterpret_cast<const char *>(p), "uci", 3) != 0) return 0;
    for (p += 3; *p; p++)
        if (!isspace(*p)) return 0;
    return 1;
}

// ---- The thinking step's UCI side ----

static void printScore(int score) {
    if (score >= MATE_BOUND)
        printf("mate %d", (MATE_SCORE - score + 1) / 2);
    else if (score <= -MATE_BOUND)
        printf("mate %d", -((MATE_SCORE + score) / 2));
    else
        printf("cp %d", score);
}

// Length of the principal variation in the last info line. An iteration
// that a stop cuts short before any root move has raised alpha prints
// nothing and empties pvLength[0], but leaves the line before in pvTable[0].
static int infoPvLength;

static void printInfo(int32_t elapsed) {
    infoPvLength = pvLength[0];
    const uint64_t nodes = stats.nodes + stats.quiesceNodes + helperNodes();
    const uint64_t nps = nodes * 1000 / (uint64_t(elapsed > 0 ? elapsed : 0) + 1);
    const int hashFull = hashFullPermille();
    const int count = linesToShow();
    for (int i = 0; i < count; i++) {
        const RootLine &line = rootLines[i];
        printf("info depth %d seldepth %d", line.depth, line.selDepth > line.depth ? line.selDepth : line.depth);
        if (multiPvLines > 1) printf(" multipv %d", i + 1);
        printf(" score ");
        printScore(i == 0 ? tableRootScore(line.score) : line.score);
        // An iteration cut short has searched only some of the root moves.
        if (line.partial) printf(" lowerbound");
        printf(" nodes %" PRIu64 " nps %" PRIu64 " hashfull %d tbhits %" PRIu64 " time %d pv", nodes, nps, hashFull,
               tableHits(), elapsed);
        for (int j = 0; j < line.length; j++) {
            printf(" ");
            writeMove(line.pv[j]);
        }
        printf("\n");
    }
    noteReport();
}

// While the search runs, from its first second on: the root move being
// searched whenever it changes, and a status line whenever a second has
// passed without any other line.
static Move shownCurrentMove;
static void printProgress(int32_t elapsed, int32_t sinceReport) {
    if (elapsed < 1000) return;
    const SearchControl &c = searchControl;
    const int depth = c.iteration.load(std::memory_order_relaxed);
    if (depth < 1) return;
    const Move m = c.rootMove.load(std::memory_order_relaxed);
    if (m && m != shownCurrentMove) {
        shownCurrentMove = m;
        printf("info depth %d currmove ", depth);
        writeMove(m);
        printf(" currmovenumber %d\n", c.rootMovesStarted.load(std::memory_order_relaxed));
    }
    if (sinceReport >= 1000 - STATUS_WAKE_MS / 2) {
        const uint64_t nodes = c.mainNodes.load(std::memory_order_relaxed) + helperNodes();
        const int selDepth = c.selDepth.load(std::memory_order_relaxed);
        printf("info depth %d seldepth %d nodes %" PRIu64 " nps %" PRIu64 " hashfull %d time %d\n", depth,
               selDepth > depth ? selDepth : depth, nodes, nodes * 1000 / (uint64_t(elapsed) + 1),
               hashFullPermille(), elapsed);
        noteReport();
    }
    fflush(stdout);
}

// The limits from the clock fields of the side to move, through the same
// time manager as xboard's clock. "movestogo" counts this move too;
// "movetime" is a fixed time for the move (0 or less: the shortest), the
// shorter limits holding when a clock comes with it.
static void uciBudget() {
    const Colour side = go.side;
    TimeControl tc = {};
    tc.hasClock = go.clockMs[side] != NOT_GIVEN;
    if (tc.hasClock) tc.clockMs = go.clockMs[side];
    tc.incrementMs = go.incrementMs[side];
    tc.movesToGo = go.movesToGo > 0 ? int32_t(go.movesToGo < 1000000 ? go.movesToGo : 1000000) : 0;
    if (go.moveTimeMs != NOT_GIVEN) tc.moveTimeMs = go.moveTimeMs > 0 ? go.moveTimeMs : 1;
    tc.moveOverheadMs = engine.moveOverheadMs;
    const TimePlan plan = planTime(tc);
    applyTimeBudget(plan.softMs, plan.hardMs);
}

static int handleSearchLine();

static int reportBestMove(int, int32_t) {
    // A mate search that found its mate plays it; without one, as any
    // infinite or ponder search that ended by itself, it waits for its stop.
    if (searchMateMoves > 0 && stats.iteration > 0 &&
        stats.iterationScores[stats.iteration] >= MATE_SCORE - (2 * searchMateMoves - 1))
        untilStopped = false;
    while (untilStopped && !quitting) handleSearchLine();
    if (quitting) return STEP_OK;
    const Colour side = pos.sideToMove;
    Move best = legalPvMove(side, 0);
    if (!best) {
        // No iteration of this search ended with a move: any legal one it may play.
        Move moves[MAX_MOVES];
        searchableRootMoves(searchExclusions, moves);
        best = moves[0];
    }
    printf("bestmove ");
    writeMove(best);
    // The expected reply, from a search (not the book) whose line goes on.
    if (infoPvLength >= 2 && best == pvTable[0][0]) {
        makeMove(side, best);
        const Move reply = legalPvMove(side ^ 1, 1);
        unmakeMove(side, best);
        if (reply) {
            printf(" ponder ");
            writeMove(reply);
        }
    }
    printf("\n");
    return STEP_OK;
}

static const ThinkProtocol UCI_THINKING = {uciBudget, printInfo, reportBestMove, handleSearchLine, printProgress};

// ---- Lines while a "go" is under way ----

// Reads and acts on one line; 1 when the search must stop.
static int handleSearchLine() {
    if (!readLine()) {
        quitting = true;
        return 1;
    }
    char *const copy = scratch;
    strcpy(copy, lineBuffer);
    splitTokens(copy);
    const int at = firstCommand();
    if (at < 0) return 0;
    const char *word = tokens[at];
    if (same(word, "isready")) {
        printf("readyok\n");
        return 0;
    }
    if (same(word, "quit")) {
        quitting = true;
        return 1;
    }
    if (same(word, "stop")) {
        untilStopped = false;
        return 1;
    }
    if (same(word, "ponderhit")) {
        // The pondered move was played: the search goes on under the clock,
        // counted, as after an xboard ponder hit, from the start of pondering.
        if (!go.infinite && engine.pondering) {
            engine.pondering = 0;
            uciBudget();
        }
        untilStopped = go.infinite;
        return 0;
    }
    if (same(word, "debug") || same(word, "register")) return 0;
    // "position", "go", "setoption", "ucinewgame" or "uci" are sent to an
    // engine at rest: this search ends, and the line runs after its bestmove.
    lineWaiting = true;
    untilStopped = false;
    return 1;
}

// ---- Commands at rest ----

static void announce() {
    printf("id name Quorvane 5.3.1 KX\n");
    printf("id author the Quorvane developers\n");
    writeUciOptions();
    printf("uciok\n");
}

// Joins tokens [from, to) with single spaces into out (size bytes); 0 when
// they do not fit.
static int joinTokens(char **t, int from, int to, char *out, size_t size) {
    size_t used = 0;
    out[0] = 0;
    for (int i = from; i < to; i++) {
        const size_t n = strlen(t[i]);
        if (used + n + 2 > size) return 0;
        if (i > from) out[used++] = ' ';
        memcpy(out + used, t[i], n + 1);
        used += n;
    }
    return 1;
}

// Sets up the position of a tokenised "position" line. 1 when set; 0 with
// the reason in why, the board then being in an undefined state.
static int setUpPosition(char **t, int n, char *why, size_t size) {
    int movesAt = n;
    for (int i = 1; i < n; i++)
        if (same(t[i], "moves")) {
            movesAt = i;
            break;
        }
    if (n > 1 && same(t[1], "startpos")) {
        if (ownBookOption()) {
            restartBook(); // the start position, with the lines of the book as read
        } else {
            setGamePosition(START_FEN);
        }
    } else if (n > 1 && same(t[1], "fen")) {
        char fen[128];
        if (movesAt == 2 || !joinTokens(t, 2, movesAt, fen, sizeof fen) || !setGamePosition(fen)) {
            snprintf(why, size, "unreadable FEN");
            return 0;
        }
    } else {
        snprintf(why, size, "neither startpos nor fen");
        return 0;
    }
    for (int i = movesAt + 1; i < n; i++) {
        char text[16];
        snprintf(text, sizeof text, "%s", t[i]);
        const Move m = strlen(t[i]) < sizeof text ? readMove(text, pos.sideToMove, 0) : -1;
        if (m <= 0) {
            snprintf(why, size, "%s move %d, %.15s", m == 0 ? "illegal" : "unreadable", i - movesAt, t[i]);
            return 0;
        }
        makeGameMove(m);
    }
    return 1;
}

// False when the line was refused.
static bool cmdPosition(char **t, int n) {
    char why[64];
    if (setUpPosition(t, n, why, sizeof why)) {
        joinTokens(t, 0, n, lastGoodPosition, sizeof lastGoodPosition);
        return true;
    }
    printf("info string position refused (%s); the previous position stays\n", why);
    strcpy(scratch, lastGoodPosition);
    splitTokens(scratch);
    setUpPosition(tokens, tokenCount, why, sizeof why);
    return false;
}

// A decimal number filling the whole token.
static bool readNumber(const char *text, int64_t &value) {
    char *end;
    const long long v = strtoll(text, &end, 10);
    if (end == text || *end) return false;
    // Far beyond any clock or count, and clear of NOT_GIVEN and overflow.
    constexpr long long LIMIT = 1000000000000000LL;
    value = v < -LIMIT ? -LIMIT : v > LIMIT ? LIMIT : v;
    return true;
}

// "go perft N": the leaves below each root move, in the notation in force,
// then their sum. No search, no bestmove.
static void goPerft(const char *depthText) {
    int64_t depth;
    if (!depthText || !readNumber(depthText, depth) || depth < 1 || depth >= MAX_PLY) {
        printf("info string perft takes a depth from 1 to %d\n", MAX_PLY - 1);
        return;
    }
    const Colour side = pos.sideToMove;
    listMoves(attackersOf(pos.kingSquare[side], side), side, 0);
    const int count = moveCount[0];
    Move moves[MAX_MOVES];
    memcpy(moves, moveList[0], sizeof(Move) * size_t(count));
    uint64_t total = 0;
    for (int i = 0; i < count; i++) {
        uint64_t n = 1;
        if (depth > 1) {
            makeMove(side, moves[i]);
            n = perft(int(depth) - 1, side ^ 1, 1);
            unmakeMove(side, moves[i]);
        }
        total += n;
        writeMove(moves[i]);
        printf(": %" PRIu64 "\n", n);
    }
    printf("\nNodes searched: %" PRIu64 "\n", total);
}

static const char *const GO_WORDS[] = {"wtime", "btime", "winc",  "binc",   "movestogo",   "movetime",
                                       "depth", "nodes", "mate", "infinite", "ponder", "searchmoves"};

static bool goWord(const char *text) {
    for (const char *w : GO_WORDS)
        if (same(text, w)) return true;
    return false;
}

// The moves of "searchmoves" from t[from] up to the next word of "go": the
// legal ones become the only root moves; every other is named and passed
// over. Returns the index after them.
static int readSearchMoves(char **t, int from, int n, Move *chosen, int &count) {
    int i = from;
    for (; i < n && !goWord(t[i]); i++) {
        char text[16];
        snprintf(text, sizeof text, "%s", t[i]);
        const Move m = strlen(t[i]) < sizeof text ? readMove(text, pos.sideToMove, 0) : -1;
        bool again = false;
        for (int j = 0; j < count && !again; j++) again = chosen[j] == m;
        if (m > 0 && !again && count < MAX_MOVES) chosen[count++] = m;
        else if (m <= 0) printf("info string searchmoves: %s is not a legal move here, ignored\n", t[i]);
    }
    return i - 1;
}

// The exclusions that leave only the chosen moves; none when none was chosen.
static void chooseRootMoves(const Move *chosen, int count) {
    includeAllRootMoves();
    if (count == 0) return;
    const Colour side = pos.sideToMove;
    listMoves(attackersOf(pos.kingSquare[side], side), side, 0);
    Move left[MAX_MOVES];
    int n = 0;
    for (int i = 0; i < moveCount[0]; i++) {
        bool wanted = false;
        for (int j = 0; j < count && !wanted; j++) wanted = chosen[j] == moveList[0][i];
        if (!wanted) left[n++] = moveList[0][i];
    }
    excludeRootMoves(left, n);
}

static void cmdGo(char **t, int n) {
    if (n > 1 && same(t[1], "perft")) {
        goPerft(n > 2 ? t[2] : nullptr);
        return;
    }
    go = {pos.sideToMove, {NOT_GIVEN, NOT_GIVEN}, {0, 0}, 0, NOT_GIVEN, false};
    int64_t depth = MAX_ITERATION, nodes = 0, mate = 0;
    bool ponder = false, depthGiven = false;
    Move chosen[MAX_MOVES];
    int chosenCount = 0;
    for (int i = 1; i < n; i++) {
        const char *key = t[i];
        if (same(key, "infinite")) {
            go.infinite = true;
            continue;
        }
        if (same(key, "ponder")) {
            ponder = true;
            continue;
        }
        if (same(key, "searchmoves")) {
            i = readSearchMoves(t, i + 1, n, chosen, chosenCount);
            continue;
        }
        if (same(key, "mate")) {
            if (i + 1 < n && readNumber(t[i + 1], mate)) i++;
            continue;
        }
        depthGiven |= same(key, "depth");
        int64_t *field = same(key, "wtime")       ? &go.clockMs[WHITE]
                         : same(key, "btime")     ? &go.clockMs[BLACK]
                         : same(key, "winc")      ? &go.incrementMs[WHITE]
                         : same(key, "binc")      ? &go.incrementMs[BLACK]
                         : same(key, "movestogo") ? &go.movesToGo
                         : same(key, "movetime")  ? &go.moveTimeMs
                         : same(key, "depth")     ? &depth
                         : same(key, "nodes")     ? &nodes
                                                  : nullptr;
        // Other words are passed over.
        if (field && i + 1 < n && readNumber(t[i + 1], *field)) i++;
    }
    if (depth < 1) depth = 1;
    if (depth > MAX_ITERATION) depth = MAX_ITERATION;
    chooseRootMoves(chosen, chosenCount);
    searchMateMoves = mate > 0 ? int(mate < MAX_PLY ? mate : MAX_PLY) : 0;
    // A mate search with no other limit has no end but its mate or "stop".
    const bool mateOnly = searchMateMoves > 0 && go.clockMs[go.side] == NOT_GIVEN && go.moveTimeMs == NOT_GIVEN &&
                          !depthGiven && nodes <= 0;
    if (mateOnly) go.infinite = true;
    untilStopped = ponder || go.infinite;

    const Colour side = pos.sideToMove;
    const Bitboard checkers = attackersOf(pos.kingSquare[side], side);
    listMoves(checkers, side, 0);
    if (moveCount[0] == 0) {
        while (untilStopped && !quitting) handleSearchLine();
        if (quitting) return;
        printf(checkers ? "info depth 0 score mate 0\n" : "info depth 0 score cp 0\n");
        printf("bestmove 0000\n");
        return;
    }
    engine.depthLimit = int32_t(depth);
    infoPvLength = 0;
    stats.nodeLimit = nodes > 0 ? uint64_t(nodes) : 0;
    // Both run without the clock until told to stop; ponderhit puts a
    // ponder search under the clock.
    engine.pondering = ponder || go.infinite;
    engine.ponderMove = 0;
    // Analysis is of the position, not a book move.
    // Nor is a search among chosen moves or for a mate.
    const int32_t bookWas = engine.bookActive;
    const bool noBook = go.infinite || searchExclusions.count || searchMateMoves;
    if (noBook) engine.bookActive = 0;
    levelsApply = !go.infinite && !searchMateMoves;
    think();
    levelsApply = true;
    if (noBook) engine.bookActive = bookWas;
    engine.pondering = 0;
    includeAllRootMoves();
    searchMateMoves = 0;
}

// Unknown options are passed over without a word, as the protocol asks.
static void cmdSetoption(char **t, int n) {
    if (n < 2 || !same(t[1], "name")) return;
    int valueAt = n;
    for (int i = 2; i < n; i++)
        if (same(t[i], "value")) {
            valueAt = i;
            break;
        }
    char name[64], value[1024];
    if (!joinTokens(t, 2, valueAt, name, sizeof name)) return;
    if (valueAt >= n || !joinTokens(t, valueAt + 1, n, value, sizeof value)) value[0] = 0;
    setOption(name, value, PROTOCOL_UCI);
}

// The next search owes nothing to the ones before: empty hash tables, and
// no killer, history or principal variation (whose first move the root
// tries first).
static void cmdNewGame() { clearSearchState(); }

// Runs the line in lineBuffer; 0 for "quit", 2 for a refused "position".
static int runLine() {
    splitTokens(lineBuffer);
    const int at = firstCommand();
    if (at < 0) return 1;
    char **t = tokens + at;
    const int n = tokenCount - at;
    const char *word = t[0];
    if (same(word, "quit")) return 0;
    if (same(word, "uci")) announce();
    else if (same(word, "isready")) printf("readyok\n");
    else if (same(word, "position")) return cmdPosition(t, n) ? 1 : 2;
    else if (same(word, "go")) cmdGo(t, n);
    else if (same(word, "setoption")) cmdSetoption(t, n);
    else if (same(word, "ucinewgame")) cmdNewGame();
    // "debug", "register", and "stop" or "ponderhit" with nothing under way: nothing to do.
    return 1;
}

void startUci() {
    thinkProtocol = &UCI_THINKING;
    engine.postThinking = 1;
    engine.ponderEnabled = 0;
    engine.engineColour = -1;
    if (!ownBookOption()) engine.bookActive = 0;
    announce();
}

int runUciLine(const char *line) {
    snprintf(lineBuffer, sizeof lineBuffer, "%s", line);
    const int code = runLine();
    return quitting ? 0 : code;
}

int runUci() {
    startUci();
    for (;;) {
        if (!lineWaiting && !readLine()) return 0;
        lineWaiting = false;
        if (!runLine() || quitting) return 0;
    }
}
