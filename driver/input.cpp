// Standard input, read by a thread of its own into a buffer that the
// protocols take their lines from. The driver can so wait for a line and
// for the end of a search at once, and lines that arrive while the engine
// searches are read by the driver, not by the search. A build without
// threads reads it in the driver's own thread, between searches.
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#if QUORVANE_THREADS
#include <thread>
#endif

#include "../platform/platform.h"
#include "driver.h"

namespace {

struct Input {
    std::mutex lock;
    std::condition_variable changed;
    std::string bytes; // read, not yet taken
    size_t lineEnds = 0; // '\n' in bytes
    bool ended = false;  // the input has ended or broken
    bool woken = false;  // wakeInputWait since the last wait
};

Input &input() {
    // Never destroyed: the reader may still block on standard input while
    // the program exits.
    static Input *in = new Input;
    return *in;
}

void appendInput(const char *text, size_t n) {
    Input &in = input();
    std::lock_guard<std::mutex> g(in.lock);
    in.bytes.append(text, n);
    for (size_t i = 0; i < n; i++) in.lineEnds += text[i] == '\n';
    in.changed.notify_all();
}

void endInput() {
    Input &in = input();
    std::lock_guard<std::mutex> g(in.lock);
    in.ended = true;
    in.changed.notify_all();
}

#if QUORVANE_THREADS
// What each read of the system gives is passed on at once: a line waits as
// soon as its end has come, zero bytes and all.
void readStandardInput() {
    char chunk[4096];
    size_t n;
    while ((n = readInputBytes(chunk, sizeof chunk)) > 0) appendInput(chunk, n);
    endInput();
}
#else
// Without threads the driver reads the input itself, only when it has to
// wait for a line: what arrives during a search is read after it.
bool readerStarted = false;
#endif

// Waits, under the lock, until ready() holds: the reader thread's news, or
// where there is none, reads of the input here.
template <class Ready> void awaitInput(Input &in, std::unique_lock<std::mutex> &g, Ready ready) {
#if QUORVANE_THREADS
    in.changed.wait(g, ready);
#else
    char chunk[4096];
    while (!ready() && readerStarted && !in.ended) {
        const size_t n = readInputBytes(chunk, sizeof chunk);
        in.bytes.append(chunk, n);
        for (size_t i = 0; i < n; i++) in.lineEnds += chunk[i] == '\n';
        in.ended = n == 0;
    }
    (void)g;
#endif
}

} // namespace

#if QUORVANE_THREADS
void startInputReader() { std::thread(readStandardInput).detach(); }
#else
void startInputReader() { readerStarted = true; }
#endif

void feedInput(const char *text, size_t length, bool end) {
    appendInput(text, length);
    if (end) endInput();
}

void resetInput() {
    Input &in = input();
    std::lock_guard<std::mutex> g(in.lock);
    in.bytes.clear();
    in.lineEnds = 0;
    in.ended = false;
    in.woken = false;
}

bool readInputLine(char *line, int size) {
    Input &in = input();
    std::unique_lock<std::mutex> g(in.lock);
    const size_t most = size_t(size > 1 ? size - 1 : 0);
    awaitInput(in, g, [&] { return in.lineEnds > 0 || in.ended || in.bytes.size() >= most; });
    if (in.bytes.empty()) return false; // at the end
    // As fgets: up to and with the first line end, at most size - 1 bytes.
    size_t n = in.bytes.find('\n');
    n = n == std::string::npos ? in.bytes.size() : n + 1;
    if (n > most) n = most;
    memcpy(line, in.bytes.data(), n);
    line[n] = 0;
    if (n > 0 && line[n - 1] == '\n') in.lineEnds--;
    in.bytes.erase(0, n);
    return true;
}

bool inputLineWaiting() {
    Input &in = input();
    std::lock_guard<std::mutex> g(in.lock);
    return in.lineEnds > 0 || in.ended;
}

void waitForInputOrWake() {
    Input &in = input();
    std::unique_lock<std::mutex> g(in.lock);
    awaitInput(in, g, [&] { return in.lineEnds > 0 || in.ended || in.woken; });
    in.woken = false;
}

void waitForInputOrWakeFor(int ms) {
    Input &in = input();
    std::unique_lock<std::mutex> g(in.lock);
    in.changed.wait_for(g, std::chrono::milliseconds(ms), [&] { return in.lineEnds > 0 || in.ended || in.woken; });
    in.woken = false;
}

void wakeInputWait() {
    Input &in = input();
    std::lock_guard<std::mutex> g(in.lock);
    in.woken = true;
    in.changed.notify_all();
}
