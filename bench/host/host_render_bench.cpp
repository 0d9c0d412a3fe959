// Every effect rendered as a host renders it: full HD, the effect's defaults,
// mid-transition, the natural picture, frame after frame, with the process's
// heap as it comes (no steady-state setting). Natively the effects come from
// the library's own code; the Windows build loads Tintwell.dll beside the
// program through its published export, GetEffectsLibrary, so that its
// attach chooses the processor builds and its own C runtime's heap serves it.
// Natively, "faults" counts the page faults of one render (wine reports none).
#include <benchmark/benchmark.h>

#include <cstdio>

#include "bench/effects/natural_picture.h"
#include "effects/engine/contracts.h"
#include "tests/effects/support/default_params.h"
#include "tests/effects/support/fake_host.h"
#include "tests/effects/support/test_frames.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/resource.h>

#include "effects/engine/effect_factory.h"
#include "effects/engine/primitives_start.h"
#endif

namespace {

#if defined(_WIN32)
tw::IEffectLibrary* library = nullptr;

// The library beside this program, as an adapter's link finds it.
bool OpenLibrary() {
  wchar_t path[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return false;
  wchar_t* slash = wcsrchr(path, L'\\');
  if (!slash || slash - path + 13 >= MAX_PATH) return false;
  wcscpy(slash + 1, L"Tintwell.dll");
  HMODULE module = LoadLibraryW(path);
  if (!module) return false;
  using GetLibrary = tw::IEffectLibrary* (*)();
  auto entry = reinterpret_cast<GetLibrary>(reinterpret_cast<void*>(GetProcAddress(module, "GetEffectsLibrary")));
  library = entry ? entry() : nullptr;
  return library != nullptr;
}

tw::IVideoEffect* CreateEffect(int32_t index) { return library->CreateEffect(index); }
#else
bool OpenLibrary() {
  tw::StartImagePrimitives();
  return true;
}

tw::IVideoEffect* CreateEffect(int32_t index) { return tw::NewEffect(index); }

uint64_t PageFaults() {
  rusage usage = {};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<uint64_t>(usage.ru_minflt) + static_cast<uint64_t>(usage.ru_majflt);
}
#endif

// The argument is the effect's index; scripts/bench-table reads these.
void BM_HostRender(benchmark::State& state) {
  tw::testing::TestFrame from(1920, 1080, tw::kFormatBgra8), to(1920, 1080, tw::kFormatBgra8),
      out(1920, 1080, tw::kFormatBgra8);
  tw::bench::FillNatural(from, 0);
  tw::bench::FillNatural(to, 1);
  tw::IVideoEffect* effect = CreateEffect(static_cast<int32_t>(state.range(0)));
  if (!effect) {
    state.SkipWithError("no effect");
    return;
  }
  tw::testing::FakeVideoHost host(tw::testing::DefaultParams(effect));
  const tw::TimeRecord time = tw::testing::TimeAt(0.5);
  // The transition's first frame is a host's first render: the ones after
  // it are measured.
  effect->Render(&host, &from.descriptor, &to.descriptor, &out.descriptor, &time);
#if !defined(_WIN32)
  const uint64_t faultsBefore = PageFaults();
#endif
  for (auto _ : state) {
    benchmark::DoNotOptimize(effect->Render(&host, &from.descriptor, &to.descriptor, &out.descriptor, &time));
    host.paramCalls.clear();
  }
#if !defined(_WIN32)
  state.counters["faults"] =
      benchmark::Counter(static_cast<double>(PageFaults() - faultsBefore), benchmark::Counter::kAvgIterations);
#endif
  state.SetLabel(effect->GetName());
  effect->Release();
}
BENCHMARK(BM_HostRender)->DenseRange(0, tw::kEffectCount - 1, 1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (!OpenLibrary()) {
    std::fprintf(stderr, "Tintwell.dll could not be loaded\n");
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
#if defined(_WIN32)
  library->Release();
#endif
  return 0;
}
