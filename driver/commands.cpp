// The xboard command interpreter: one line in, an effect on the engine's
// settings and a step code out. Keywords match by prefix, in table order.
#include <cstdio>
#include <cstring>

#include "driver.h"

const char FEATURE_LINE[] =
    "feature setboard=1 myname=\"Quorvane 5.3.1 KX\" colors=0 analyze=1 done=1\n";

// Reads "%d"-style numbers from a fixed offset of the line. An offset past
// the end of the text reads nothing: a line cut short ("sd" with no line end)
// must not send the reader past its terminating zero.
static const char *argumentsAt(const char *line, size_t offset) {
    return strlen(line) >= offset ? line + offset : "";
}

static int cmdXboard(char *) {
    printf("%s", FEATURE_LINE);
    return STEP_OK;
}
static int cmdQuit(char *) { return STEP_QUIT; }
static int cmdNew(char *) { return STEP_NEW; }
static int cmdRemove(char *) { return STEP_REMOVE; }
static int cmdForce(char *) {
    engine.engineColour = -1;
    return STEP_OK;
}

// While a ponder search holds the expected reply on the board, the side
// really to move is the other one.
static Colour realSideToMove() { return engine.pondering ? pos.sideToMove ^ 1 : pos.sideToMove; }

static int cmdGo(char *) {
    // With a refused position the engine has nothing it could think about.
    engine.engineColour = engine.positionRefused ? -1 : realSideToMove();
    return STEP_OK;
}

static int cmdSetboard(char *line) {
    if (setGamePosition(argumentsAt(line, 9))) return STEP_OK;
    // The interface now holds a position we do not have: say so, and refuse
    // moves and thinking until it sends one we accept.
    printf("tellusererror Illegal position\n");
    engine.positionRefused = 1;
    engine.engineColour = -1;
    return STEP_OK;
}

static int cmdAnalyze(char *) {
    engine.depthLimit = 86;
    engine.engineColour = engine.positionRefused ? -1 : pos.sideToMove;
    return STEP_OK;
}
static int cmdNothing(char *) { return STEP_OK; }
static int cmdUndo(char *) {
    takeBack();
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
static int cmdTime(char *line) {
    sscanf(argumentsAt(line, 5), "%d", &engine.clockCentis);
    return STEP_OK;
}
static int cmdLevel(char *line) {
    // Stops at the first field that does not parse: "0:30" ends at the colon.
    sscanf(argumentsAt(line, 6), "%d %d %d", &engine.levelMoves, &engine.levelBase,
           &engine.levelIncrement);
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
    printf("\nstat01: ");
    return STEP_OK;
}

struct Command {
    const char *keyword;
    size_t compared; // leading characters that must match
    int (*run)(char *line);
};

// Table order decides: "sd12" is "sd", "stop" is "st", "gone" is "go".
static const Command COMMANDS[] = {
    {"xboard", 6, cmdXboard},   {"quit", 4, cmdQuit},         {"new", 3, cmdNew},
    {"remove", 6, cmdRemove},   {"force", 5, cmdForce},       {"go", 2, cmdGo},
    {"setboard", 8, cmdSetboard}, {"analyze", 7, cmdAnalyze}, {"exit", 4, cmdNothing},
    {"undo", 4, cmdUndo},       {"easy", 4, cmdEasy},         {"hard", 4, cmdHard},
    {"sd", 2, cmdSd},           {"time", 4, cmdTime},         {"level", 4, cmdLevel},
    {"post", 4, cmdPost},       {"nopost", 6, cmdNopost},     {"result", 6, cmdNothing},
    {"otim", 4, cmdNothing},    {"draw", 4, cmdNothing},      {"st", 2, cmdNothing},
    {"bk", 2, cmdNothing},      {".", 1, cmdStat},            {"hint", 4, cmdNothing},
    {"computer", 8, cmdNothing}, {"protover", 8, cmdNothing}, {"accepted", 8, cmdNothing},
    {"random", 6, cmdNothing},  {"rating", 6, cmdNothing},    {"name", 4, cmdNothing},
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

int changesPosition(const char *line) {
    const Command *c = findCommand(line);
    return c && (c->run == cmdSetboard || c->run == cmdUndo);
}
