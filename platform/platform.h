// What the engine asks of the system it runs on. Each system has its own
// source file (posix.cpp, windows.cpp); the build picks one. Nothing above
// this folder includes a system header.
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

// Zero-filled memory for a large table, straight from the system: nothing
// is touched, so pages are only backed once used, and where the system has
// large pages they are asked for (nearly every probe of such a table misses
// the caches, and with small pages the TLB too). Aligned for 64-bit words.
// nullptr when the system refuses. releaseTableMemory gives it back, with
// the bytes it was allocated with.
void *allocateTableMemory(size_t bytes);
void releaseTableMemory(void *start, size_t bytes);
// Asks again for large pages under such memory; where the system has no
// such advice it does nothing.
void adviseLargePageRange(void *start, size_t bytes);
