// Fuzz target: UCI lines as an interface sends them between searches:
// "position" with any FEN and move list, "setoption", "ucinewgame",
// "isready", "uci", unknown words, and "go" (run as a search of depth 2,
// whatever its fields, since no line can arrive to stop it). After every
// line the position is consistent and its side not to move is not in
// check; a refused "position" leaves exactly the board of the last one
// accepted; a search leaves the board as it found it.
#include <string>
#include <vector>

#include "fuzz_support.h"

namespace {

Position lastAccepted;

// The command a line runs: its first word that is one (the engine passes
// over unknown words before it), or an empty string.
std::string commandOf(const char *line) {
    static const char *const WORDS[] = {"uci",      "debug",      "isready",  "setoption",
                                        "register", "ucinewgame", "position", "go",
                                        "stop",     "ponderhit",  "quit"};
    std::string text(line), word;
    for (size_t i = 0; i <= text.size(); i++) {
        const char ch = i < text.size() ? text[i] : ' ';
        if (ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n' || ch == '\v' || ch == '\f') {
            for (const char *w : WORDS)
                if (word == w) return word;
            word.clear();
        } else {
            word += ch;
        }
    }
    return "";
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    startFuzzEngine();
    startUci();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FUZZ_CHECK(runUciLine("setoption name OwnBook value true") == 1, "setoption");
    FUZZ_CHECK(runUciLine("position startpos") == 1, "the start position");
    memcpy(&lastAccepted, &pos, sizeof pos);
    std::vector<char> line;
    size_t at = 0;
    while (at < size) {
        line.clear();
        while (at < size && data[at] != '\n') line.push_back(char(data[at++]));
        at++;
        line.push_back(0);
        const char *text = line.data();
        const std::string command = commandOf(text);
        if (command == "quit") continue;
        if (command == "go") text = "go depth 2";
        Position before;
        memcpy(&before, &pos, sizeof pos);
        const int code = runUciLine(text);
        FUZZ_CHECK(code == 1 || code == 2, "line code %d", code);
        FUZZ_CHECK(positionIsConsistent(), "after a line");
        const Colour side = pos.sideToMove;
        FUZZ_CHECK(side == WHITE || side == BLACK, "side %d", side);
        FUZZ_CHECK(!attackersOf(pos.kingSquare[side ^ 1], side ^ 1), "the side not to move is in check");
        if (code == 2) {
            FUZZ_CHECK(sameBoard(pos, lastAccepted), "a refused position left another board");
        } else if (command == "position") {
            memcpy(&lastAccepted, &pos, sizeof pos);
        } else {
            FUZZ_CHECK(sameBoard(pos, before), "a line other than position changed the board");
        }
    }
    return 0;
}
