// The platform layer on Linux and other POSIX systems.
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <ctime>

#include "platform.h"

void makeStreamsUnbuffered() {
    setvbuf(stdout, nullptr, _IONBF, 0);
}

void ignoreInterrupt() { signal(SIGINT, SIG_IGN); }

bool outputIsTerminal() { return isatty(STDOUT_FILENO); }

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

void adviseLargePageRange(void *start, size_t bytes) {
#ifdef MADV_HUGEPAGE
    // Only advice: where the system declines, the memory works as before.
    madvise(start, bytes, MADV_HUGEPAGE);
#else
    (void)start;
    (void)bytes;
#endif
}
