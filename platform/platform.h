// What the engine asks of the system it runs on. Each system has its own
// source file (posix.cpp, windows.cpp, web.cpp); the build picks one.
// Nothing above this folder includes a system header.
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
// Up to size bytes of standard input, as much as one read of the system
// gives: it blocks until at least one byte has come. 0 at the end of input,
// or when the input broke.
size_t readInputBytes(char *buffer, size_t size);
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

// Standard error sent nowhere until the matching release, for a library
// call whose messages are no news to the user; the value is what release
// needs to put the stream back.
int holdErrorStream();
void releaseErrorStream(int held);
