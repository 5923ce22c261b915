// Endgame tables through libfathom: loading a path (with the checks that
// keep a damaged file away from the library), the search's WDL probe and
// the root's DTZ ranking.
#include "tablebase.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "../movegen/movegen.h"
#include "../platform/platform.h"
#include "search.h"

#if QUORVANE_TABLES
#include <tbprobe.h>

#include <cerrno>
#include <filesystem>
#endif

#if QUORVANE_TABLES
// The turns of the search threads' probes, one lock for every copy.
extern std::mutex tablebaseProbeTurn;
#endif

#if !QUORVANE_PRIMARY
TablebaseSettings tablebaseSettings = {1, true, PROBE_LIMIT_MAX};
int tablebasePieces = 0;
std::atomic<uint64_t> tablebaseHits{0};
#if QUORVANE_TABLES
std::mutex tablebaseProbeTurn;
#endif

// The root of the present search, when it is in the tables.
static bool rootKnown = false;
static int rootScore = 0;
static Move rootAllowed[MAX_MOVES];
static int rootAllowedCount = 0;

bool rootInTables() { return rootKnown; }

bool rootMoveExcludedByTables(Move m) {
    if (!rootKnown) return false;
    for (int i = 0; i < rootAllowedCount; i++)
        if (rootAllowed[i] == m) return false;
    return true;
}

int tableRootScore(int searchScore) {
    constexpr int MATE_BOUND = 32000 - MAX_PLY;
    if (!rootKnown || searchScore >= MATE_BOUND || searchScore <= -MATE_BOUND) return searchScore;
    return rootScore;
}

int filterRootByTables(Colour side) {
    rootAllowedCount = tablebaseRootMoves(side, rootAllowed, rootScore);
    rootKnown = rootAllowedCount > 0;
    return rootAllowedCount;
}

#endif

#if !QUORVANE_TABLES

#if !QUORVANE_PRIMARY
void setTablebasePath(const char *path, TablebaseReport report) {
    if (!*path || strcmp(path, "<empty>") == 0) return;
    report(true, "endgame tables: this build has none (it was made without libfathom); path not used");
}
void refreshTablebaseLimit() {}
int tablebaseRootMoves(Colour, Move *, int &) {
    tablebaseHits = 0;
    return 0;
}
#endif

SEARCH_COPY_BEGIN
bool probeTablebase(Colour, int, int, int &) { return false; }
SEARCH_COPY_END

#else

#if !QUORVANE_PRIMARY

#ifdef _WIN32
static constexpr char PATH_SEPARATOR = ';';
#else
static constexpr char PATH_SEPARATOR = ':';
#endif

// Pieces in table names, strongest first.
static const char NAME_PIECES[] = "QRBNP";

static int nameRank(char c) {
    const char *at = strchr(NAME_PIECES, c);
    return at && c ? int(at - NAME_PIECES) : -1;
}

// Pieces of a table name as "KQvKR" (kings included); 0 when it is none.
static int piecesOfName(const std::string &name) {
    const size_t v = name.find('v');
    if (v == std::string::npos || name[0] != 'K' || v + 1 >= name.size() || name[v + 1] != 'K') return 0;
    for (size_t i = 1; i < name.size(); i++)
        if (i != v && i != v + 1 && nameRank(name[i]) < 0) return 0;
    return int(name.size()) - 1;
}

// Every table name of this many pieces: the side with more pieces first,
// with as many the one whose strongest differing piece is stronger.
static void addSides(std::vector<std::string> &out, std::string prefix, int count, int from) {
    if (count == 0) {
        out.push_back(prefix);
        return;
    }
    for (int r = from; r < 5; r++) addSides(out, prefix + NAME_PIECES[r], count - 1, r);
}

static bool strongerOrEqual(const std::string &a, const std::string &b) {
    for (size_t i = 0; i < a.size() && i < b.size(); i++)
        if (a[i] != b[i]) return nameRank(a[i]) < nameRank(b[i]);
    return true;
}

static std::vector<std::string> tableNames(int pieces) {
    std::vector<std::string> names;
    for (int strong = pieces - 2; strong >= 1; strong--) {
        const int weak = pieces - 2 - strong;
        if (weak > strong) break;
        std::vector<std::string> strongSides, weakSides;
        addSides(strongSides, "", strong, 0);
        addSides(weakSides, "", weak, 0);
        for (const std::string &s : strongSides)
            for (const std::string &w : weakSides)
                if (strong > weak || strongerOrEqual(s, w)) names.push_back("K" + s + "vK" + w);
    }
    return names;
}

static constexpr unsigned char WDL_MAGIC[4] = {0x71, 0xE8, 0x23, 0x5D};
static constexpr unsigned char DTZ_MAGIC[4] = {0xD7, 0x66, 0x0C, 0xA5};

struct FolderScan {
    std::vector<std::string> wdl, dtz; // table names found usable
    std::string damaged;               // the first damaged file, empty when none
    bool unreadable = false;           // no folder that could be listed
    int largest = 0;                   // pieces of the largest WDL table
};

// The tables of one folder. A file is damaged unless it begins with the
// magic of its kind and has the size every table has (64-byte blocks and a
// 16-byte checksum): the library would read past the end of a cut one.
static FolderScan scanFolder(const std::string &dir, TablebaseReport report) {
    namespace fs = std::filesystem;
    FolderScan scan;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path file = it->path();
        const std::string ext = file.extension().string(), name = file.stem().string();
        const bool isWdl = ext == ".rtbw", isDtz = ext == ".rtbz";
        if ((!isWdl && !isDtz) || !piecesOfName(name)) continue;
        const std::string shown = file.string();
        FILE *f = fopen(shown.c_str(), "rb");
        if (!f) {
            // The library cannot open it either: to it the table is missing.
            char text[600];
            snprintf(text, sizeof text, "endgame tables: cannot read %s; its positions are not probed",
                     shown.c_str());
            report(true, text);
            continue;
        }
        unsigned char magic[4] = {0, 0, 0, 0};
        const bool readable = fread(magic, 1, 4, f) == 4;
        fclose(f);
        std::error_code sizeError;
        const uintmax_t size = fs::file_size(file, sizeError);
        const bool whole = !sizeError && size >= 80 && size % 64 == 16;
        if (!readable || !whole || memcmp(magic, isWdl ? WDL_MAGIC : DTZ_MAGIC, 4) != 0) {
            if (scan.damaged.empty()) scan.damaged = shown;
            continue;
        }
        (isWdl ? scan.wdl : scan.dtz).push_back(name);
        if (isWdl && piecesOfName(name) > scan.largest) scan.largest = piecesOfName(name);
    }
    if (ec) {
        char text[600];
        // Not the system's words for it: an interface takes a line with "No
        // such file or directory" for the sign that the engine itself
        // could not be started, and stops listening to it.
        snprintf(text, sizeof text, "endgame tables: no folder %s (it cannot be opened)", dir.c_str());
        report(true, text);
        scan.unreadable = true;
    }
    return scan;
}

// Largest tables the library holds; 0 before the first load.
static int loadedLargest = 0;

void refreshTablebaseLimit() {
    const int limit = tablebaseSettings.probeLimit;
    tablebasePieces = loadedLargest < limit ? loadedLargest : limit;
}

static void reportMissing(const std::vector<std::string> &found, const char *suffix, int largest,
                          TablebaseReport report) {
    std::vector<std::string> missing;
    size_t expected = 0;
    for (int n = 3; n <= largest; n++)
        for (const std::string &name : tableNames(n)) {
            expected++;
            bool have = false;
            for (const std::string &f : found) have = have || f == name;
            if (!have) missing.push_back(name);
        }
    if (missing.empty()) return;
    std::string list;
    for (size_t i = 0; i < missing.size() && i < 8; i++) list += (i ? " " : "") + missing[i] + ".rtb" + suffix;
    if (missing.size() > 8) list += " and " + std::to_string(missing.size() - 8) + " more";
    char text[400];
    snprintf(text, sizeof text,
             "endgame tables: %zu of the %zu %s tables up to %d pieces missing (%s); %s", missing.size(), expected,
             *suffix == 'z' ? "distance" : "verdict", largest, list.c_str(),
             *suffix == 'z' ? "where one is wanted, the root ranks its moves by verdict alone"
                            : "positions that lead into them are not probed");
    report(true, text);
}

void setTablebasePath(const char *path, TablebaseReport report) {
    // The library's own release of its tables crashes a later load, so it
    // is never called: tables no longer wanted stay mapped but unprobed.
    tablebasePieces = 0;
    loadedLargest = 0;
    if (!*path || strcmp(path, "<empty>") == 0) return;

    std::string folders;
    std::vector<std::string> wdl, dtz;
    int largest = 0;
    const char *p = path;
    for (;;) {
        const char *end = strchr(p, PATH_SEPARATOR);
        const std::string dir = end ? std::string(p, end) : std::string(p);
        if (!dir.empty()) {
            FolderScan scan = scanFolder(dir, report);
            if (!scan.damaged.empty()) {
                char text[700];
                snprintf(text, sizeof text, "endgame tables: %s is damaged; the folder %s is not used",
                         scan.damaged.c_str(), dir.c_str());
                report(true, text);
            } else if (!scan.wdl.empty()) {
                if (!folders.empty()) folders += PATH_SEPARATOR;
                folders += dir;
                wdl.insert(wdl.end(), scan.wdl.begin(), scan.wdl.end());
                dtz.insert(dtz.end(), scan.dtz.begin(), scan.dtz.end());
                if (scan.largest > largest) largest = scan.largest;
            } else if (scan.unreadable) {
                // said already
            } else if (scan.dtz.empty()) {
                char text[600];
                snprintf(text, sizeof text, "endgame tables: no tables in %s", dir.c_str());
                report(true, text);
            } else {
                char text[600];
                snprintf(text, sizeof text, "endgame tables: only distance tables (rtbz) in %s, not used",
                         dir.c_str());
                report(true, text);
            }
        }
        if (!end) break;
        p = end + 1;
    }
    if (folders.empty()) {
        report(true, "endgame tables: none found; the engine plays without them");
        return;
    }
    // The library writes a line to standard error for each table it lets go
    // of on a second load, though nothing went wrong.
    const int held = holdErrorStream();
    const bool loaded = tb_init(folders.c_str());
    releaseErrorStream(held);
    if (!loaded || TB_LARGEST == 0) {
        report(true, "endgame tables: the library could not load them; the engine plays without them");
        return;
    }
    loadedLargest = int(TB_LARGEST) < PROBE_LIMIT_MAX ? int(TB_LARGEST) : PROBE_LIMIT_MAX;
    refreshTablebaseLimit();
    reportMissing(wdl, "w", largest, report);
    reportMissing(dtz, "z", largest, report);
    char text[700];
    snprintf(text, sizeof text, "endgame tables: %zu verdict and %zu distance tables, up to %d pieces, in %s",
             wdl.size(), dtz.size(), loadedLargest, folders.c_str());
    report(false, text);
}

#endif

SEARCH_COPY_BEGIN
// The position as the library takes it.
struct TablePosition {
    uint64_t white, black, kings, queens, rooks, bishops, knights, pawns;
    unsigned ep;
    bool whiteToMove;
};

static TablePosition tablePosition(Colour side) {
    const Bitboard *k = pos.kindSets;
    return {pos.colourSets[WHITE], pos.colourSets[BLACK], k[KING], k[QUEEN], k[ROOK], k[BISHOP], k[KNIGHT],
            k[PAWN], unsigned(pos.stateFlags & EP_MASK), side == WHITE};
}

// The score of a WDL verdict (TB_LOSS ... TB_WIN) for the side to move at ply.
static int verdictScore(unsigned wdl, int ply) {
    const bool rule50 = tablebaseSettings.rule50;
    switch (wdl) {
    case TB_WIN: return TABLE_WIN_SCORE - ply;
    case TB_CURSED_WIN: return rule50 ? 1 : TABLE_WIN_SCORE - ply;
    case TB_BLESSED_LOSS: return rule50 ? -1 : ply - TABLE_WIN_SCORE;
    case TB_LOSS: return ply - TABLE_WIN_SCORE;
    default: return 0;
    }
}

bool probeTablebase(Colour side, int depth, int ply, int &score) {
    const int pieces = bitCount(occupancy());
    if (pieces > tablebasePieces || (pieces == tablebasePieces && depth < tablebaseSettings.probeDepth)) return false;
    if (pos.stateFlags & CASTLE_ALL) return false;
    const TablePosition t = tablePosition(side);
    // The library maps a table at its first probe without a lock of its own:
    // with several search threads the probes take turns.
    std::unique_lock<std::mutex> turn(tablebaseProbeTurn, std::defer_lock);
    if (searchThreads() > 1) turn.lock();
    const unsigned wdl = tb_probe_wdl(t.white, t.black, t.kings, t.queens, t.rooks, t.bishops, t.knights, t.pawns,
                                      0, 0, t.ep, t.whiteToMove);
    if (turn.owns_lock()) turn.unlock();
    if (wdl == TB_RESULT_FAILED) return false;
    tablebaseHits.fetch_add(1, std::memory_order_relaxed);
    score = verdictScore(wdl, ply);
    return true;
}

SEARCH_COPY_END

#if !QUORVANE_PRIMARY
// Whether a position since the last capture or pawn move has occurred twice
// in the game: then the ranking wants the shortest win, not any win.
static bool repeatedSinceReset(Colour side) {
    const int clock = pos.plyClock, ply = clock & (MAX_GAME_PLY - 1), count = clock >> 10;
    HashKey keys[128];
    int n = 0;
    keys[n++] = positionKey(side);
    for (int back = 1; back <= count && back < 127; back++)
        keys[n++] = pos.keyHistory[(ply - back) & (MAX_GAME_PLY - 1)];
    for (int i = 0; i < n; i++)
        for (int j = i + 2; j < n; j += 2)
            if (keys[i] && keys[i] == keys[j]) return true;
    return false;
}

// The library's promotion codes by piece kind.
static unsigned tablePromotion(int kind) {
    switch (kind) {
    case QUEEN: return TB_PROMOTES_QUEEN;
    case ROOK: return TB_PROMOTES_ROOK;
    case BISHOP: return TB_PROMOTES_BISHOP;
    case KNIGHT: return TB_PROMOTES_KNIGHT;
    default: return TB_PROMOTES_NONE;
    }
}

int tablebaseRootMoves(Colour side, Move *moves, int &score) {
    tablebaseHits = 0;
    if (!tablebasePieces || bitCount(occupancy()) > tablebasePieces || (pos.stateFlags & CASTLE_ALL)) return 0;
    const TablePosition t = tablePosition(side);
    const unsigned rule50 = unsigned(pos.plyClock >> 10);
    static TbRootMoves ranked; // large; the root is probed by one thread at a time
    bool ranking = tb_probe_root_dtz(t.white, t.black, t.kings, t.queens, t.rooks, t.bishops, t.knights, t.pawns,
                                     rule50, 0, t.ep, t.whiteToMove, repeatedSinceReset(side),
                                     tablebaseSettings.rule50, &ranked) != 0;
    // Without the distance tables the verdicts alone rank the moves.
    if (!ranking)
        ranking = tb_probe_root_wdl(t.white, t.black, t.kings, t.queens, t.rooks, t.bishops, t.knights, t.pawns,
                                    rule50, 0, t.ep, t.whiteToMove, tablebaseSettings.rule50, &ranked) != 0;
    if (!ranking || ranked.size == 0) return 0;
    tablebaseHits += ranked.size;

    int best = ranked.moves[0].tbRank;
    for (unsigned i = 1; i < ranked.size; i++)
        if (ranked.moves[i].tbRank > best) best = ranked.moves[i].tbRank;

    listMoves(attackersOf(pos.kingSquare[side], side), side, 0);
    int count = 0;
    for (unsigned i = 0; i < ranked.size; i++) {
        const TbRootMove &r = ranked.moves[i];
        if (r.tbRank != best) continue;
        const Square from = TB_MOVE_FROM(r.move), to = TB_MOVE_TO(r.move);
        const unsigned promotes = TB_MOVE_PROMOTES(r.move);
        for (int j = 0; j < moveCount[0]; j++) {
            const Move m = moveList[0][j];
            if (moveFrom(m) == from && moveTo(m) == to && tablePromotion(movePromotion(m)) == promotes) {
                moves[count++] = m;
                break;
            }
        }
    }
    if (count == 0) return 0;

    // The score shown: the verdict, and for a win or loss the distance to
    // its conversion, from the root's own distance where that table is there.
    const unsigned root = tb_probe_root(t.white, t.black, t.kings, t.queens, t.rooks, t.bishops, t.knights,
                                        t.pawns, rule50, 0, t.ep, t.whiteToMove, nullptr);
    if (root != TB_RESULT_FAILED) {
        const int dtz = int(TB_GET_DTZ(root));
        // A win or loss the fifty-move rule spoils shows as the draw it is;
        // inside the search it still ranks just above or below one.
        score = verdictScore(TB_GET_WDL(root), dtz);
        if (score == 1 || score == -1) score = 0;
    } else {
        // No distance to the root's conversion: the rank tells the verdict.
        // The library ranks a sure win 1000, one the rule may spoil less.
        const int bound = tablebaseSettings.rule50 ? 900 : 1;
        score = best >= bound    ? TABLE_WIN_SCORE - MAX_PLY
                : best <= -bound ? MAX_PLY - TABLE_WIN_SCORE
                                 : 0;
    }
    return count;
}

#endif
#endif
