// The in-tree transcendental functions beside the system library's, on
// arguments in the ranges the pixel code uses.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "primitives/core/portable_math.h"

namespace {

using Binary = double (*)(double, double);

// 1024 argument pairs spread evenly over [x0, x1] and [y0, y1].
std::vector<double> Arguments(double x0, double x1, double y0, double y1) {
  // Builds pairs stored interleaved, x then y. Since 617 and 389 are odd, i * 617 % 1024 and i *
  // 389 % 1024 each visit all 1024 residues once, in a scrambled order. The + 0.5 centres each
  // value in its bin; for example, i = 1 gives t = 617.5 / 1024 ≈ 0.603.
  std::vector<double> a;
  for (int i = 0; i < 1024; ++i) {
    const double t = (i * 617 % 1024 + 0.5) / 1024, u = (i * 389 % 1024 + 0.5) / 1024;
    a.push_back(x0 + (x1 - x0) * t);
    a.push_back(y0 + (y1 - y0) * u);
  }
  return a;
}

// The sum is passed to DoNotOptimize so that no call can be removed. Each iteration makes a.size()
// / 2 = 1024 calls, which is what the items count.
void Run(benchmark::State& state, Binary f, std::vector<double> a) {
  for (auto _ : state) {
    double sum = 0;
    for (size_t i = 0; i < a.size(); i += 2) sum += f(a[i], a[i + 1]);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(a.size() / 2));
}

// With y0 = y1 = 0, every second element is 0, and the one-argument wrappers ignore it.
const std::vector<double> kExpArgs = Arguments(-20, 20, 0, 0);
const std::vector<double> kLogArgs = Arguments(1e-3, 1e3, 0, 0);
const std::vector<double> kPowArgs = Arguments(0, 1, 1, 4);
const std::vector<double> kTrigArgs = Arguments(-10, 10, 0, 0);
// Very large arguments, where sine's argument reduction must do far more work than in the [-10,
// 10] range.
const std::vector<double> kHugeArgs = Arguments(1e22, 1e23, 0, 0);
const std::vector<double> kAtan2Args = Arguments(-10, 10, -10, 10);

// The captureless lambdas convert to the Binary pointer type. tw::pm::Pow and tw::pm::Atan2 are
// passed directly, while the std functions are wrapped because they are overloaded.
BENCHMARK_CAPTURE(Run, Exp, [](double x, double) { return tw::pm::Exp(x); }, kExpArgs);
BENCHMARK_CAPTURE(Run, StdExp, [](double x, double) { return std::exp(x); }, kExpArgs);
BENCHMARK_CAPTURE(Run, Log, [](double x, double) { return tw::pm::Log(x); }, kLogArgs);
BENCHMARK_CAPTURE(Run, StdLog, [](double x, double) { return std::log(x); }, kLogArgs);
BENCHMARK_CAPTURE(Run, Pow, tw::pm::Pow, kPowArgs);
BENCHMARK_CAPTURE(Run, StdPow, [](double x, double y) { return std::pow(x, y); }, kPowArgs);
BENCHMARK_CAPTURE(Run, Sin, [](double x, double) { return tw::pm::Sin(x); }, kTrigArgs);
BENCHMARK_CAPTURE(Run, StdSin, [](double x, double) { return std::sin(x); }, kTrigArgs);
BENCHMARK_CAPTURE(Run, Cos, [](double x, double) { return tw::pm::Cos(x); }, kTrigArgs);
BENCHMARK_CAPTURE(Run, StdCos, [](double x, double) { return std::cos(x); }, kTrigArgs);
BENCHMARK_CAPTURE(Run, SinHuge, [](double x, double) { return tw::pm::Sin(x); }, kHugeArgs);
BENCHMARK_CAPTURE(Run, StdSinHuge, [](double x, double) { return std::sin(x); }, kHugeArgs);
// In each pair, the first element goes to y and the second to x, matching atan2's argument order.
BENCHMARK_CAPTURE(Run, Atan2, tw::pm::Atan2, kAtan2Args);
BENCHMARK_CAPTURE(Run, StdAtan2, [](double y, double x) { return std::atan2(y, x); }, kAtan2Args);

}  // namespace
