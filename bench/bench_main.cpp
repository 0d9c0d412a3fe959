// The benchmarks' entry: the primitive builds are chosen first, as the library
// does when a host attaches it, so every benchmark measures what ships.
//
// The C heap is held in its steady state: freed blocks stay with the process
// instead of going back to the system. Otherwise whether a render's fresh
// work images cost page faults depends on the heap's history (the order the
// benchmarks ran in), and on this virtual machine those faults can triple a
// render's time: the timings would measure the neighbours, not the pixels.
//
// Under valgrind the processor probe reads the emulator's answers and the
// start chooses the generic builds; TW_BENCH_PROCESSOR_CLASS=2 then installs
// the SSE2 column, so that an instruction count profiles what ships.
#include <benchmark/benchmark.h>

#include <cstdlib>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "effects/engine/primitives_start.h"
#include "primitives/core/cpu.h"

int main(int argc, char** argv) {
#if defined(__GLIBC__)
  mallopt(M_MMAP_MAX, 0);
  mallopt(M_TRIM_THRESHOLD, -1);
#endif
  tw::StartImagePrimitives();
  if (const char* processorClass = std::getenv("TW_BENCH_PROCESSOR_CLASS"))
    prim::WaterfallSelectBuilds(static_cast<uint32_t>(std::atoi(processorClass)));
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
