// What the engine asks of the system it runs on. Each system has its own
// source file (posix.cpp, windows.cpp); the build picks one. Nothing above
// this folder includes a system header.
#pragma once

#include <cstddef>
#include <cstdint>

// Standard output without a library buffer, so that each line reaches the
// interface as it is written, and both streams byte for byte: an interface
// reads and writes "\n" line ends.
void makeStreamsUnbuffered();
// The interrupt signal (Ctrl+C at a console, or sent by an interface) is
// ignored: only "quit" or the end of input ends the program.
void ignoreInterrupt();
// True when standard output is a terminal or console, not a pipe or file.
bool outputIsTerminal();
// Milliseconds of a monotonic clock, from an arbitrary origin.
uint64_t monotonicMs();
// Microseconds of the same clock, for the benchmark's sums.
uint64_t monotonicMicros();

// Alignment of a table that the system may back with large pages, and the
// advice to do so; where the system has no such advice it is a cache line
// and the advice does nothing.
#ifdef _WIN32
constexpr size_t LARGE_PAGE_ALIGNMENT = 64;
#else
constexpr size_t LARGE_PAGE_ALIGNMENT = size_t(1) << 21;
#endif
void adviseLargePageRange(void *start, size_t bytes);
