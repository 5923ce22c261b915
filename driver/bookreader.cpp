// The opening book reader: the engine's own saved games, replayed from the
// start position into the book lines.
//
// Two forms of move text are read, told apart by the start of a line. A
// line that starts with "1." and then a character that is neither blank nor
// a full stop is a game in the book's own one-line form ("1.e4 e5 2.Nf3 Nc6
// *"): the whole game is on that line, read pair by pair, and the moves go
// through enterMove, so a bad move text prints its message as a typed one
// would. Every other game is read as the PGN that interfaces save: a line
// that starts with "1" in any other way ("1. e4", "1...", "1-0"), or, after
// tag lines, with a comment or a variation, starts such a game. Its move
// text may wrap over lines and hold comments, variations, glyphs and move
// numbers anywhere; it ends at a result token, at the next tag line, at the
// next one-line game or at the end of the file. A move text there that is
// no legal move ends the game's line silently.
//
// In both forms a line ends at its first move text that gives no legal move,
// so every stored entry before the end is a move that was played, and a line
// of 32 moves ends with its 32 entries (no end mark is written past them).
#include <cstdio>
#include <cstring>

#include "driver.h"

const char BOOK_FILE[] = "quorbook.pgn";

namespace {

constexpr int NO_SIDE = 2;
// Longest token of saved move text that can still be a move ("123...Qa1xh8=Q+!?"
// and the like fit); a longer one ends the game's line.
constexpr int TOKEN_MAX = 31;

enum ScanState {
    BETWEEN_GAMES, // tag lines, one-line games, or the start of a saved game
    MOVE_TEXT,     // a saved game's move text
    BRACE_COMMENT, // { ... }, may span lines
    REST_COMMENT,  // ; to the end of the line
    VARIATION      // ( ... ), nested, skipped whole
};

struct Reader {
    int slot;           // line slot being filled
    int stored;         // moves stored in it so far
    int closed;         // saved game: no further move is stored
    int setUpElsewhere; // saved game's tags give its own start position
    int tagsSeen;       // a tag line was read since the last game
    int gameTokens;     // tokens of the open saved game, comments not counted
    int state;
    int resumeState; // where a comment returns to
    int depth;       // nesting of variations
    int lineStart;   // the next chunk read begins a line of the file
    // The game's last move was played and nothing ran since: the next one
    // is read and played as a replayed move (playGameMove).
    int listed;
    char token[TOKEN_MAX + 1];
    int tokenLength; // characters kept; more were seen when above TOKEN_MAX
};

Reader reader;

bool isBlank(int ch) { return ch == ' ' || (ch >= '\t' && ch <= '\r'); }
bool isDigit(int ch) { return ch >= '0' && ch <= '9'; }
bool isLetter(int ch) { return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z'); }

Move *slotMoves() { return bookMoves + BOOK_LINE_MOVES * reader.slot; }

void beginGame() {
    settleReplayedMove();
    setGamePosition(START_FEN);
    reader.stored = 0;
    reader.closed = 0;
    reader.listed = 0;
}

// The game of the current slot is complete: mark its end, count it for its
// side, and move on. A line without a move is left to no side, so that the
// counts always equal the live lines and pruning never drops an uncounted one.
void finishGame() {
    if (reader.stored < BOOK_LINE_MOVES) slotMoves()[reader.stored] = 0;
    int32_t &side = bookLineSide[reader.slot];
    if (reader.stored > 0 && (side == WHITE || side == BLACK))
        bookLineCount[side]++;
    else
        side = NO_SIDE;
    reader.slot++;
    reader.tagsSeen = 0;
    reader.setUpElsewhere = 0;
    reader.state = BETWEEN_GAMES;
}

// A tag whose value begins with the engine's name makes the engine the
// player of that side; the later such tag decides.
void readTag(const char *line) {
    char name[LINE_BUFFER_SIZE], value[LINE_BUFFER_SIZE];
    reader.tagsSeen = 1;
    if (sscanf(line, "%255s %255s", name, value) != 2) return;
    if (strncmp(value, "\"Quorvane", 8) == 0)
        bookLineSide[reader.slot] = strncmp(name, "[Black", 6) == 0 ? BLACK : WHITE;
    // Only saved games look at these: a game from a set-up position does
    // not follow from the start position.
    if (strcmp(name, "[FEN") == 0 || (strcmp(name, "[SetUp") == 0 && strncmp(value, "\"1", 2) == 0))
        reader.setUpElsewhere = 1;
}

// A line of the one-line form: "1." with a move right after it.
bool startsOneLineGame(const char *line) {
    return line[0] == '1' && line[1] == '.' && line[2] != 0 && line[2] != '.' && !isBlank(line[2]);
}

bool startsTagLine(const char *line) { return line[0] == '[' && isLetter(line[1]); }

// Copies the next blank-separated token of text into out (empty at the end
// of the text) and returns where the text goes on.
const char *nextToken(const char *text, char *out) {
    while (*text && isBlank(*text)) text++;
    int n = 0;
    while (*text && !isBlank(*text) && n < LINE_BUFFER_SIZE - 1) out[n++] = *text++;
    out[n] = 0;
    return text;
}

// Plays one move of a one-line game through enterMove, which prints the
// message for a text that is no legal move; false when the line ends there.
bool enterBookMove(char *text, Colour c) {
    Move *entry = slotMoves() + reader.stored;
    enterMove(text, c, entry, reader.listed && c == pos.sideToMove);
    if (*entry <= 0) {
        *entry = 0;
        return false;
    }
    reader.stored++;
    reader.listed = 1;
    return true;
}

// A token that begins with a digit but has no full stop is a result
// ("1-0", "1/2-1/2", "0-1").
bool isResultToken(const char *t) { return isDigit(t[0]) && !strchr(t, '.'); }

// The book's own form: pairs of "N.white" and "black" tokens until a token
// that is no move number, "*" in Black's place, or 32 moves.
void readOneLineGame(const char *line) {
    char first[LINE_BUFFER_SIZE], second[LINE_BUFFER_SIZE], white[LINE_BUFFER_SIZE];
    beginGame();
    const char *rest = line;
    for (;;) {
        rest = nextToken(rest, first);
        if (first[0] < '1' || first[0] > '9' || isResultToken(first)) break;
        // White's move: after the first full stop, up to any further one.
        const char *from = strchr(first, '.') + 1;
        size_t n = strcspn(from, ".");
        memcpy(white, from, n);
        white[n] = 0;
        if (!enterBookMove(white, WHITE) || reader.stored >= BOOK_LINE_MOVES) break;
        rest = nextToken(rest, second);
        if (second[0] == 0 || strcmp(second, "*") == 0 || isResultToken(second)) break;
        if (!enterBookMove(second, BLACK) || reader.stored >= BOOK_LINE_MOVES) break;
    }
    finishGame();
}

// A move of a saved game: looked up without a message, stored and played.
void playSavedMove(char *text) {
    if (reader.closed || reader.setUpElsewhere) return;
    Move m = reader.listed ? readReplayedMove(text, pos.sideToMove) : readMove(text, pos.sideToMove, 0);
    if (m <= 0) {
        reader.closed = 1;
        return;
    }
    slotMoves()[reader.stored++] = m;
    playGameMove(m, reader.listed);
    reader.listed = 1;
    if (reader.stored >= BOOK_LINE_MOVES) reader.closed = 1;
}

bool onlyCharsOf(const char *t, const char *set) { return t[strspn(t, set)] == 0; }

// Classifies and acts on the token collected from saved move text; false
// when it was the game's result.
bool endToken() {
    const int length = reader.tokenLength;
    if (length == 0) return true;
    reader.tokenLength = 0;
    char *t = reader.token;
    t[length > TOKEN_MAX ? TOKEN_MAX : length] = 0;
    reader.gameTokens++;

    if (t[0] == '$' || onlyCharsOf(t, "!?")) return true; // glyph or annotation
    if (length > TOKEN_MAX) {
        reader.closed = 1;
        return true;
    }
    if (t[0] == '*' || strcmp(t, "1-0") == 0 || strcmp(t, "0-1") == 0 ||
        strcmp(t, "1/2-1/2") == 0) {
        finishGame();
        return false;
    }
    if (strncmp(t, "0-0", 3) == 0) {
        // Castling written with zeros, by some interfaces.
        t[0] = t[2] = 'O';
        if (strncmp(t + 3, "-0", 2) == 0) t[4] = 'O';
        playSavedMove(t);
        return true;
    }
    if (isDigit(t[0])) {
        // A move number, "12." or "12...", perhaps with the move glued on.
        int i = 0;
        while (isDigit(t[i])) i++;
        if (t[i] != '.') {
            reader.closed = 1;
            return true;
        }
        while (t[i] == '.') i++;
        if (t[i]) playSavedMove(t + i);
        return true;
    }
    playSavedMove(t);
    return true;
}

// Runs one chunk of saved move text through the scanner. Tokens may go on
// in the next chunk when a long line was cut. Stops after the result.
void scanSavedText(const char *text) {
    for (const char *p = text; *p; p++) {
        const int ch = static_cast<unsigned char>(*p);
        switch (reader.state) {
        case BRACE_COMMENT:
            if (ch == '}') reader.state = reader.resumeState;
            break;
        case REST_COMMENT:
            if (ch == '\n') reader.state = reader.resumeState;
            break;
        case VARIATION:
            if (ch == '(') {
                reader.depth++;
            } else if (ch == ')') {
                if (--reader.depth == 0) reader.state = MOVE_TEXT;
            } else if (ch == '{' || ch == ';') {
                reader.resumeState = VARIATION;
                reader.state = ch == '{' ? BRACE_COMMENT : REST_COMMENT;
            }
            break;
        default: // MOVE_TEXT
            if (isBlank(ch) || ch == '{' || ch == '}' || ch == '(' || ch == ')' || ch == ';' ||
                (ch == '$' && reader.tokenLength > 0)) {
                if (!endToken()) return;
                if (ch == '{' || ch == ';') {
                    reader.resumeState = MOVE_TEXT;
                    reader.state = ch == '{' ? BRACE_COMMENT : REST_COMMENT;
                } else if (ch == '(') {
                    reader.depth = 1;
                    reader.state = VARIATION;
                }
                if (ch != '$') break;
            }
            if (reader.tokenLength < TOKEN_MAX) reader.token[reader.tokenLength] = char(ch);
            if (reader.tokenLength <= TOKEN_MAX) reader.tokenLength++;
            break;
        }
    }
}

void beginSavedGame() {
    beginGame();
    reader.state = MOVE_TEXT;
    reader.tokenLength = 0;
    reader.gameTokens = 0;
}

// One chunk of the file as fgets gives it: a line, or the next part of a
// line too long for the buffer, which then counts as a line of its own.
void readChunk(const char *chunk, int atLineStart) {
    if (reader.state != BETWEEN_GAMES) {
        // A tag line or a one-line game at the start of a line ends an open
        // saved game, even inside an unclosed comment or variation.
        bool ends = atLineStart && (startsTagLine(chunk) || startsOneLineGame(chunk));
        if (!ends) {
            scanSavedText(chunk);
            return;
        }
        if (reader.gameTokens > 0) {
            reader.tokenLength = 0;
            finishGame();
            if (reader.slot >= BOOK_LINES) return;
        }
        reader.state = BETWEEN_GAMES; // only comments so far: no game yet
    }
    if (chunk[0] == '[') {
        readTag(chunk);
    } else if (startsOneLineGame(chunk)) {
        readOneLineGame(chunk);
    } else if (chunk[0] == '1' ||
               (reader.tagsSeen && (chunk[0] == '{' || chunk[0] == '(' || chunk[0] == ';'))) {
        beginSavedGame();
        scanSavedText(chunk);
    }
}

} // namespace

// The lines as the last load left them, before any game pruned them.
static int32_t loadedLineSide[BOOK_LINES];
static int32_t loadedLineCount[2];

void loadBook() {
    engine.bookActive = 0; // no pruning while games are replayed
    for (int k = 0; k < BOOK_LINES; k++) bookLineSide[k] = NO_SIDE;
    memset(bookMoves, 0, sizeof bookMoves);
    bookLineCount[WHITE] = bookLineCount[BLACK] = 0;
    memset(&reader, 0, sizeof reader);
    reader.state = BETWEEN_GAMES;
    reader.lineStart = 1;

    FILE *file = fopen(BOOK_FILE, "r");
    if (file) {
        char chunk[LINE_BUFFER_SIZE];
        while (reader.slot < BOOK_LINES && fgets(chunk, LINE_READ_COUNT, file)) {
            const int atLineStart = reader.lineStart;
            const size_t length = strlen(chunk);
            reader.lineStart = length > 0 && chunk[length - 1] == '\n';
            readChunk(chunk, atLineStart);
        }
        if (reader.state != BETWEEN_GAMES && reader.slot < BOOK_LINES) {
            // The file ended inside a saved game; its last token counts.
            if (reader.state == MOVE_TEXT) endToken();
            if (reader.state != BETWEEN_GAMES && reader.gameTokens > 0) finishGame();
        }
        // Tags after the last game name the side of a slot that holds no
        // game; left so, the line would be live but never counted.
        if (reader.slot < BOOK_LINES) bookLineSide[reader.slot] = NO_SIDE;
        fclose(file);
    }

    settleReplayedMove();
    memcpy(loadedLineSide, bookLineSide, sizeof loadedLineSide);
    memcpy(loadedLineCount, bookLineCount, sizeof loadedLineCount);
    restartBook();
    engine.depthLimit = 32;
    engine.engineColour = BLACK;
}

void restartBook() {
    memcpy(bookLineSide, loadedLineSide, sizeof bookLineSide);
    memcpy(bookLineCount, loadedLineCount, sizeof bookLineCount);
    setGamePosition(START_FEN);
    if (bookLineCount[WHITE] > 0 || bookLineCount[BLACK] > 0) engine.bookActive = 1;
}
