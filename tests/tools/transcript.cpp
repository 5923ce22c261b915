// Protocol transcript runner: starts the engine over pipes, feeds it lines
// and checks its standard output and standard error byte for byte.
//
// Usage: quorvane-transcript ENGINE TRANSCRIPT...
// Exit status 0 when every session of every transcript passed, 1 when one
// failed, 2 for a usage error.
//
// Transcript format
// -----------------
// A transcript file holds one or more sessions. Each session is one run of
// the engine in a fresh temporary working directory. A line "=== TITLE"
// starts a session; steps before the first such line form a session named
// after the file. Lines beginning with "#" and empty lines are ignored.
//
// Every other line is a tag, one space, and the rest of the line (TEXT or
// PAT below); a tag alone means an empty rest. Session settings, which must
// come before the session's first step:
//
//   @arg TEXT      one command-line argument (repeat for more; TEXT may hold
//                  spaces, so a FEN is one argument)
//   @book FILE     copy FILE (relative to the transcript's folder) into the
//                  working directory as quorbook.pgn
//   @status N      expected exit status (default 0)
//   @timeout S     bound in seconds on every wait (default 60)
//   @nogreeting    do not consume the greeting (see below)
//   @uci           after the greeting, send "uci" and expect the UCI
//                  handshake (see below)
//
// Steps, run in order:
//
//   > TEXT    send TEXT and a line end ("\n"); input sent after the engine
//             has stopped reading is dropped, not an error
//   >- TEXT   send TEXT with no line end
//   < TEXT    the next standard-output line is exactly TEXT (its "\n"
//             included; "<" alone expects an empty line)
//   <- TEXT   the next standard-output bytes are exactly TEXT, with no line
//             end added (the prompt "> ")
//   <~ PAT    the next standard-output line matches PAT
//   <* PAT    zero or more next standard-output lines match PAT; it stops at
//             the first line that does not match, which it leaves for the
//             next step, so it must be followed by another output step, not
//             by input (it needs to see that line to stop)
//   <? TEXT   wait until TEXT appears on standard output; all output up to
//             and including it is consumed unchecked
//   <?~ PAT   wait for a standard-output line matching PAT; it and every
//             line before it are consumed unchecked
//   ! TEXT    the next standard-error line is exactly TEXT
//   !- TEXT   the next standard-error bytes are exactly TEXT
//   !~ PAT    the next standard-error line matches PAT
//   eof       close the engine's standard input now
//
// Output steps wait for the output they need, up to the timeout; they never
// measure speed. Input is sent only when all steps before it have passed,
// so an output step placed before an input step is also a synchronisation
// point. At the end of a session the runner closes standard input (unless
// "eof" did), waits for the engine to end, and then requires that every
// byte of both streams has been consumed by some step and that the exit
// status is the expected one. Unchecked output therefore fails the session.
//
// The greeting: unless @nogreeting is given, every session starts with the
// implicit steps  "<" (empty line), "<~ %*Quorvane 5.3.1 KX%*" (name line),
// "<~ %*" (notice line), "<" (empty line) and "<- > " (the prompt, which has
// no line end, so the engine's first output line follows it directly).
//
// The UCI handshake: with @uci the session goes on after the greeting with
// "> uci" and the engine's answer, the lines "id name Quorvane 5.3.1 KX",
// "id author ..." (any text), "option name Ponder type check default
// false", "option name OwnBook type check default true", "option name
// UCI_Chess960 type check default false" and "uciok".
//
// TEXT escapes: \n line end, \r carriage return, \t tab, \s space (for
// trailing spaces), \\ backslash, \xHH any byte, \(N)X the character X
// (itself possibly an escape) repeated N times: "force\(249)\se2e4" is
// "force", 249 spaces and "e2e4".
//
// PAT is TEXT with these placeholders; a pattern matches a whole line
// without its line end:
//   %d   an integer, optionally negative      %Nd  printf "%Nd": at least N
//   %u   digits only                          %Nu  characters, right-aligned
//   %m   a move in coordinate notation (e2e4, e7e8q)
//   %*   any run of characters, possibly empty
//   %%   a percent sign
// For example the thinking line, printed with "%2d %5d %6d %9lu  " and the
// moves, is matched by "<~ %2d %5d %6d %9u  %*", and one whose line begins
// with the pondered move by "<~ %2d %5d %6d %9u  (%m) %*".
//
// The script test tests/driver/transcripts_test.sh runs every
// tests/driver/transcripts/*.txt against the engine of the build.
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#include <fcntl.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// ---- Transcript files ----

enum StepKind {
    SEND_LINE, SEND_RAW,
    EXPECT_LINE, EXPECT_BYTES, EXPECT_PATTERN, EXPECT_REPEAT, WAIT_TEXT, WAIT_PATTERN,
    CLOSE_INPUT
};

struct Step {
    StepKind kind;
    bool onStderr;
    std::string text; // decoded text, or the raw pattern
    int lineNumber;
    std::string source; // the transcript line, for messages
};

struct Session {
    std::string title;
    std::vector<std::string> args;
    std::string book; // fixture path, empty for none
    int expectedStatus = 0;
    int timeoutSeconds = 60;
    bool greeting = true;
    bool uci = false;
    std::vector<Step> steps;
};

// Decodes the escapes of TEXT. False with a message on a bad escape.
bool decodeText(const std::string &in, std::string &out, std::string &error);

bool decodeOne(const std::string &in, size_t &i, std::string &out, std::string &error) {
    if (in[i] != '\\') {
        out += in[i++];
        return true;
    }
    if (i + 1 >= in.size()) {
        error = "backslash at the end of the line";
        return false;
    }
    char e = in[i + 1];
    i += 2;
    switch (e) {
    case 'n': out += '\n'; return true;
    case 'r': out += '\r'; return true;
    case 't': out += '\t'; return true;
    case 's': out += ' '; return true;
    case '\\': out += '\\'; return true;
    case 'x': {
        if (i + 2 > in.size() || !isxdigit((unsigned char)in[i]) || !isxdigit((unsigned char)in[i + 1])) {
            error = "\\x needs two hexadecimal digits";
            return false;
        }
        out += char(std::stoi(in.substr(i, 2), nullptr, 16));
        i += 2;
        return true;
    }
    case '(': {
        size_t close = in.find(')', i);
        if (close == std::string::npos || close == i || close + 1 >= in.size()) {
            error = "\\(N)X needs a count and a character";
            return false;
        }
        for (size_t k = i; k < close; k++)
            if (!isdigit((unsigned char)in[k])) {
                error = "\\(N)X needs a decimal count";
                return false;
            }
        long count = std::stol(in.substr(i, close - i));
        i = close + 1;
        std::string one;
        if (!decodeOne(in, i, one, error)) return false;
        for (long k = 0; k < count; k++) out += one;
        return true;
    }
    default:
        error = std::string("unknown escape \\") + e;
        return false;
    }
}

bool decodeText(const std::string &in, std::string &out, std::string &error) {
    out.clear();
    for (size_t i = 0; i < in.size();)
        if (!decodeOne(in, i, out, error)) return false;
    return true;
}

// ---- Patterns ----

enum TokenKind { LITERAL, INTEGER, UNSIGNED, MOVE, ANY };

struct Token {
    TokenKind kind;
    char literal;
    int width;
};

bool compilePattern(const std::string &in, std::vector<Token> &out, std::string &error) {
    out.clear();
    for (size_t i = 0; i < in.size();) {
        if (in[i] == '%') {
            size_t j = i + 1;
            int width = 0;
            while (j < in.size() && isdigit((unsigned char)in[j])) width = 10 * width + (in[j++] - '0');
            if (j >= in.size()) {
                error = "'%' at the end of the pattern";
                return false;
            }
            char c = in[j];
            if (c == 'd' || c == 'u') {
                out.push_back({c == 'd' ? INTEGER : UNSIGNED, 0, width});
            } else if (width == 0 && c == 'm') {
                out.push_back({MOVE, 0, 0});
            } else if (width == 0 && c == '*') {
                out.push_back({ANY, 0, 0});
            } else if (width == 0 && c == '%') {
                out.push_back({LITERAL, '%', 0});
            } else {
                error = std::string("unknown placeholder %") + in.substr(i + 1, j - i);
                return false;
            }
            i = j + 1;
        } else {
            std::string one;
            if (!decodeOne(in, i, one, error)) return false;
            for (char ch : one) out.push_back({LITERAL, ch, 0});
        }
    }
    return true;
}

bool isFileLetter(char c) { return c >= 'a' && c <= 'h'; }
bool isRankDigit(char c) { return c >= '1' && c <= '8'; }

bool matchFrom(const std::vector<Token> &p, size_t pi, const std::string &s, size_t si) {
    if (pi == p.size()) return si == s.size();
    const Token &t = p[pi];
    switch (t.kind) {
    case LITERAL:
        return si < s.size() && s[si] == t.literal && matchFrom(p, pi + 1, s, si + 1);
    case ANY:
        for (size_t k = si; k <= s.size(); k++)
            if (matchFrom(p, pi + 1, s, k)) return true;
        return false;
    case MOVE: {
        if (si + 4 > s.size() || !isFileLetter(s[si]) || !isRankDigit(s[si + 1]) ||
            !isFileLetter(s[si + 2]) || !isRankDigit(s[si + 3]))
            return false;
        if (si + 4 < s.size() && strchr("nbrq", s[si + 4]) && s[si + 4] &&
            matchFrom(p, pi + 1, s, si + 5))
            return true;
        return matchFrom(p, pi + 1, s, si + 4);
    }
    case INTEGER:
    case UNSIGNED: {
        // printf's field: padding spaces, then the number; never more
        // characters than the width when there is padding.
        size_t k = si;
        while (k < s.size() && s[k] == ' ') k++;
        bool padded = k > si;
        if (t.kind == INTEGER && k < s.size() && s[k] == '-') k++;
        size_t digits = k;
        while (k < s.size() && isdigit((unsigned char)s[k])) k++;
        if (k == digits) return false;
        size_t length = k - si;
        if (length < size_t(t.width) || (padded && length != size_t(t.width))) return false;
        return matchFrom(p, pi + 1, s, k);
    }
    }
    return false;
}

bool matches(const std::vector<Token> &p, const std::string &line) { return matchFrom(p, 0, line, 0); }

// ---- Reading transcripts ----

bool parseTranscript(const std::string &path, std::vector<Session> &sessions, std::string &error) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = path + ": cannot be read";
        return false;
    }
    std::string name = std::filesystem::path(path).filename().string();
    std::string line;
    int number = 0;
    bool open = false;
    auto current = [&]() -> Session & {
        if (!open) {
            sessions.push_back(Session());
            sessions.back().title = name;
            open = true;
        }
        return sessions.back();
    };
    while (std::getline(file, line)) {
        number++;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::string where = path + ":" + std::to_string(number) + ": ";
        if (line.empty() || line[0] == '#') continue;
        if (line.compare(0, 3, "===") == 0) {
            sessions.push_back(Session());
            size_t start = line.find_first_not_of(" =");
            sessions.back().title = name + ": " + (start == std::string::npos ? "" : line.substr(start));
            open = true;
            continue;
        }
        size_t space = line.find(' ');
        std::string tag = line.substr(0, space);
        std::string rest = space == std::string::npos ? "" : line.substr(space + 1);
        Session &s = current();
        if (tag[0] == '@') {
            if (!s.steps.empty()) {
                error = where + "settings must come before the session's first step";
                return false;
            }
            std::string text;
            if (!decodeText(rest, text, error)) {
                error = where + error;
                return false;
            }
            if (tag == "@arg") {
                s.args.push_back(text);
            } else if (tag == "@book") {
                s.book = (std::filesystem::path(path).parent_path() / text).string();
            } else if (tag == "@status") {
                s.expectedStatus = atoi(text.c_str());
            } else if (tag == "@timeout") {
                s.timeoutSeconds = atoi(text.c_str());
                if (s.timeoutSeconds < 1) s.timeoutSeconds = 1;
            } else if (tag == "@nogreeting") {
                s.greeting = false;
            } else if (tag == "@uci") {
                s.uci = true;
            } else {
                error = where + "unknown setting " + tag;
                return false;
            }
            continue;
        }
        Step step{SEND_LINE, false, "", number, line};
        bool pattern = false;
        if (tag == ">") step.kind = SEND_LINE;
        else if (tag == ">-") step.kind = SEND_RAW;
        else if (tag == "<" || tag == "!") step.kind = EXPECT_LINE;
        else if (tag == "<-" || tag == "!-") step.kind = EXPECT_BYTES;
        else if (tag == "<~" || tag == "!~") step.kind = EXPECT_PATTERN, pattern = true;
        else if (tag == "<*") step.kind = EXPECT_REPEAT, pattern = true;
        else if (tag == "<?") step.kind = WAIT_TEXT;
        else if (tag == "<?~") step.kind = WAIT_PATTERN, pattern = true;
        else if (tag == "eof") step.kind = CLOSE_INPUT;
        else {
            error = where + "unknown step '" + tag + "'";
            return false;
        }
        step.onStderr = tag[0] == '!';
        if (pattern) {
            std::vector<Token> tokens;
            if (!compilePattern(rest, tokens, error)) {
                error = where + error;
                return false;
            }
            step.text = rest;
        } else if (!decodeText(rest, step.text, error)) {
            error = where + error;
            return false;
        }
        s.steps.push_back(step);
    }
    if (sessions.empty()) {
        error = path + ": no session";
        return false;
    }
    return true;
}

// ---- The engine process ----

using Clock = std::chrono::steady_clock;

struct Stream {
    int fd = -1;
    std::string data;
    size_t consumed = 0;
    bool ended = false;
};

struct Engine {
    pid_t pid = -1;
    int input = -1;
    Stream out, err;
    bool exited = false;
    bool stoppedReading = false; // its input pipe broke
    int status = 0;
};

// Bytes as escaped text; with lines, every line end also breaks the line.
std::string visible(const std::string &s, size_t limit = 2000, bool lines = false) {
    std::string r;
    for (size_t i = 0; i < s.size() && r.size() < limit; i++) {
        unsigned char c = (unsigned char)s[i];
        if (c == '\n') r += lines ? "\\n\n" : "\\n";
        else if (c == '\\') r += "\\\\";
        else if (c < 32 || c >= 127) {
            char buf[8];
            snprintf(buf, sizeof buf, "\\x%02x", c);
            r += buf;
        } else r += char(c);
    }
    if (r.size() >= limit) r += "...";
    return r;
}

void readAvailable(Stream &s) {
    char buf[4096];
    for (;;) {
        ssize_t n = read(s.fd, buf, sizeof buf);
        if (n > 0) {
            s.data.append(buf, size_t(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        s.ended = true; // end of file or a read error
        close(s.fd);
        s.fd = -1;
        return;
    }
}

// Waits until some output arrives, the input can take bytes (when
// wantWrite), or the deadline passes. False when the deadline passed.
bool pump(Engine &e, Clock::time_point deadline, bool wantWrite) {
    for (;;) {
        pollfd fds[3];
        int n = 0, outAt = -1, errAt = -1, inAt = -1;
        if (e.out.fd >= 0) outAt = n, fds[n++] = {e.out.fd, POLLIN, 0};
        if (e.err.fd >= 0) errAt = n, fds[n++] = {e.err.fd, POLLIN, 0};
        if (wantWrite && e.input >= 0) inAt = n, fds[n++] = {e.input, POLLOUT, 0};
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return false;
        if (n == 0) {
            // Both streams ended and nothing to write: only the exit is left.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            return true;
        }
        int r = poll(fds, nfds_t(n), int(left > 100 ? 100 : left));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) continue;
        bool progress = false;
        if (outAt >= 0 && fds[outAt].revents) readAvailable(e.out), progress = true;
        if (errAt >= 0 && fds[errAt].revents) readAvailable(e.err), progress = true;
        if (inAt >= 0 && fds[inAt].revents) progress = true;
        if (progress) return true;
    }
}

bool startEngine(Engine &e, const std::string &enginePath, const Session &s, const std::string &dir,
                 std::string &error) {
    int in[2], out[2], err[2];
    if (pipe2(in, O_CLOEXEC) || pipe2(out, O_CLOEXEC) || pipe2(err, O_CLOEXEC)) {
        error = std::string("pipe: ") + strerror(errno);
        return false;
    }
    std::vector<std::string> argStore;
    argStore.push_back(enginePath);
    for (const std::string &a : s.args) argStore.push_back(a);
    std::vector<char *> argv;
    for (std::string &a : argStore) argv.push_back(&a[0]);
    argv.push_back(nullptr);

    pid_t pid = fork();
    if (pid < 0) {
        error = std::string("fork: ") + strerror(errno);
        return false;
    }
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0) _exit(126);
        dup2(in[0], 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        signal(SIGPIPE, SIG_DFL);
        execv(enginePath.c_str(), argv.data());
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    close(err[1]);
    e.pid = pid;
    e.input = in[1];
    e.out.fd = out[0];
    e.err.fd = err[0];
    fcntl(e.input, F_SETFL, fcntl(e.input, F_GETFL) | O_NONBLOCK);
    fcntl(e.out.fd, F_SETFL, fcntl(e.out.fd, F_GETFL) | O_NONBLOCK);
    fcntl(e.err.fd, F_SETFL, fcntl(e.err.fd, F_GETFL) | O_NONBLOCK);
    return true;
}

void closeInput(Engine &e) {
    if (e.input >= 0) close(e.input);
    e.input = -1;
}

void stopEngine(Engine &e) {
    closeInput(e);
    if (e.pid > 0 && !e.exited) {
        kill(e.pid, SIGKILL);
        waitpid(e.pid, &e.status, 0);
        e.exited = true;
    }
    if (e.out.fd >= 0) close(e.out.fd);
    if (e.err.fd >= 0) close(e.err.fd);
    e.out.fd = e.err.fd = -1;
}

std::string describeStatus(int status) {
    if (WIFEXITED(status)) return "exit status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return "killed by signal " + std::to_string(WTERMSIG(status));
    return "status " + std::to_string(status);
}

// ---- Running a session ----

struct Runner {
    Engine e;
    const Session &s;
    Clock::time_point deadline;
    std::string failure;

    explicit Runner(const Session &session) : s(session) {}

    void restartClock() { deadline = Clock::now() + std::chrono::seconds(s.timeoutSeconds); }

    bool fail(const Step &step, const std::string &why) {
        std::ostringstream m;
        m << "  step at line " << step.lineNumber << ": " << step.source << "\n  " << why << "\n";
        failure = m.str();
        return false;
    }

    bool send(const Step &step, const std::string &bytes) {
        size_t sent = 0;
        while (sent < bytes.size()) {
            if (e.input < 0 && e.stoppedReading) return true;
            if (e.input < 0) return fail(step, "input sent after eof");
            ssize_t n = write(e.input, bytes.data() + sent, bytes.size() - sent);
            if (n > 0) {
                sent += size_t(n);
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && errno == EPIPE) {
                // The engine has stopped reading (it quit): what it never
                // reads is no error; the output and status checks judge it.
                closeInput(e);
                e.stoppedReading = true;
                return true;
            }
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
                return fail(step, std::string("could not send (the engine has ended?): ") + strerror(errno));
            if (!pump(e, deadline, true)) return fail(step, "timed out sending input");
        }
        return true;
    }

    // The next complete line of the stream from its read position, without
    // its line end. False when no complete line is there yet.
    static bool nextLine(const Stream &st, std::string &line, size_t &next) {
        size_t end = st.data.find('\n', st.consumed);
        if (end == std::string::npos) return false;
        line = st.data.substr(st.consumed, end - st.consumed);
        next = end + 1;
        return true;
    }

    // What stands at the read position: at least n bytes, then up to the
    // end of that line.
    static std::string restOfLine(const Stream &st, size_t n) {
        size_t end = st.data.find('\n', st.consumed + (n ? n - 1 : 0));
        end = end == std::string::npos ? st.data.size() : end + 1;
        return st.data.substr(st.consumed, end - st.consumed);
    }

    std::string upcoming(const Stream &st) const { return visible(st.data.substr(st.consumed), 400); }

    // Blocks until more of the stream arrives. False on the timeout or at
    // the stream's end.
    bool waitMore(const Step &step, Stream &st, bool &ended) {
        ended = false;
        if (st.ended) {
            ended = true;
            return false;
        }
        size_t had = st.data.size();
        while (st.data.size() == had && !st.ended)
            if (!pump(e, deadline, false)) return fail(step, "timed out waiting; output so far unread: \"" +
                                                                 upcoming(st) + "\"");
        return true;
    }

    bool run(const Step &step) {
        restartClock();
        Stream &st = step.onStderr ? e.err : e.out;
        std::vector<Token> pattern;
        std::string error;
        if (step.kind == EXPECT_PATTERN || step.kind == EXPECT_REPEAT || step.kind == WAIT_PATTERN)
            compilePattern(step.text, pattern, error);
        bool ended;
        switch (step.kind) {
        case SEND_LINE: return send(step, step.text + "\n");
        case SEND_RAW: return send(step, step.text);
        case CLOSE_INPUT: closeInput(e); return true;
        case EXPECT_BYTES:
        case EXPECT_LINE: {
            const std::string want = step.kind == EXPECT_LINE ? step.text + "\n" : step.text;
            for (;;) {
                size_t have = st.data.size() - st.consumed;
                size_t n = have < want.size() ? have : want.size();
                if (st.data.compare(st.consumed, n, want, 0, n) != 0)
                    return fail(step, "expected \"" + visible(want) + "\"\n  got      \"" +
                                          visible(restOfLine(st, want.size())) + "\"");
                if (have >= want.size()) {
                    st.consumed += want.size();
                    return true;
                }
                if (!waitMore(step, st, ended)) {
                    if (!ended) return false;
                    return fail(step, "output ended; expected \"" + visible(want) + "\"\n  got      \"" +
                                          upcoming(st) + "\"");
                }
            }
        }
        case EXPECT_PATTERN:
        case EXPECT_REPEAT:
        case WAIT_PATTERN:
            for (;;) {
                std::string line;
                size_t next;
                if (nextLine(st, line, next)) {
                    bool ok = matches(pattern, line);
                    if (step.kind == EXPECT_PATTERN) {
                        if (!ok) return fail(step, "line \"" + visible(line) + "\" does not match");
                        st.consumed = next;
                        return true;
                    }
                    if (step.kind == EXPECT_REPEAT && !ok) return true;
                    st.consumed = next;
                    if (step.kind == WAIT_PATTERN && ok) return true;
                    continue;
                }
                if (!waitMore(step, st, ended)) {
                    if (!ended) return false;
                    if (step.kind == EXPECT_REPEAT) return true;
                    return fail(step, "output ended; unread: \"" + upcoming(st) + "\"");
                }
            }
        case WAIT_TEXT:
            for (;;) {
                size_t at = st.data.find(step.text, st.consumed);
                if (at != std::string::npos) {
                    st.consumed = at + step.text.size();
                    return true;
                }
                if (!waitMore(step, st, ended)) {
                    if (!ended) return false;
                    return fail(step, "output ended without it; unread: \"" + upcoming(st) + "\"");
                }
            }
        }
        return false;
    }

    bool finish() {
        closeInput(e);
        restartClock();
        while (!e.exited) {
            if (e.out.ended && e.err.ended) {
                pid_t r = waitpid(e.pid, &e.status, WNOHANG);
                if (r == e.pid) {
                    e.exited = true;
                    break;
                }
            }
            if (!pump(e, deadline, false)) {
                failure = "  the engine did not end within " + std::to_string(s.timeoutSeconds) +
                          " s after its input was closed\n";
                return false;
            }
        }
        std::ostringstream m;
        if (e.out.consumed < e.out.data.size())
            m << "  unexpected standard output at the end: \"" << upcoming(e.out) << "\"\n";
        if (e.err.consumed < e.err.data.size())
            m << "  unexpected standard error at the end: \"" << upcoming(e.err) << "\"\n";
        if (!WIFEXITED(e.status) || WEXITSTATUS(e.status) != s.expectedStatus)
            m << "  " << describeStatus(e.status) << ", expected exit status " << s.expectedStatus << "\n";
        failure = m.str();
        return failure.empty();
    }
};

std::vector<Step> greetingSteps() {
    std::vector<Step> g;
    auto add = [&](StepKind k, const char *text) { g.push_back({k, false, text, 0, "(greeting)"}); };
    add(EXPECT_LINE, "");
    add(EXPECT_PATTERN, "%*Quorvane 5.3.1 KX%*");
    add(EXPECT_PATTERN, "%*");
    add(EXPECT_LINE, "");
    add(EXPECT_LINE, "> ");
    return g;
}

std::vector<Step> uciHandshakeSteps() {
    std::vector<Step> h;
    auto add = [&](StepKind k, const char *text) { h.push_back({k, false, text, 0, "(UCI handshake)"}); };
    add(SEND_LINE, "uci");
    add(EXPECT_LINE, "id name Quorvane 5.3.1 KX");
    add(EXPECT_PATTERN, "id author %*");
    add(EXPECT_LINE, "option name Ponder type check default false");
    add(EXPECT_LINE, "option name OwnBook type check default true");
    add(EXPECT_LINE, "option name UCI_Chess960 type check default false");
    add(EXPECT_LINE, "uciok");
    return h;
}

bool copyFile(const std::string &from, const std::string &to) {
    std::ifstream in(from, std::ios::binary);
    if (!in) return false;
    std::ofstream out(to, std::ios::binary);
    out << in.rdbuf();
    return bool(out);
}

bool runSession(const std::string &enginePath, const Session &s, std::string &report) {
    const char *tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/quorvane-transcript-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back(0);
    if (!mkdtemp(name.data())) {
        report = std::string("  mkdtemp: ") + strerror(errno) + "\n";
        return false;
    }
    const std::string dir = name.data();
    Runner r(s);
    bool ok = true;
    if (!s.book.empty() && !copyFile(s.book, dir + "/quorbook.pgn")) {
        r.failure = "  book fixture " + s.book + " cannot be copied\n";
        ok = false;
    }
    std::string error;
    if (ok && !startEngine(r.e, enginePath, s, dir, error)) {
        r.failure = "  " + error + "\n";
        ok = false;
    }
    if (ok && s.greeting)
        for (const Step &step : greetingSteps())
            if (!(ok = r.run(step))) break;
    if (ok && s.uci)
        for (const Step &step : uciHandshakeSteps())
            if (!(ok = r.run(step))) break;
    if (ok)
        for (const Step &step : s.steps)
            if (!(ok = r.run(step))) break;
    if (ok) ok = r.finish();
    if (!ok && r.e.pid > 0) {
        // Collect what else arrived, for the report.
        auto until = Clock::now() + std::chrono::milliseconds(200);
        while (!(r.e.out.ended && r.e.err.ended) && pump(r.e, until, false)) {
        }
        if (!r.e.exited && r.e.out.ended && r.e.err.ended && waitpid(r.e.pid, &r.e.status, WNOHANG) == r.e.pid)
            r.e.exited = true; // it ended by itself, perhaps by a signal
        report = r.failure + "  standard output:\n" + visible(r.e.out.data, 6000, true) +
                 "\n  standard error:\n" + visible(r.e.err.data, 8000, true) + "\n";
        if (r.e.exited) report += "  " + describeStatus(r.e.status) + "\n";
    } else if (!ok) {
        report = r.failure;
    }
    stopEngine(r.e);
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    return ok;
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: %s ENGINE TRANSCRIPT...\n", argv[0]);
        return 2;
    }
    signal(SIGPIPE, SIG_IGN);
    std::error_code ec;
    std::string enginePath = std::filesystem::absolute(argv[1], ec).string();
    if (ec || access(enginePath.c_str(), X_OK) != 0) {
        fprintf(stderr, "%s: not an executable\n", argv[1]);
        return 2;
    }
    int passed = 0, failed = 0;
    for (int i = 2; i < argc; i++) {
        std::vector<Session> sessions;
        std::string error;
        if (!parseTranscript(argv[i], sessions, error)) {
            printf("FAIL %s\n  %s\n", argv[i], error.c_str());
            failed++;
            continue;
        }
        for (const Session &s : sessions) {
            std::string report;
            if (runSession(enginePath, s, report)) {
                printf("ok   %s\n", s.title.c_str());
                passed++;
            } else {
                printf("FAIL %s\n%s", s.title.c_str(), report.c_str());
                failed++;
            }
            fflush(stdout);
        }
    }
    printf("transcripts: %d sessions passed, %d failed\n", passed, failed);
    return failed ? 1 : 0;
}
