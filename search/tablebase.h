// Endgame tables (Syzygy format, probed through the system's libfathom where
// the build has it): the verdicts of the search's leaves after a capture or
// pawn move, and the root moves that keep the tables' verdict.
#pragma once

#include <atomic>

#include "../position/position.h"

#ifndef QUORVANE_TABLES
#define QUORVANE_TABLES 0
#endif
constexpr bool TABLES_BUILT = QUORVANE_TABLES;

// A table win at ply p scores TABLE_WIN_SCORE - p: below every mate
// (32000 - p) and above every evaluation.
constexpr int TABLE_WIN_SCORE = 20000;
// Scores at least this far are table wins (or mates).
constexpr int TABLE_WIN_BOUND = TABLE_WIN_SCORE - 2 * MAX_GAME_PLY;

struct TablebaseSettings {
    int probeDepth; // the least remaining depth that probes positions of the largest tables
    bool rule50;    // a win the fifty-move rule turns into a draw counts as a draw
    int probeLimit; // most pieces probed, 0: none
};
extern TablebaseSettings tablebaseSettings;
constexpr int PROBE_DEPTH_MIN = 1, PROBE_DEPTH_MAX = 100, PROBE_LIMIT_MAX = 7;

// Most pieces the search probes: the largest tables loaded, at most
// probeLimit; 0 with no tables. The search reads it at every node.
extern int tablebasePieces;
// Probes that gave a verdict, since the start of the search.
extern std::atomic<uint64_t> tablebaseHits;

// What loading the tables has to tell: problem for a path or file that is
// not used, else a summary.
typedef void (*TablebaseReport)(bool problem, const char *text);
// Loads the tables of the folders in path, separated by ':' (';' on
// Windows); an empty path or "<empty>" means none. A folder that holds a
// damaged table is not used at all, since probing it could crash.
void setTablebasePath(const char *path, TablebaseReport report);
// After a change of probeLimit.
void refreshTablebaseLimit();

// In the search, where the fifty-move count has just been reset: true with
// the score (for side, at ply) when the tables know the position. The
// library maps each table on its first probe and, as the system builds it,
// takes no lock for that: searches on several threads must not meet a
// table's first probe together.
SEARCH_COPY_BEGIN
bool probeTablebase(Colour side, int depth, int ply, int &score);
inline bool tablebaseFits(int ply) {
    return tablebasePieces && ply > 0 && pos.plyClock < (1 << 10);
}
SEARCH_COPY_END

// At the root, before the search: when the root is in the tables, the moves
// that keep their best verdict (DTZ-ranked, so that a win is converted
// within the fifty-move rule when rule50 is on) go into moves and their
// count is returned, and in score the verdict to show for the root (a win
// TABLE_WIN_SCORE less its distance in plies, a draw 0); 0 when the root is
// not in the tables. The hits counter starts again from 0.
int tablebaseRootMoves(Colour side, Move *moves, int &score);
// tablebaseRootMoves for the present search: the moves found are the only
// ones it searches at the root (the thinking step excludes the others, see
// rootMoveExcludedByTables) until the next call.
int filterRootByTables(Colour side);
bool rootMoveExcludedByTables(Move m);
// The score to show for a root search score: the tables' verdict when the
// root is in them and the search found no mate.
int tableRootScore(int searchScore);
// Whether the present root is in the tables (after filterRootByTables).
bool rootInTables();
