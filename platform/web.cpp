// The platform layer under WebAssembly (emscripten): node on a command line,
// or a Web Worker of a page. Standard input is the JavaScript of
// web/engine-io.js, which knows whether a line waits; the C library's own
// poll would call input always ready there and block the search on it.
#include <emscripten.h>

#include <csignal>
#include <cstdio>
#include <ctime>

#include "platform.h"

// Defined in web/engine-io.js, which the link puts before the runtime.
EM_JS(int, webInputWaiting, (), { return Module.quorvaneInputWaiting() ? 1 : 0; });
EM_JS(int, webOutputIsTerminal, (), { return Module.quorvaneOutputIsTerminal() ? 1 : 0; });
EM_JS(void, webIgnoreInterrupt, (), {
  if (ENVIRONMENT_IS_NODE) process.on('SIGINT', () => {});
});

void makeStreamsUnbuffered() {
    setvbuf(stdout, nullptr, _IONBF, 0);
    setvbuf(stdin, nullptr, _IONBF, 0);
}

// Under node the interrupt would end the program: node is told to ignore it.
// A page sends no signals.
void ignoreInterrupt() { webIgnoreInterrupt(); }

bool outputIsTerminal() { return webOutputIsTerminal() != 0; }

bool inputWaiting() { return webInputWaiting() != 0; }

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

// The memory of WebAssembly has no pages to advise.
void adviseLargePageRange(void *, size_t) {}
