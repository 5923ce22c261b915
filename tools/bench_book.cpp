// Book loading speed. "quorvane-bench-book write oneline|pgn FILE [GAMES]"
// writes a book of GAMES (default 1024) random games of 32 plies from a fixed
// seed, the engine playing White and Black in turn: in the book's one-line
// form, or as the PGN an interface saves (tags, move numbers, short algebraic
// with checks, a comment after every move, lines wrapped at 79 characters).
// "quorvane-bench-book [ROUNDS]" loads the book file of the working
// directory ROUNDS times (default 20) and prints the lines read and the
// median time of one load.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "driver/driver.h"

namespace {

uint64_t seed = 0x9E3779B97F4A7C15ull;
uint32_t nextRandom() {
    seed ^= seed << 13;
    seed ^= seed >> 7;
    seed ^= seed << 17;
    return uint32_t(seed >> 16);
}

std::string squareName(Square s) { return {char('a' + fileOf(s)), char('1' + rankOf(s))}; }

// Short algebraic of m among the legal moves of the side that plays it, with
// "+" or "#" when it gives check; the position is that before m.
std::string algebraic(Move m, const std::vector<Move> &legal) {
    const Square from = moveFrom(m), to = moveTo(m);
    const int piece = movePiece(m);
    const Colour side = moveColour(m);
    std::string text;
    if (piece == KING && (to == from + 2 || to == from - 2)) {
        text = to > from ? "O-O" : "O-O-O";
    } else if (piece == PAWN) {
        if (moveCaptured(m)) text = std::string(1, char('a' + fileOf(from))) + "x";
        text += squareName(to);
        if (movePromotion(m)) text += std::string("=") + PIECE_LETTERS[movePromotion(m)];
    } else {
        bool rival = false, sameFile = false, sameRank = false;
        for (Move o : legal) {
            if (o == m || movePiece(o) != piece || moveTo(o) != to) continue;
            rival = true;
            sameFile = sameFile || fileOf(moveFrom(o)) == fileOf(from);
            sameRank = sameRank || rankOf(moveFrom(o)) == rankOf(from);
        }
        text = PIECE_LETTERS[piece];
        if (rival && !sameFile) text += char('a' + fileOf(from));
        else if (rival && !sameRank) text += char('1' + rankOf(from));
        else if (rival) text += squareName(from);
        if (moveCaptured(m)) text += "x";
        text += squareName(to);
    }
    makeMove(side, m);
    const Colour other = side ^ 1;
    const Bitboard checkers = attackersOf(pos.kingSquare[other], other);
    if (checkers) {
        listMoves(checkers, other, 1);
        text += moveCount[1] ? "+" : "#";
    }
    unmakeMove(side, m);
    return text;
}

// One random game of 32 plies in short algebraic; empty when it ended early
// or repeated a position, which the replay would treat as a game's end.
std::vector<std::string> randomGame() {
    setPosition(START_FEN);
    std::vector<std::string> moves;
    std::vector<HashKey> seen;
    Colour side = WHITE;
    for (int ply = 0; ply < BOOK_LINE_MOVES; ply++) {
        listMoves(attackersOf(pos.kingSquare[side], side), side, 0);
        if (moveCount[0] == 0) return {};
        std::vector<Move> legal(moveList[0], moveList[0] + moveCount[0]);
        const Move m = legal[nextRandom() % legal.size()];
        moves.push_back(algebraic(m, legal));
        makeMove(side, m);
        side ^= 1;
        const HashKey key = positionKey(side);
        if (std::find(seen.begin(), seen.end(), key) != seen.end()) return {};
        seen.push_back(key);
    }
    return moves;
}

void writeBook(FILE *out, bool saved, int games) {
    for (int g = 0; g < games;) {
        std::vector<std::string> moves = randomGame();
        if (moves.empty()) continue;
        const bool engineWhite = g % 2 == 0;
        fprintf(out, "[Event \"Computer Chess Game\"]\n");
        if (saved) fprintf(out, "[Site \"local\"]\n[Date \"2026.12.24\"]\n[Round \"%d\"]\n", g + 1);
        fprintf(out, "[White \"%s\"]\n", engineWhite ? "Quorvane 5.3.1 KX" : "Opponent");
        fprintf(out, "[Black \"%s\"]\n", engineWhite ? "Opponent" : "Quorvane 5.3.1 KX");
        fprintf(out, "[Result \"*\"]\n");
        if (saved) fprintf(out, "[TimeControl \"40/300\"]\n");
        fprintf(out, "\n");
        std::string line;
        auto put = [&](const std::string &token) {
            if (saved && !line.empty() && line.size() + 1 + token.size() > 79) {
                fprintf(out, "%s\n", line.c_str());
                line.clear();
            }
            if (!line.empty()) line += ' ';
            line += token;
        };
        for (size_t i = 0; i < moves.size(); i++) {
            std::string number = std::to_string(i / 2 + 1) + ".";
            if (!saved) {
                put(i % 2 ? moves[i] : number + moves[i]);
                continue;
            }
            if (i % 2 == 0) put(number);
            put(moves[i]);
            char comment[32];
            snprintf(comment, sizeof comment, "{%+.2f/%d %d.%d}", int(nextRandom() % 200 - 100) / 100.0,
                     int(nextRandom() % 12 + 1), int(nextRandom() % 3), int(nextRandom() % 10));
            put(comment);
        }
        put("*");
        fprintf(out, "%s\n\n", line.c_str());
        g++;
    }
}

} // namespace

int main(int argc, char **argv) {
    initTables();
    if (argc > 1 && strcmp(argv[1], "write") == 0) {
        if (argc < 4 || (strcmp(argv[2], "oneline") != 0 && strcmp(argv[2], "pgn") != 0)) {
            fprintf(stderr, "usage: quorvane-bench-book write oneline|pgn FILE [GAMES]\n");
            return 2;
        }
        FILE *out = fopen(argv[3], "w");
        if (!out) {
            perror(argv[3]);
            return 1;
        }
        writeBook(out, strcmp(argv[2], "pgn") == 0, argc > 4 ? atoi(argv[4]) : BOOK_LINES);
        return fclose(out) == 0 ? 0 : 1;
    }
    const int rounds = std::max(1, argc > 1 ? atoi(argv[1]) : 20);
    // The replay prints what a game move prints; only the figures matter here.
    if (!freopen("/dev/null", "w", stdout)) return 1;
    std::vector<double> times;
    for (int r = 0; r < rounds; r++) {
        auto start = std::chrono::steady_clock::now();
        loadBook();
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    int lines = 0, moves = 0;
    for (int k = 0; k < BOOK_LINES; k++) {
        if (bookLineSide[k] != WHITE && bookLineSide[k] != BLACK) continue;
        lines++;
        for (int i = 0; i < BOOK_LINE_MOVES && bookMoves[BOOK_LINE_MOVES * k + i]; i++) moves++;
    }
    fprintf(stderr, "book: %d lines, %d moves, load %.2f ms (median of %d; fastest %.2f ms)\n", lines, moves,
            times[times.size() / 2], rounds, times[0]);
    return 0;
}
