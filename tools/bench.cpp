// The search benchmark and the engine's signature (search/bench.cpp), as a
// tool of its own. Usage: quorvane-bench [depth].
#include <cstdlib>

#include "search/search.h"

int main(int argc, char **argv) { return runBench(argc > 1 ? atoi(argv[1]) : BENCH_DEFAULT_DEPTH); }
