// The benchmarks' entry: the primitive builds are chosen first, as the library
// does when a host attaches it, so every benchmark measures what ships.
#include <benchmark/benchmark.h>

#include "effects/engine/primitives_start.h"

int main(int argc, char** argv) {
  tw::StartImagePrimitives();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
