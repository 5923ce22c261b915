// The engine's options, declared once: UCI's "option" lines and
// "setoption", xboard's "feature option=" lines and "option NAME=VALUE"
// are all made from this table. A value of the wrong type or out of range
// is refused with one line saying why, and nothing changes.
#include <cctype>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "../search/skill.h"
#include "../search/tablebase.h"
#include "driver.h"

namespace {

bool sameIgnoringCase(const char *a, const char *b) {
    for (; *a && *b; a++, b++)
        if (tolower((unsigned char)*a) != tolower((unsigned char)*b)) return false;
    return *a == *b;
}

// The settings that belong to the options themselves, outside the engine's state.
bool ownBook = true;
bool ponderOption = false;

bool applyThreads(const EngineOption &o) {
    setSearchThreads(int(o.value));
    return true;
}
bool applyOwnBook(const EngineOption &o) {
    ownBook = o.value != 0;
    // Without its own book the engine leaves the opening to the interface.
    if (!ownBook) engine.bookActive = 0;
    return true;
}
bool applyPonder(const EngineOption &o) {
    ponderOption = o.value != 0;
    return true;
}
bool applyChess960(const EngineOption &o) {
    // Chess960 reads KQkq as the outermost rooks, and castling is the king
    // taking its rook, both ways; the position already set stays as read.
    chess960 = o.value != 0;
    setCastlingNotation(chess960 ? CASTLING_KING_TAKES_ROOK : CASTLING_KING_MOVE);
    refreshTableMoveChecks();
    return true;
}
bool applyClearHash(const EngineOption &) {
    clearSearchState();
    return true;
}
// The protocol of the line being run, for the messages of apply functions.
int protocolNow = PROTOCOL_UCI;

bool applyHash(const EngineOption &o) {
    if (resizeTables(uint64_t(o.value))) return true;
    if (protocolNow == PROTOCOL_UCI)
        printf("info string Hash: %" PRId64 " MB could not be had; the table keeps its size\n", o.value);
    else
        printf("Error (%" PRId64 " MB could not be had; the table keeps its size): option Hash=%" PRId64 "\n",
               o.value, o.value);
    return false;
}

bool applyMoveOverhead(const EngineOption &o) {
    engine.moveOverheadMs = o.value;
    return true;
}

// Endgame tables: what loading them has to say, in the protocol's words.
void reportTables(bool problem, const char *text) {
    (void)problem;
    // xboard: comment lines, as for egtpath, which interfaces send at every start.
    printf(protocolNow == PROTOCOL_UCI ? "info string %s\n" : "# %s\n", text);
}
bool applySyzygyPath(const EngineOption &o) {
    setTablebasePath(o.text, reportTables);
    return true;
}
bool applyProbeDepth(const EngineOption &o) {
    tablebaseSettings.probeDepth = int(o.value);
    return true;
}
bool applyRule50(const EngineOption &o) {
    tablebaseSettings.rule50 = o.value != 0;
    return true;
}
bool applyProbeLimit(const EngineOption &o) {
    tablebaseSettings.probeLimit = int(o.value);
    refreshTablebaseLimit();
    return true;
}
// Offered only by builds that can read the tables.
constexpr int TABLE_PROTOCOLS = TABLES_BUILT ? PROTOCOL_BOTH : 0;
bool applyMultiPv(const EngineOption &o) {
    multiPvLines = int(o.value);
    return true;
}

// Levels of play: read when a search starts.
bool applySkillLevel(const EngineOption &o) {
    skillSettings.level = int(o.value);
    return true;
}
bool applyLimitStrength(const EngineOption &o) {
    skillSettings.limitStrength = o.value != 0;
    return true;
}
bool applyElo(const EngineOption &o) {
    skillSettings.elo = int(o.value);
    return true;
}
bool applyRandomSeed(const EngineOption &o) {
    seedSkillRandom(uint64_t(o.value));
    return true;
}
constexpr int64_t RANDOM_SEED_MAX = 2147483647;

EngineOption OPTIONS[] = {
    // UCI's own two first, in the order interfaces have always seen them.
    {"Ponder", OPTION_CHECK, 0, 1, 0, "", PROTOCOL_UCI, applyPonder, false, 0, "", false, 0},
    {"OwnBook", OPTION_CHECK, 0, 1, 1, "", PROTOCOL_BOTH, applyOwnBook, false, 1, "", false, 0},
    {"UCI_Chess960", OPTION_CHECK, 0, 1, 0, "", PROTOCOL_UCI, applyChess960, false, 0, "", false, 0},
    {"Threads", OPTION_SPIN, 1, MAX_SEARCH_THREADS, 1, "", PROTOCOL_BOTH, applyThreads, true, 1, "", false, 0},
    {"Hash", OPTION_SPIN, MIN_HASH_MB, MAX_HASH_MB, DEFAULT_HASH_MB, "", PROTOCOL_BOTH, applyHash, true,
     DEFAULT_HASH_MB, "", false, 0},
    {"Clear Hash", OPTION_BUTTON, 0, 0, 0, "", PROTOCOL_BOTH, applyClearHash, true, 0, "", false, 0},
    {"Move Overhead", OPTION_SPIN, 0, MOVE_OVERHEAD_MAX_MS, MOVE_OVERHEAD_DEFAULT_MS, "", PROTOCOL_BOTH, applyMoveOverhead,
     false, MOVE_OVERHEAD_DEFAULT_MS, "", false, 0},
    {"MultiPV", OPTION_SPIN, 1, MAX_ROOT_LINES, 1, "", PROTOCOL_BOTH, applyMultiPv, true, 1, "", false, 0},
    {"SyzygyPath", OPTION_STRING, 0, 0, 0, "", TABLE_PROTOCOLS, applySyzygyPath, true, 0, "", false, 0},
    {"SyzygyProbeDepth", OPTION_SPIN, PROBE_DEPTH_MIN, PROBE_DEPTH_MAX, 1, "", TABLE_PROTOCOLS, applyProbeDepth,
     true, 1, "", false, 0},
    {"Syzygy50MoveRule", OPTION_CHECK, 0, 1, 1, "", TABLE_PROTOCOLS, applyRule50, true, 1, "", false, 0},
    {"SyzygyProbeLimit", OPTION_SPIN, 0, PROBE_LIMIT_MAX, PROBE_LIMIT_MAX, "", TABLE_PROTOCOLS, applyProbeLimit, true,
     PROBE_LIMIT_MAX, "", false, 0},
    {"Skill Level", OPTION_SPIN, SKILL_LEVEL_MIN, SKILL_LEVEL_MAX, SKILL_LEVEL_MAX, "", PROTOCOL_BOTH, applySkillLevel,
     true, SKILL_LEVEL_MAX, "", false, 0},
    {"UCI_LimitStrength", OPTION_CHECK, 0, 1, 0, "", PROTOCOL_BOTH, applyLimitStrength, true, 0, "", false, 0},
    {"UCI_Elo", OPTION_SPIN, SKILL_ELO_MIN, SKILL_ELO_MAX, SKILL_ELO_MAX, "", PROTOCOL_BOTH, applyElo, true,
     SKILL_ELO_MAX, "", false, 0},
    // 0: a seed from the clock, other mistakes in every game.
    {"Random Seed", OPTION_SPIN, 0, RANDOM_SEED_MAX, 0, "", PROTOCOL_BOTH, applyRandomSeed, true, 0, "", false, 0},
};

const char *kindWord(OptionKind k, int protocol) {
    switch (k) {
    case OPTION_CHECK: return protocol == PROTOCOL_UCI ? "check" : "-check";
    case OPTION_SPIN: return protocol == PROTOCOL_UCI ? "spin" : "-spin";
    case OPTION_BUTTON: return protocol == PROTOCOL_UCI ? "button" : "-button";
    default: return protocol == PROTOCOL_UCI ? "string" : "-string";
    }
}

// A whole decimal number, no more than 18 digits.
bool readWhole(const char *text, int64_t &value) {
    while (*text == ' ') text++;
    char *end;
    errno = 0;
    const long long v = strtoll(text, &end, 10);
    if (end == text || errno) return false;
    while (*end == ' ' || *end == '\r' || *end == '\n') end++;
    if (*end) return false;
    value = v;
    return true;
}

// The reason a value is refused, or nullptr.
const char *readValue(const EngineOption &o, const char *text, int64_t &value) {
    switch (o.kind) {
    case OPTION_CHECK:
        // UCI says true and false; xboard, and polyglot for UCI engines, 1 and 0.
        if (sameIgnoringCase(text, "true") || strcmp(text, "1") == 0) value = 1;
        else if (sameIgnoringCase(text, "false") || strcmp(text, "0") == 0) value = 0;
        else return "takes true or false";
        return nullptr;
    case OPTION_SPIN:
        if (!readWhole(text, value) || value < o.min || value > o.max) return "takes a whole number";
        return nullptr;
    default: return nullptr;
    }
}

void refuse(const EngineOption &o, const char *value, const char *why, int protocol) {
    char range[64] = "";
    if (o.kind == OPTION_SPIN) snprintf(range, sizeof range, " from %" PRId64 " to %" PRId64, o.min, o.max);
    if (protocol == PROTOCOL_UCI)
        printf("info string %s %s%s\n", o.name, why, range);
    else
        printf("Error (%s %s%s): option %s=%s\n", o.name, why, range, o.name, value);
}

} // namespace

bool ownBookOption() { return ownBook; }
bool ponderOptionSet() { return ponderOption; }

EngineOption *findOption(const char *name) {
    for (EngineOption &o : OPTIONS)
        if (sameIgnoringCase(o.name, name)) return &o;
    return nullptr;
}

void writeUciOptions() {
    for (const EngineOption &o : OPTIONS) {
        if (!(o.protocols & PROTOCOL_UCI)) continue;
        printf("option name %s type %s", o.name, kindWord(o.kind, PROTOCOL_UCI));
        if (o.kind == OPTION_CHECK) printf(" default %s", o.defaultValue ? "true" : "false");
        if (o.kind == OPTION_SPIN)
            printf(" default %" PRId64 " min %" PRId64 " max %" PRId64, o.defaultValue, o.min, o.max);
        if (o.kind == OPTION_STRING) printf(" default %s", o.defaultText[0] ? o.defaultText : "<empty>");
        printf("\n");
    }
}

void writeXboardOptions() {
    for (const EngineOption &o : OPTIONS) {
        if (!(o.protocols & PROTOCOL_XBOARD)) continue;
        printf("feature option=\"%s %s", o.name, kindWord(o.kind, PROTOCOL_XBOARD));
        if (o.kind == OPTION_CHECK) printf(" %d", o.defaultValue ? 1 : 0);
        if (o.kind == OPTION_SPIN) printf(" %" PRId64 " %" PRId64 " %" PRId64, o.defaultValue, o.min, o.max);
        if (o.kind == OPTION_STRING) printf(" %s", o.defaultText);
        printf("\"\n");
    }
}

int setOption(const char *name, const char *value, int protocol) {
    EngineOption *o = findOption(name);
    if (!o || !(o->protocols & protocol)) return OPTION_UNKNOWN;
    int64_t v = 0;
    if (const char *why = readValue(*o, value, v)) {
        refuse(*o, value, why, protocol);
        return OPTION_REFUSED;
    }
    const int64_t oldValue = o->value;
    char oldText[sizeof o->text];
    memcpy(oldText, o->text, sizeof oldText);
    o->value = v;
    if (o->kind == OPTION_STRING) snprintf(o->text, sizeof o->text, "%s", value);
    if (o->betweenSearches && searchInProgress()) {
        if (!o->pending) o->inEffect = oldValue;
        o->pending = true;
        return OPTION_SET;
    }
    protocolNow = protocol;
    if (!o->apply(*o)) {
        o->value = oldValue;
        memcpy(o->text, oldText, sizeof oldText);
        return OPTION_REFUSED;
    }
    return OPTION_SET;
}

void applyPendingOptions() {
    for (EngineOption &o : OPTIONS)
        if (o.pending) {
            o.pending = false;
            if (!o.apply(o)) o.value = o.inEffect;
        }
}
