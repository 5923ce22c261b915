// The platform layer on Windows.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <csignal>
#include <cstdio>
#include <vector>

#include "platform.h"

void makeStreamsUnbuffered() {
    // Output and error in binary mode: lines end in "\n" as on every other system,
    // which the interfaces read and a console shows alike. Input read from
    // a pipe or file in binary mode too, so that a stray Ctrl+Z byte is a
    // byte and not the end of input; typed at a console it stays in text
    // mode, which turns the console's "\r\n" into "\n".
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    DWORD mode;
    if (!GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode)) _setmode(_fileno(stdin), _O_BINARY);
    setvbuf(stdout, nullptr, _IONBF, 0);
    // Standard error too: this runtime otherwise holds back the last line
    // end of a message until the next one.
    setvbuf(stderr, nullptr, _IONBF, 0);
}

void ignoreInterrupt() { signal(SIGINT, SIG_IGN); }

bool outputIsTerminal() {
    DWORD mode;
    return GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
}

// Through the C runtime's descriptor, not the handle: it keeps the mode that
// makeStreamsUnbuffered chose, and so turns a console's "\r\n" into "\n".
size_t readInputBytes(char *buffer, size_t size) {
    const int n = _read(0, buffer, unsigned(size < 65536 ? size : 65536));
    return n > 0 ? size_t(n) : 0;
}

// The performance counter in units of 1/unitsPerSecond of a second, split
// so that the product cannot overflow.
static uint64_t counterIn(uint64_t unitsPerSecond) {
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    const uint64_t ticks = uint64_t(now.QuadPart), perSecond = uint64_t(frequency.QuadPart);
    return ticks / perSecond * unitsPerSecond + ticks % perSecond * unitsPerSecond / perSecond;
}

uint64_t monotonicMs() { return counterIn(1000); }

uint64_t monotonicMicros() { return counterIn(1000000); }

// Committed memory reads as zero and is backed by pages only when touched.
void *allocateTableMemory(size_t bytes) {
    if (bytes == 0) return nullptr;
    return VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

void releaseTableMemory(void *start, size_t) {
    if (start) VirtualFree(start, 0, MEM_RELEASE);
}

// Large pages on Windows need a privilege that a user rarely holds, and
// memory allocated for them at once; the tables get small pages.
void adviseLargePageRange(void *, size_t) {}

// No library that would need it runs on this system.
int holdErrorStream() { return -1; }
void releaseErrorStream(int) {}
