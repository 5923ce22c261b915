// What the engine asks of the system it runs on. Each system has its own
// source file (posix.cpp, windows.cpp, web.cpp); the build picks one.
// Nothing above this folder includes a system header.
#pragma once

#include <cstddef>
#include <cstdint>

// Standard input and output without library buffers, and byte for byte:
// the input poll asks the system whether bytes wait, which would miss bytes
// already read into a buffer, and an interface reads "\n" line ends.
void makeStreamsUnbuffered();
// The interrupt signal (Ctrl+C at a console, or sent by an interface) is
// ignored: only "quit" or the end of input ends the program.
void ignoreInterrupt();
// True when standard output is a terminal or console, not a pipe or file.
bool outputIsTerminal();
// True when a read of standard input would not block: bytes wait on the
// pipe, a line waits at the console, or the input has ended or broken (so
// that the reader meets the end). Never blocks and never consumes input.
bool inputWaiting();
// Milliseconds of a monotonic clock, from an arbitrary origin.
uint64_t monotonicMs();
// Microseconds of the same clock, for the benchmark's sums.
uint64_t monotonicMicros();

// Alignment of a table that the system may back with large pages, and the
// advice to do so; where the system has no such advice it is a cache line
// and the advice does nothing.
#if defined(_WIN32) || defined(__EMSCRIPTEN__)
constexpr size_t LARGE_PAGE_ALIGNMENT = 64;
#else
constexpr size_t LARGE_PAGE_ALIGNMENT = size_t(1) << 21;
#endif
void adviseLargePageRange(void *start, size_t bytes);
