// The xboard command interpreter: one line in, an effect on the engine's
// settings and a step code out. Keywords match by prefix, in table order.
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "../search/tablebase.h"
#include "driver.h"

const char FEATURE_LINE[] =
    "feature setboard=1 myname=\"Quorvane 5.3.1 KX\" colors=0 analyze=1 ping=1 sigint=0 sigterm=0 "
    "variants=\"normal,fischerandom\" smp=1 memory=1 exclude=1\n";

// Reads "%d"-style numbers from a fixed offset of the line. An offset past
// the end of the text reads nothing: a line cut short ("sd" with no line end)
// must not send the reader past its terminating zero.
static const char *argumentsAt(const char *line, size_t offset) {
    return strlen(line) >= offset ? line + offset : "";
}

static int cmdXboard(char *) {
    // Endgame tables: a feature line of their own, ahead of the one that says done.
    if (TABLES_BUILT) printf("feature egt=\"syzygy\"\n");
    printf("%s", FEATURE_LINE);
    writeXboardOptions();
    printf("feature done=1\n");
    return STEP_OK;
}

// "option NAME=VALUE", or "option NAME" for a button.
static int cmdOption(char *line) {
    char text[LINE_BUFFER_SIZE];
    snprintf(text, sizeof text, "%s", argumentsAt(line, 7));
    text[strcspn(text, "\r\n")] = 0;
    char *value = strchr(text, '=');
    if (value) *value++ = 0;
    if (setOption(text, value ? value : "", PROTOCOL_XBOARD) == OPTION_UNKNOWN)
        printf("Error (unknown option): %s\n", text);
    return STEP_OK;
}

// "memory N": the megabytes the interface allows the whole engine. The rest
// of the engine takes a few: the tables get what is left.
static int cmdMemory(char *line) {
    long long mb;
    if (sscanf(argumentsAt(line, 7), "%lld", &mb) == 1) {
        if (mb > 8) mb -= 4;
        if (mb < (long long)MIN_HASH_MB) mb = (long long)MIN_HASH_MB;
        if (mb > (long long)MAX_HASH_MB) mb = (long long)MAX_HASH_MB;
        char value[24];
        snprintf(value, sizeof value, "%lld", mb);
        setOption("Hash", value, PROTOCOL_XBOARD);
    }
    return STEP_OK;
}

// "cores N": the search threads the interface allows.
static int cmdCores(char *line) {
    int n;
    if (sscanf(argumentsAt(line, 6), "%d", &n) == 1) {
        char value[16];
        snprintf(value, sizeof value, "%d", n < 1 ? 1 : n > MAX_SEARCH_THREADS ? MAX_SEARCH_THREADS : n);
        setOption("Threads", value, PROTOCOL_XBOARD);
    }
    return STEP_OK;
}
static int cmdQuit(char *) { return STEP_QUIT; }
// Standard chess or Chess960 ("fischerandom"): how a FEN's KQkq are read,
// and castling written as xboard reads it in the variant, O-O and O-O-O.
static void setChess960(bool on) {
    chess960 = on;
    setCastlingNotation(on ? CASTLING_O_O : CASTLING_KING_MOVE);
    refreshTableMoveChecks();
}

// "new" is a game of standard chess, whatever the variant before.
static int cmdNew(char *) {
    engine.awaitingGo = 0;
    setChess960(false);
    return STEP_NEW;
}

// "variant fischerandom": the set-up comes by "setboard"; until then the
// board is the standard start. Only the variants of the feature line are
// sent, the others are refused.
static int cmdVariant(char *line) {
    char name[32] = "";
    sscanf(argumentsAt(line, 8), "%31s", name);
    if (strcmp(name, "fischerandom") == 0 || strcmp(name, "normal") == 0)
        setChess960(name[0] == 'f');
    else
        printf("Error (unsupported variant): %s\n", name);
    return STEP_OK;
}
static int cmdRemove(char *) { return STEP_REMOVE; }
static int cmdForce(char *) {
    // In analysis mode the engine plays no colour anyway; the analysis goes on.
    engine.engineColour = -1;
    engine.awaitingGo = 0;
    return STEP_OK;
}

// While a ponder search holds the expected reply on the board, the side
// really to move is the other one.
static Colour realSideToMove() { return engine.pondering ? pos.sideToMove ^ 1 : pos.sideToMove; }

// A position refused without a word (not the empty board), now to be
// thought about: say why not, once; from here it is an ordinary refusal.
static void tellUntoldRefusal() {
    if (engine.positionRefused != POSITION_UNTOLD) return;
    printf("tellusererror Illegal position\n");
    engine.positionRefused = POSITION_REFUSED;
}

static int cmdGo(char *) {
    engine.analysing = 0;
    // With a refused position the engine has nothing it could think about.
    // The empty board was taken without a word; asked to play on it, say why
    // not, each time (an analyser may still be parked on it).
    if (engine.positionRefused == POSITION_EMPTY) printf("tellusererror Illegal position\n");
    tellUntoldRefusal();
    engine.engineColour = engine.positionRefused ? -1 : realSideToMove();
    engine.awaitingGo = 0;
    return STEP_OK;
}

// The placement field of a board without a single piece.
static bool emptyBoard(const char *fen) {
    while (*fen == ' ') fen++;
    static const char EMPTY[] = "8/8/8/8/8/8/8/8";
    const size_t n = sizeof EMPTY - 1;
    return strncmp(fen, EMPTY, n) == 0 && (fen[n] == ' ' || fen[n] == '\n' || fen[n] == '\r' || fen[n] == 0);
}

// A text the FEN reader takes as written, refused for play only because the
// side not to move is in check. The test refuses, so nothing changes.
static bool onlySideNotToMoveInCheck(const char *fen) {
    static bool inCheck;
    inCheck = false;
    readFen(fen, [](Colour toMove) {
        inCheck = isAttacked(pos.kingSquare[toMove ^ 1], toMove ^ 1) != 0;
        return false;
    });
    return inCheck;
}

static int cmdSetboard(char *line) {
    const char *fen = argumentsAt(line, 9);
    const bool parked = engine.positionRefused == POSITION_EMPTY && !engine.analysing;
    engine.awaitingGo = 0;
    if (setGamePosition(fen)) {
        engine.analysisPending = engine.analysing;
        // A position is no request to think: an interface that sends one with
        // the engine's side to move follows it with "go", and a search begun
        // at once would answer that "go" with a second move.
        engine.awaitingGo = engine.engineColour == pos.sideToMove;
        return STEP_OK;
    }
    engine.engineColour = -1;
    if (emptyBoard(fen)) {
        // An interface parks an analyser on the empty board between uses:
        // no position, no search, and no error box for the user.
        engine.positionRefused = POSITION_EMPTY;
        return STEP_OK;
    }
    if (parked && onlySideNotToMoveInCheck(fen)) {
        // A parked analyser that is handed a position with the side to move
        // turned round after a check: an interface asking for the threat
        // against the side that moved, which it then answers itself without
        // "analyze". Refused as any other, but told only if the engine is
        // asked to think on it, so that no error box follows every check.
        engine.positionRefused = POSITION_UNTOLD;
        return STEP_OK;
    }
    // The interface now holds a position we do not have: say so, and refuse
    // moves and thinking until it sends one we accept.
    printf("tellusererror Illegal position\n");
    engine.positionRefused = POSITION_REFUSED;
    return STEP_OK;
}

// The side to move is analysed until a line changes the position or the
// mode; the depth limit of the games is left alone.
static int cmdAnalyze(char *) {
    tellUntoldRefusal();
    engine.analysing = 1;
    engine.analysisPending = 1;
    engine.engineColour = -1;
    engine.awaitingGo = 0;
    return STEP_OK;
}
static int cmdExit(char *) {
    // Out of analysis into force mode; outside analysis nothing changes.
    if (engine.analysing) engine.engineColour = -1;
    engine.analysing = 0;
    return STEP_OK;
}
static int cmdNothing(char *) { return STEP_OK; }
static int cmdUndo(char *) {
    const int before = pos.plyClock;
    takeBack();
    // With no move left to take back the analysis has nothing new to search.
    if (pos.plyClock != before) engine.analysisPending |= engine.analysing;
    return STEP_OK;
}
static int cmdEasy(char *) {
    engine.ponderEnabled = 0;
    return STEP_OK;
}
static int cmdHard(char *) {
    engine.ponderEnabled = 1;
    return STEP_OK;
}
static int cmdSd(char *line) {
    sscanf(argumentsAt(line, 3), "%d", &engine.depthLimit);
    return STEP_OK;
}
// Times beyond any game, and clear of overflow once in milliseconds.
static constexpr double TIME_LIMIT_MS = 1e15;

// Rounded: 0.05 s times 1000 is a hair below 50 in binary.
static int64_t boundedMs(double ms) {
    return std::llround(ms < -TIME_LIMIT_MS ? -TIME_LIMIT_MS : ms > TIME_LIMIT_MS ? TIME_LIMIT_MS : ms);
}

// A clock in centiseconds, as "%d" reads it; false when there is no number.
static bool readCentiseconds(const char *text, int64_t &ms) {
    char *end;
    const long long centis = strtoll(text, &end, 10);
    if (end == text) return false;
    ms = boundedMs(double(centis) * 10);
    return true;
}

// A number of the given unit (fractions allowed) in milliseconds, the text
// moved past it; false when there is none.
static bool readTime(const char *&text, double unitMs, int64_t &ms) {
    char *end;
    const double value = strtod(text, &end);
    if (end == text || !std::isfinite(value)) return false;
    text = end;
    ms = boundedMs(value * unitMs);
    return true;
}

static int cmdTime(char *line) {
    readCentiseconds(argumentsAt(line, 5), engine.clockMs);
    return STEP_OK;
}
static int cmdOtim(char *line) {
    readCentiseconds(argumentsAt(line, 5), engine.opponentClockMs);
    return STEP_OK;
}

// "level MPS BASE INC": BASE in minutes or minutes:seconds, INC in seconds,
// fractions allowed. What follows the base in its word ("25+5", announcing
// a later control) is passed over. Reading stops at the first field that
// does not parse.
static int cmdLevel(char *line) {
    engine.fixedMoveMs = 0; // a time control replaces a fixed time per move
    const char *text = argumentsAt(line, 6);
    char *end;
    const long moves = strtol(text, &end, 10);
    if (end == text) return STEP_OK;
    engine.levelMoves = moves < 0 ? 0 : moves > 1000000 ? 1000000 : int32_t(moves);
    // The number of moves counts from here (the real position's, under a
    // ponder search).
    engine.levelFromMove = ((pos.plyClock & 0x3FF) - (engine.pondering ? 1 : 0)) >> 1;
    text = end;
    int64_t minutes, seconds = 0;
    if (!readTime(text, 60000, minutes)) return STEP_OK;
    if (*text == ':') {
        if (!isdigit((unsigned char)*++text)) return STEP_OK;
        if (!readTime(text, 1000, seconds)) return STEP_OK;
    }
    engine.levelBaseMs = minutes + seconds;
    while (*text && !isspace((unsigned char)*text)) text++;
    readTime(text, 1000, engine.levelIncrementMs);
    return STEP_OK;
}

TimeControl xboardTimeControl(int plyClock) {
    TimeControl tc = {};
    tc.moveOverheadMs = engine.moveOverheadMs;
    // "st" is a time per move, whatever the clock says.
    if (engine.fixedMoveMs > 0) {
        tc.moveTimeMs = engine.fixedMoveMs;
        return tc;
    }
    tc.hasClock = true;
    tc.clockMs = engine.clockMs;
    tc.incrementMs = engine.levelIncrementMs;
    tc.movesPerControl = engine.levelMoves;
    tc.movesPlayed = ((plyClock & 0x3FF) >> 1) - engine.levelFromMove;
    return tc;
}

static int cmdSt(char *line) {
    // Seconds per move, fractions allowed; nothing readable leaves it as it was.
    double seconds;
    if (sscanf(argumentsAt(line, 3), "%lf", &seconds) != 1) return STEP_OK;
    // At most a day: beyond that the milliseconds would not fit.
    if (!(seconds > 0)) engine.fixedMoveMs = 0;
    else if (seconds >= 86400) engine.fixedMoveMs = 86400000;
    else engine.fixedMoveMs = seconds < 0.001 ? 1 : int32_t(std::llround(seconds * 1000)); // 0 would mean none
    return STEP_OK;
}
static int cmdPost(char *) {
    engine.postThinking = 1;
    return STEP_OK;
}
static int cmdNopost(char *) {
    engine.postThinking = 0;
    return STEP_OK;
}
static int cmdStat(char *) {
    writeSearchStatus();
    return STEP_OK;
}
static int cmdHint(char *) {
    writeHint();
    return STEP_OK;
}
// Lines are run in the order they come, and the answer is written once the
// lines before it have been: the interface learns that they are done. It
// echoes the word after "ping" as it stands.
static int cmdPing(char *line) {
    const char *word = argumentsAt(line, 4);
    while (*word == ' ' || *word == '\t') word++;
    size_t length = strcspn(word, "\r\n");
    while (length > 0 && (word[length - 1] == ' ' || word[length - 1] == '\t')) length--;
    printf(length ? "pong %.*s\n" : "pong\n", int(length), word);
    return STEP_OK;
}

// ---- Endgame tables: "egtpath syzygy FOLDERS" ----
// Interfaces send their own default folder at every start, often one that
// does not exist: what loading finds is said in comment lines, which reach
// the interface's log, not in message boxes.
static void reportTables(bool, const char *text) { printf("# %s\n", text); }

static int cmdEgtpath(char *line) {
    size_t n = strlen(line);
    while (n && (line[n - 1] == '\n' || line[n - 1] == '\r' || line[n - 1] == ' ')) line[--n] = 0;
    char *kind = line + 7;
    while (*kind == ' ' || *kind == '\t') kind++;
    char *path = kind;
    while (*path && *path != ' ' && *path != '\t' && *path != '\n' && *path != '\r') path++;
    const bool syzygy = path - kind == 6 && strncmp(kind, "syzygy", 6) == 0;
    while (*path == ' ' || *path == '\t') path++;
    if (!syzygy) {
        printf("Error (only syzygy endgame tables): %s\n", line);
        return STEP_OK;
    }
    setTablebasePath(path, reportTables);
    return STEP_OK;
}
// ---- end of endgame tables ----

// "exclude MOVE", "include MOVE", "exclude all", "include all": the root
// moves the searches of this position leave out. A move that is not legal
// here changes nothing.
static int changeExclusions(char *line, bool exclude) {
    char text[LINE_BUFFER_SIZE];
    snprintf(text, sizeof text, "%s", argumentsAt(line, 8));
    text[strcspn(text, " \r\n")] = 0;
    const Colour side = pos.sideToMove;
    if (engine.pondering) {
        // The board holds the expected reply, not the position to search.
        printf("Error (not while pondering): %s %s\n", exclude ? "exclude" : "include", text);
        return STEP_OK;
    }
    if (strcmp(text, "all") == 0) {
        if (exclude) {
            const Bitboard checkers = attackersOf(pos.kingSquare[side], side);
            listMoves(checkers, side, 0);
            excludeRootMoves(moveList[0], moveCount[0]);
        } else {
            includeAllRootMoves();
        }
    } else {
        const Move m = readMove(text, side, 0);
        if (m <= 0) {
            printf("Error (illegal move): %s %s\n", exclude ? "exclude" : "include", text);
            return STEP_OK;
        }
        if (exclude) excludeRootMoves(&m, 1);
        else includeRootMove(m);
    }
    engine.analysisPending |= engine.analysing;
    return STEP_OK;
}
static int cmdExclude(char *line) { return changeExclusions(line, true); }
static int cmdInclude(char *line) { return changeExclusions(line, false); }

struct Command {
    const char *keyword;
    size_t compared; // leading characters that must match
    int (*run)(char *line);
    int whileSearching; // what a search does when the line arrives during it
};

enum {
    STOPS = WHILE_SEARCHING_STOPS,
    HANDLED = WHILE_SEARCHING_HANDLED,
    ANALYSIS = WHILE_ANALYSING_HANDLED,
    MOVE_NOW = WHILE_SEARCHING_MOVE_NOW,
    FORCE = WHILE_SEARCHING_FORCE,
    RESTARTS = WHILE_SEARCHING_RESTARTS
};

// Table order decides: "sd12" is "sd", "stop" is "st", "gone" is "go".
// HANDLED lines change nothing a search depends on: the interface passes
// draw offers, clocks and names on at any time, and they must not cost the
// engine its move. ANALYSIS lines change only what a game search uses
// ("analyze" again while analysing goes on with the same position).
static const Command COMMANDS[] = {
    {"xboard", 6, cmdXboard, STOPS},       {"quit", 4, cmdQuit, STOPS},
    {"new", 3, cmdNew, STOPS},             {"remove", 6, cmdRemove, STOPS},
    {"force", 5, cmdForce, FORCE},      {"go", 2, cmdGo, STOPS},
    {"setboard", 8, cmdSetboard, STOPS},   {"analyze", 7, cmdAnalyze, ANALYSIS},
    {"exit", 4, cmdExit, STOPS},           {"undo", 4, cmdUndo, STOPS},
    {"easy", 4, cmdEasy, ANALYSIS},        {"hard", 4, cmdHard, ANALYSIS},
    {"sd", 2, cmdSd, ANALYSIS},            {"time", 4, cmdTime, ANALYSIS},
    {"level", 4, cmdLevel, ANALYSIS},      {"post", 4, cmdPost, HANDLED},
    {"nopost", 6, cmdNopost, HANDLED},     {"result", 6, cmdNothing, HANDLED},
    {"otim", 4, cmdOtim, HANDLED},         {"draw", 4, cmdNothing, HANDLED},
    {"st", 2, cmdSt, ANALYSIS},            {"bk", 2, cmdNothing, ANALYSIS},
    {".", 1, cmdStat, HANDLED},            {"hint", 4, cmdHint, HANDLED},
    {"computer", 8, cmdNothing, HANDLED},  {"protover", 8, cmdNothing, HANDLED},
    {"accepted", 8, cmdNothing, HANDLED},  {"rejected", 8, cmdNothing, HANDLED},
    {"ping", 4, cmdPing, HANDLED},         {"random", 6, cmdNothing, HANDLED},
    {"rating", 6, cmdNothing, HANDLED},    {"name", 4, cmdNothing, HANDLED},
    // Move Now when there is nothing to move now: ignored, as the protocol asks.
    {"variant", 7, cmdVariant, STOPS},
    {"?", 1, cmdNothing, MOVE_NOW},
    // Settings for the next search: they never stop a running one.
    {"option", 6, cmdOption, ANALYSIS},    {"cores", 5, cmdCores, ANALYSIS},
    {"memory", 6, cmdMemory, ANALYSIS},
    {"egtpath", 7, cmdEgtpath, STOPS},
    // The moves searched change: the search starts again on the rest.
    {"exclude", 7, cmdExclude, RESTARTS},  {"include", 7, cmdInclude, RESTARTS},
};

static const Command *findCommand(const char *line) {
    for (const Command &c : COMMANDS)
        if (strncmp(line, c.keyword, c.compared) == 0) return &c;
    return nullptr;
}

int executeCommand(char *line) {
    const Command *c = findCommand(line);
    return c ? c->run(line) : STEP_REJECTED;
}

int whileSearching(const char *line) {
    const Command *c = findCommand(line);
    return c ? c->whileSearching : WHILE_SEARCHING_STOPS;
}

int changesPosition(const char *line) {
    const Command *c = findCommand(line);
    return c && (c->run == cmdSetboard || c->run == cmdUndo || c->run == cmdNew || c->run == cmdVariant);
}
