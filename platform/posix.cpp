// The platform layer on Linux and other POSIX systems.
#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <ctime>

#include "platform.h"

void makeStreamsUnbuffered() {
    setvbuf(stdout, nullptr, _IONBF, 0);
    setvbuf(stdin, nullptr, _IONBF, 0);
}

void ignoreInterrupt() { signal(SIGINT, SIG_IGN); }

bool outputIsTerminal() { return isatty(STDOUT_FILENO); }

bool inputWaiting() {
    struct pollfd in = {STDIN_FILENO, POLLIN, 0};
    int r;
    do r = poll(&in, 1, 0); while (r < 0 && errno == EINTR);
    // A closed or broken input counts as waiting, so that the reader meets it.
    if (r < 0) return true;
    return (in.revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) != 0;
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

void adviseLargePageRange(void *start, size_t bytes) {
#ifdef MADV_HUGEPAGE
    // Only advice: where the system declines, the memory works as before.
    madvise(start, bytes, MADV_HUGEPAGE);
#else
    (void)start;
    (void)bytes;
#endif
}

int holdErrorStream() {
    fflush(stderr);
    const int held = dup(STDERR_FILENO);
    const int nowhere = open("/dev/null", O_WRONLY);
    if (nowhere >= 0) {
        dup2(nowhere, STDERR_FILENO);
        close(nowhere);
    }
    return held;
}

void releaseErrorStream(int held) {
    if (held < 0) return;
    fflush(stderr);
    dup2(held, STDERR_FILENO);
    close(held);
}
