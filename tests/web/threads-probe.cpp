// Threads as the engine will use them, under node and in a browser's Web
// Worker: a reader thread blocks on reads of its input and feeds a queue;
// "go" starts four worker threads that count and report while the reader
// blocks; "stop" ends them. Built by check.sh with -pthread
// -sPROXY_TO_PTHREAD: main() runs in a thread of its own, and the program's
// first thread (node's main thread, or the Web Worker's) stays free for what
// threads hand to it (their output, the start of a thread). So the reader
// must not read through emscripten's files, which hand the read to that
// first thread and would block it, and with it every thread's output and
// start, until a line came.
// Under node the reader reads with node's fs in its own thread. In the
// browser it waits on a ring in the program's own memory, which is shared
// with the page: two counters (bytes written, bytes read) and the bytes;
// probeRing() gives its address, and the page writes lines into it and
// wakes the reader with Atomics.notify.
#include <emscripten.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#ifdef QUORVANE_PROBE_BROWSER
static const int RING_BYTES = 1 << 16;
static struct {
    int written, read; // the page's Int32Array over these, by index 0 and 1
    unsigned char bytes[RING_BYTES];
} ring;

extern "C" EMSCRIPTEN_KEEPALIVE void *probeRing() { return &ring; }

static int readInput(char *buf, int size) {
    int read = __atomic_load_n(&ring.read, __ATOMIC_SEQ_CST);
    int written;
    while ((written = __atomic_load_n(&ring.written, __ATOMIC_SEQ_CST)) == read)
        __builtin_wasm_memory_atomic_wait32(&ring.written, written, -1);
    int n = written - read < size ? written - read : size;
    for (int i = 0; i < n; i++) buf[i] = char(ring.bytes[(read + i) % RING_BYTES]);
    __atomic_store_n(&ring.read, read + n, __ATOMIC_SEQ_CST);
    return n;
}
#else
EM_JS(int, readInput, (char *buf, int size), {
  var fs = require('fs');
  var bytes = Buffer.alloc(size);
  for (;;) {
    try {
      var n = fs.readSync(0, bytes, 0, size, null);
      HEAPU8.set(bytes.subarray(0, n), buf);
      return n;
    } catch (e) {
      if (e.code === 'EAGAIN') continue;
      if (e.code === 'EOF') return 0;
      throw e;
    }
  }
});
#endif

static std::mutex lock;
static std::condition_variable arrived;
static std::deque<std::string> lines;
static bool ended = false;

static void readLines() {
    char buf[256];
    std::string part;
    int n;
    while ((n = readInput(buf, sizeof buf)) > 0) {
        part.append(buf, n);
        for (size_t at; (at = part.find('\n')) != std::string::npos; part.erase(0, at + 1)) {
            std::lock_guard<std::mutex> hold(lock);
            lines.push_back(part.substr(0, at));
            arrived.notify_all();
        }
    }
    std::lock_guard<std::mutex> hold(lock);
    ended = true;
    arrived.notify_all();
}

static bool nextLine(std::string &line) {
    std::unique_lock<std::mutex> hold(lock);
    arrived.wait(hold, [] { return !lines.empty() || ended; });
    if (lines.empty()) return false;
    line = lines.front();
    lines.pop_front();
    return true;
}

int main() {
    std::thread(readLines).detach();
    std::string line;
    while (nextLine(line) && line != "quit") {
        if (line != "go") {
            printf("echo %s\n", line.c_str());
            continue;
        }
        std::atomic<bool> stop{false};
        std::vector<std::thread> workers;
        for (int i = 0; i < 4; i++)
            workers.emplace_back([&stop, i] {
                unsigned long long k = 0;
                bool told = false;
                while (!stop.load(std::memory_order_relaxed))
                    if (++k == 1000000 && !told) {
                        printf("thread %d counting\n", i);
                        told = true;
                    }
            });
        nextLine(line);
        stop = true;
        for (auto &w : workers) w.join();
        printf("stopped by %s\n", line.c_str());
    }
    printf("bye\n");
    return 0;
}
