// A bounded fuzz run of the input step: random and hostile lines (overlong,
// binary bytes, every keyword prefix with garbage numbers, "setboard" with
// broken positions, moves in every notation with junk after them) go
// through executeCommand and, when that is no command, enterMove, exactly
// as the main loop hands them on. Every refused line must leave the
// position, its record, the settings, the search tables and the book as
// they were; every accepted one must leave a consistent position. The
// engine stays in force mode and never thinks. Each part is handed over in
// a buffer of exactly its own size, so a read past the terminating zero is
// the sanitizer build's to catch.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "game_setup.h"

using namespace game_setup;

namespace {

struct Snapshot {
    Position position;
    EngineState settings;
    Move killerTable[128];
    int history[4096];
    int32_t lineSide[BOOK_LINES];
    int32_t lineCount[2];

    void take() {
        memcpy(&position, &pos, sizeof pos);
        memcpy(&settings, &engine, sizeof engine);
        memcpy(killerTable, killers, sizeof killerTable);
        memcpy(history, historyCounts, sizeof history);
        memcpy(lineSide, bookLineSide, sizeof lineSide);
        memcpy(lineCount, bookLineCount, sizeof lineCount);
    }
    // The first part that differs, or "" when none does.
    std::string difference() const {
        if (memcmp(&position.undoStack, &pos.undoStack, sizeof pos.undoStack)) return "undo records";
        if (memcmp(&position.keyHistory, &pos.keyHistory, sizeof pos.keyHistory)) return "key record";
        if (memcmp(&position, &pos, sizeof pos)) return "position";
        if (memcmp(&settings, &engine, sizeof engine)) return "settings";
        if (memcmp(killerTable, killers, sizeof killerTable)) return "killers";
        if (memcmp(history, historyCounts, sizeof history)) return "history counts";
        if (memcmp(lineSide, bookLineSide, sizeof lineSide) || memcmp(lineCount, bookLineCount, sizeof lineCount))
            return "book lines";
        return "";
    }
};

struct Keyword {
    const char *word;
    int compared;
};
const Keyword KEYWORDS[] = {
    {"xboard", 6}, {"quit", 4},     {"new", 3},       {"remove", 6},   {"force", 5},
    {"go", 2},     {"setboard", 8}, {"analyze", 7},   {"exit", 4},     {"undo", 4},
    {"easy", 4},   {"hard", 4},     {"sd", 2},        {"time", 4},     {"level", 4},
    {"post", 4},   {"nopost", 6},   {"result", 6},    {"otim", 4},     {"draw", 4},
    {"st", 2},     {"bk", 2},       {".", 1},         {"hint", 4},     {"computer", 8},
    {"protover", 8}, {"accepted", 8}, {"random", 6},  {"rating", 6},   {"name", 4},
    {"rejected", 8}, {"ping", 4},
};

const char *const FENS[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "r1bqkbnr/pppp1ppp/2n5/3Pp3/8/8/PPP1PPPP/RNBQKBNR w KQkq e6 0 3",
    "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1",
    "4k3/8/8/8/8/8/3r4/3BK3 w - - 0 1",
    "r3k3/8/8/8/8/8/8/R3K3 w - - 97 60",
    "7k/8/8/5N2/8/8/8/K5R1 w - - 0 512",
};

const char *const GARBAGE_NUMBERS[] = {
    "",     " ",          " -",        " 8",       " 99999999999999999999", " -2147483648",
    " 2147483647", " 1 2 3", " 0:30",  " 40 0:30 0", " x",     " 1e5",      "\t7",
    " +3",  " 0x10",      "12",        " 4 5",     " - - -",   " 00000000000000000000000001",
    " 3.5", "  -0",       " 1 2 3 4 5 6 7 8 9",
};

const char *const MOVE_JUNK[] = {"", "+", "#", "!", "?", "!!", "?!", " junk", "\t", "\r", "=", "=Z",
                                 "=q", "x", "e4", "1", "0", " 1-0", "\x01", "\xff", "%s%n",
                                 "                                                            "};

class Fuzzer {
  public:
    explicit Fuzzer(unsigned seed) : rng(seed) {}

    // Two draws never meet as operands of + or as arguments of one call,
    // whose order of evaluation each compiler chooses: the lines must be
    // the same with every compiler.
    int below(int n) { return int(rng() % unsigned(n)); }
    bool chance(int percent) { return below(100) < percent; }

    std::string randomBytes(int maxLength) {
        std::string s;
        const int n = below(maxLength + 1);
        for (int i = 0; i < n; i++) {
            switch (below(4)) {
            case 0: s += char(below(256)); break;
            case 1: s += char(32 + below(95)); break;
            case 2: s += "abcdefgh12345678xKQRBNPkqrbnp=+#-O/ "[below(36)]; break;
            default: s += char(1 + below(31)); break;
            }
        }
        return s;
    }

    std::string lineEnd() {
        switch (below(10)) {
        case 0: return "";
        case 1: return "\r\n";
        default: return "\n";
        }
    }

    std::string keywordLine() {
        const Keyword &k = KEYWORDS[below(int(sizeof KEYWORDS / sizeof KEYWORDS[0]))];
        std::string word(k.word);
        switch (below(4)) {
        case 0: word = word.substr(0, size_t(k.compared)); break;
        case 1: word = word.substr(0, size_t(below(int(word.size())) + 1)); break; // maybe too short
        case 2: word += char(32 + below(95)); break;
        default: break;
        }
        std::string s = word;
        const int fields = below(4);
        for (int i = 0; i < fields; i++)
            s += chance(80) ? GARBAGE_NUMBERS[below(int(sizeof GARBAGE_NUMBERS / sizeof GARBAGE_NUMBERS[0]))]
                            : randomBytes(12);
        return s + lineEnd();
    }

    std::string brokenFen() {
        std::string f = FENS[below(int(sizeof FENS / sizeof FENS[0]))];
        const int mutations = below(4);
        static const char alphabet[] = "KQRBNPkqrbnp12345678/ -wbx09.";
        for (int i = 0; i < mutations && !f.empty(); i++) {
            const size_t at = size_t(below(int(f.size())));
            switch (below(7)) {
            case 0: f.erase(at, 1); break;
            case 1: f.insert(at, 1, alphabet[below(int(sizeof alphabet) - 1)]); break;
            case 2: f[at] = alphabet[below(int(sizeof alphabet) - 1)]; break;
            case 3: f = f.substr(0, at); break;
            case 4: f.insert(at, f.substr(at, size_t(below(20)))); break;
            case 5: {
                const int second = below(100);
                const int first = below(1000000);
                f += " " + std::to_string(first) + " -" + std::to_string(second);
                break;
            }
            default: f.insert(at, randomBytes(6)); break;
            }
        }
        return "setboard " + f + lineEnd();
    }

    // A legal move of the side to move written in one of the notations the
    // reader takes, or a near miss of one.
    std::string moveText() {
        const Colour side = pos.sideToMove;
        listMoves(attackersOf(pos.kingSquare[side], side), side, 0);
        std::string s;
        if (moveCount[0] == 0) {
            s = "e2e4";
        } else {
            const Move m = moveList[0][below(moveCount[0])];
            const Square f = moveFrom(m), t = moveTo(m);
            const std::string from{char('a' + fileOf(f)), char('1' + rankOf(f))};
            const std::string to{char('a' + fileOf(t)), char('1' + rankOf(t))};
            const int piece = movePiece(m), promotion = movePromotion(m);
            const bool capture = moveCaptured(m) != 0;
            switch (below(6)) {
            case 0:
                s = from + to;
                if (promotion) s += char(PIECE_LETTERS[promotion] + 32);
                break;
            case 1:
                if (piece == PAWN) s = capture ? std::string(1, from[0]) + "x" + to : to;
                else s = std::string(1, PIECE_LETTERS[piece]) + (capture ? "x" : "") + to;
                if (promotion) s += std::string("=") + PIECE_LETTERS[promotion];
                break;
            case 2:
                s = std::string(piece == PAWN ? "" : std::string(1, PIECE_LETTERS[piece])) + from[below(2)] + to;
                break;
            case 3:
                s = piece == KING && (fileOf(f) - fileOf(t) == 2 || fileOf(t) - fileOf(f) == 2)
                        ? (fileOf(t) == 6 ? "O-O" : "O-O-O")
                        : "O-O";
                break;
            case 4: s = chance(50) ? "O-O-O" : "0-0"; break;
            default:
                s = from + to;
                s[size_t(below(4))] = "abcdefghi0123456789"[below(19)];
                break;
            }
        }
        s += MOVE_JUNK[below(int(sizeof MOVE_JUNK / sizeof MOVE_JUNK[0]))];
        if (chance(10)) s += randomBytes(10);
        return s + lineEnd();
    }

    std::string nextLine() {
        switch (below(12)) {
        case 0: {
            const std::string end = lineEnd();
            return randomBytes(400) + end;
        }
        case 1: {
            const std::string end = lineEnd();
            const char ch = char(32 + below(95));
            return std::string(size_t(250 + below(300)), ch) + end;
        }
        case 2:
        case 3: return keywordLine();
        case 4:
        case 5: return brokenFen();
        case 6: return std::string("setboard ") + FENS[below(int(sizeof FENS / sizeof FENS[0]))] + "\n";
        case 7: return chance(50) ? "undo\n" : "remove\n";
        default: return moveText();
        }
    }

  private:
    std::mt19937 rng;
};

// What fgets with a count of 255 hands on: at most 254 bytes, up to and
// including a line end.
std::vector<std::string> partsOf(const std::string &text) {
    std::vector<std::string> parts;
    size_t at = 0;
    while (at < text.size()) {
        size_t n = 0;
        while (at + n < text.size() && n < size_t(LINE_READ_COUNT - 1)) {
            if (text[at + n++] == '\n') break;
        }
        parts.push_back(text.substr(at, n));
        at += n;
    }
    return parts;
}

std::string visible(const std::string &s) {
    std::ostringstream o;
    for (unsigned char c : s) {
        if (c >= 32 && c < 127 && c != '\\') o << char(c);
        else {
            char buf[8];
            snprintf(buf, sizeof buf, "\\x%02x", c);
            o << buf;
        }
    }
    return o.str();
}

// The engine's messages go to /dev/null while the run lasts; the
// sanitizer's reports still reach the real standard error.
struct Silence {
    FILE *null, *savedOut, *savedErr;
    Silence() : null(fopen("/dev/null", "w")), savedOut(stdout), savedErr(stderr) {
        fflush(stdout);
        fflush(stderr);
        if (null) stdout = stderr = null;
    }
    ~Silence() {
        stdout = savedOut;
        stderr = savedErr;
        if (null) fclose(null);
    }
};

TEST(ProtocolFuzz, RefusedLinesChangeNothingAndNothingBreaks) {
    newGame();
    // A few book lines in play, so that game moves prune them.
    for (int k = 0; k < 8; k++) {
        bookLineSide[k] = k % 2;
        bookLineCount[k % 2]++;
    }
    bookMoves[0] = coord("e2e4");
    bookMoves[1] = 1;
    engine.bookActive = 1;

    Fuzzer fuzz(20261224);
    const int LINES = 4000;
    int refused = 0, played = 0, commands = 0, refusedPositions = 0;
    std::string failure;
    {
        Silence quiet;
        for (int i = 0; i < LINES && failure.empty(); i++) {
            const std::string text = fuzz.nextLine();
            for (const std::string &part : partsOf(text)) {
                std::vector<char> buffer(part.begin(), part.end());
                buffer.push_back(0);
                Snapshot before;
                before.take();
                const int ply = pos.plyClock & 0x3FF;
                const int code = executeCommand(buffer.data());
                const std::string where = "line " + std::to_string(i) + " part \"" + visible(part) + "\": ";
                if (code == STEP_REJECTED) {
                    std::string d = before.difference();
                    if (!d.empty()) {
                        failure = where + "executeCommand refused it but changed the " + d;
                        break;
                    }
                    Move parsed = 12345;
                    const int r = enterMove(buffer.data(), pos.sideToMove, &parsed);
                    if (r == STEP_REJECTED) {
                        refused++;
                        d = before.difference();
                        if (!d.empty()) failure = where + "refused as a move but changed the " + d;
                        else if (parsed != 0 && parsed != -1)
                            failure = where + "refused with the stored result " + std::to_string(parsed);
                    } else {
                        played++;
                        if (r < 0 || r > GAME_BLACK_MATED)
                            failure = where + "game move code " + std::to_string(r);
                        else if ((pos.plyClock & 0x3FF) != ((ply + 1) & 0x3FF))
                            failure = where + "a played move did not advance the ply index";
                    }
                } else {
                    commands++;
                    if (strncmp(buffer.data(), "setboard", 8) == 0 && engine.positionRefused) {
                        refusedPositions++;
                        // Only the refusal's own flags may have changed.
                        before.settings.positionRefused = 1;
                        before.settings.engineColour = -1;
                        const std::string d = before.difference();
                        if (!d.empty()) failure = where + "refused position changed the " + d;
                    }
                    if (code == STEP_NEW) {
                        // What the main loop's loadBook does, without a book file.
                        setGamePosition(START_FEN);
                        engine.depthLimit = 32;
                    } else if (code == STEP_REMOVE) {
                        takeBack();
                        takeBack();
                    }
                }
                engine.engineColour = -1; // force mode: nothing would think
                if (failure.empty() && !positionIsConsistent()) failure = where + "inconsistent position";
                if (!failure.empty()) break;
            }
            // Leave a refused position now and then so that moves are tried.
            if (engine.positionRefused && fuzz.chance(30)) setGamePosition(FENS[fuzz.below(8)]);
        }
    }
    ASSERT_EQ(failure, "");
    // The run reached every road: refusals, moves, commands, refused positions.
    EXPECT_GT(refused, 200);
    EXPECT_GT(played, 200);
    EXPECT_GT(commands, 200);
    EXPECT_GT(refusedPositions, 50);
}

} // namespace
