// The platform layer on Linux and other POSIX systems.
#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "platform.h"

void makeStreamsUnbuffered() {
    setvbuf(stdout, nullptr, _IONBF, 0);
}

void ignoreInterrupt() { signal(SIGINT, SIG_IGN); }

bool outputIsTerminal() { return isatty(STDOUT_FILENO); }

size_t readInputBytes(char *buffer, size_t size) {
    for (;;) {
        const ssize_t n = read(STDIN_FILENO, buffer, size);
        if (n >= 0) return size_t(n);
        if (errno == EINTR) continue;
        // An input left non-blocking by whoever started the engine: wait for it.
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            struct pollfd in = {STDIN_FILENO, POLLIN, 0};
            if (poll(&in, 1, -1) >= 0 || errno == EINTR) continue;
        }
        return 0;
    }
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

#if defined(MAP_ANONYMOUS) && !defined(__EMSCRIPTEN__)
// Large pages are 2 MiB where the system has them; memory aligned to that
// can be backed by them from its first byte.
static constexpr size_t LARGE_PAGE = size_t(1) << 21;

static size_t wholePages(size_t bytes) {
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    return (bytes + page - 1) / page * page;
}

void *allocateTableMemory(size_t bytes) {
    if (bytes == 0 || bytes > SIZE_MAX - 2 * LARGE_PAGE) return nullptr;
    const size_t size = wholePages(bytes);
    // Mapped a large page longer, then trimmed at both ends to an aligned start.
    const size_t padded = size + LARGE_PAGE;
    void *raw = mmap(nullptr, padded, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) return nullptr;
    const uintptr_t start = (uintptr_t(raw) + LARGE_PAGE - 1) & ~uintptr_t(LARGE_PAGE - 1);
    const size_t head = start - uintptr_t(raw);
    if (head) munmap(raw, head);
    if (padded - head > size) munmap(reinterpret_cast<void *>(start + size), padded - head - size);
    adviseLargePageRange(reinterpret_cast<void *>(start), size);
    return reinterpret_cast<void *>(start);
}

void releaseTableMemory(void *start, size_t bytes) {
    if (start) munmap(start, wholePages(bytes));
}
#else
// Where there is no anonymous mapping, the C library's zeroed memory.
void *allocateTableMemory(size_t bytes) { return bytes ? calloc(bytes, 1) : nullptr; }

void releaseTableMemory(void *start, size_t) { free(start); }
#endif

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
