// The platform layer under WebAssembly (emscripten): node on a command line,
// or a Web Worker of a page. Standard input never goes through emscripten's
// files: its reads are served by the program's first thread, which would
// then hold up every other thread's output and start while one waits.
//
// With threads the input is a ring in the program's memory, which the
// reader thread waits on: under node the first thread writes standard input
// into it, in a page the page writes its lines (see quorvaneInputRing).
// Without threads: under node, node's own read; in a page, the text the
// page gave at the start (Module.quorvaneInput), then its end.
#include <emscripten.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "platform.h"

EM_JS(int, webIsNode, (), { return typeof ENVIRONMENT_IS_NODE !== 'undefined' && ENVIRONMENT_IS_NODE ? 1 : 0; });

EM_JS(int, webOutputIsTerminal, (), {
  return typeof ENVIRONMENT_IS_NODE !== 'undefined' && ENVIRONMENT_IS_NODE && require('tty').isatty(1) ? 1 : 0;
});

#ifdef __EMSCRIPTEN_PTHREADS__
namespace {

// The input ring, in the program's memory, which its first thread (node's
// or the page's worker) shares. Words, as Int32Array indices: 0 the bytes
// written ever, 1 the bytes read, 2 set at the end of input, 3 a count of
// events (bytes written, the end) that the reader waits on; the bytes after
// them. The writer writes only where written - read leaves room, and adds
// to the events after everything else, then wakes the reader.
constexpr unsigned RING_BYTES = 1u << 16;
struct InputRing {
    int words[4];
    unsigned char bytes[RING_BYTES];
};
InputRing ring;

// Under node the first thread feeds the ring from node's standard input as
// it comes. A read of the system in this thread instead would hold up the
// end of the program: node can stop a thread that waits, but not one in a
// blocking read.
EM_JS(void, webFeedRingFromNode, (void *at, unsigned size), {
  var backlog = [];
  var ended = false;
  var timer = null;
  var flush = function() {
    timer = null;
    var words = new Int32Array(wasmMemory.buffer, at, 4);
    var bytes = new Uint8Array(wasmMemory.buffer, at + 16, size);
    var written = Atomics.load(words, 0);
    var room = size - (written - Atomics.load(words, 1));
    while (backlog.length > 0 && room > 0) {
      var chunk = backlog[0];
      var n = Math.min(room, chunk.length);
      for (var i = 0; i < n; i++) bytes[(written + i) % size] = chunk[i];
      written += n;
      room -= n;
      if (n === chunk.length) backlog.shift();
      else backlog[0] = chunk.subarray(n);
    }
    Atomics.store(words, 0, written);
    if (ended && backlog.length === 0) Atomics.store(words, 2, 1);
    Atomics.add(words, 3, 1);
    Atomics.notify(words, 3);
    // The reader makes room as it reads: what did not fit goes in later.
    if (backlog.length > 0) timer = setTimeout(flush, 2);
  };
  var end = function() {
    ended = true;
    if (!timer) flush();
  };
  process.stdin.on('data', function(chunk) {
    backlog.push(chunk);
    if (!timer) flush();
  });
  process.stdin.on('end', end);
  process.stdin.on('error', end);
});

size_t readRing(char *buffer, size_t size) {
    int *words = ring.words;
    const unsigned read = unsigned(__atomic_load_n(&words[1], __ATOMIC_SEQ_CST));
    for (;;) {
        // Loaded first: whatever happens after, the wait sees it changed.
        const int events = __atomic_load_n(&words[3], __ATOMIC_SEQ_CST);
        const unsigned written = unsigned(__atomic_load_n(&words[0], __ATOMIC_SEQ_CST));
        if (written != read) {
            size_t n = written - read;
            if (n > size) n = size;
            for (size_t i = 0; i < n; i++) buffer[i] = char(ring.bytes[(read + i) % RING_BYTES]);
            __atomic_store_n(&words[1], int(read + unsigned(n)), __ATOMIC_SEQ_CST);
            return n;
        }
        if (__atomic_load_n(&words[2], __ATOMIC_SEQ_CST)) return 0;
        __builtin_wasm_memory_atomic_wait32(&words[3], events, -1);
    }
}

} // namespace

// Where the page finds the ring in the memory it shares with the program.
extern "C" EMSCRIPTEN_KEEPALIVE void *quorvaneInputRing() { return &ring; }
#else
// Without threads nothing else waits on the program: node's own blocking
// read will do. Written through the memory's current buffer.
EM_JS(int, webReadNode, (char *buffer, int size), {
  var fs = require('fs');
  var bytes = Buffer.alloc(size);
  for (;;) {
    try {
      var n = fs.readSync(0, bytes, 0, size, null);
      new Uint8Array(wasmMemory.buffer, buffer, n).set(bytes.subarray(0, n));
      return n;
    } catch (e) {
      if (e.code === 'EAGAIN') {
        // An input left non-blocking: a short wait, then again.
        Atomics.wait(new Int32Array(new SharedArrayBuffer(4)), 0, 0, 5);
        continue;
      }
      return 0; // the end, or an input that broke
    }
  }
});

EM_JS(int, webReadGiven, (char *buffer, int size), {
  if (!Module.quorvaneGiven) {
    Module.quorvaneGiven = new TextEncoder().encode(Module.quorvaneInput || "");
    Module.quorvaneTaken = 0;
  }
  var given = Module.quorvaneGiven;
  var n = Math.min(size, given.length - Module.quorvaneTaken);
  HEAPU8.set(given.subarray(Module.quorvaneTaken, Module.quorvaneTaken + n), buffer);
  Module.quorvaneTaken += n;
  return n;
});
#endif

void makeStreamsUnbuffered() { setvbuf(stdout, nullptr, _IONBF, 0); }

// Under node the interrupt would end the program: node's main thread, the
// only one signals reach, is told to ignore it. A page sends no signals.
void ignoreInterrupt() {
    MAIN_THREAD_EM_ASM({
        if (typeof ENVIRONMENT_IS_NODE !== 'undefined' && ENVIRONMENT_IS_NODE) process.on('SIGINT', function() {});
    });
}

bool outputIsTerminal() { return webOutputIsTerminal() != 0; }

size_t readInputBytes(char *buffer, size_t size) {
#ifdef __EMSCRIPTEN_PTHREADS__
    // Under node the ring is fed from the first read on; a page feeds it itself.
    static bool fed = false;
    if (!fed && webIsNode()) MAIN_THREAD_EM_ASM({ webFeedRingFromNode($0, $1); }, &ring, RING_BYTES);
    fed = true;
    return readRing(buffer, size);
#else
    const int most = int(size < 65536 ? size : 65536);
    return size_t(webIsNode() ? webReadNode(buffer, most) : webReadGiven(buffer, most));
#endif
}

uint64_t monotonicMs() {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return uint64_t(now.tv_sec) * 1000 + uint64_t(now.tv_nsec) / 1000000;
}

uint64_t monotonicMicros() {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return uint64_t(now.tv_sec) * 1000000 + uint64_t(now.tv_nsec) / 1000;
}

// The memory of WebAssembly only grows: a table given back stays with the
// program for the next one.
void *allocateTableMemory(size_t bytes) { return bytes ? calloc(bytes, 1) : nullptr; }

void releaseTableMemory(void *start, size_t) { free(start); }

// The memory of WebAssembly has no pages to advise.
void adviseLargePageRange(void *, size_t) {}

// No library that would need it runs here.
int holdErrorStream() { return -1; }
void releaseErrorStream(int) {}
