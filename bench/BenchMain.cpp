// The benchmark program's own main: the shared test-support library carries the tests' main,
// which the linker would otherwise take first.
#include <benchmark/benchmark.h>

BENCHMARK_MAIN();
