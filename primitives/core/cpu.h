// Processor identification and the one-time choice of the primitive builds.
#pragma once
#include <cstdint>

#include "primitives/core/dispatch.h"

namespace prim {

// Where CPUID answers come from: the processor, or a table in tests.
class CpuidSource {
 public:
  virtual bool HasCpuid() const = 0;
  // Stores EAX, EBX, ECX, EDX of the leaf and subleaf.
  virtual void Query(uint32_t registers[4], uint32_t leaf, uint32_t subleaf) const = 0;

 protected:
  ~CpuidSource() = default;
};

// The processor this code runs on.
const CpuidSource& HardwareCpuid();

void CpuidQuery(uint32_t registers[4], uint32_t leaf, uint32_t subleaf);
bool HasCpuid();
bool IsGenuineIntel();
bool IsGenuineIntel(const CpuidSource& cpu);

// Processor type code, and the dispatch column it selects.
int32_t DetectCpuType();
int32_t DetectCpuType(const CpuidSource& cpu);
int32_t CpuTypeColumn(int32_t typeCode);

// Processor data gathered once; QueryCpu answers 28 (SSE) and 29 (SSE2).
struct CpuProbe {
  int32_t result = -1;  // -1: no CPUID
  char vendor[13] = {};
  uint32_t signature = 0;
  uint32_t features = 0;  // EDX of leaf 1
  uint32_t extendedFeatures = 0;  // EDX of leaf 0x80000001
  char brand[49] = {};
  uint32_t cacheWords[4] = {};  // ECX and EDX of leaves 0x80000005 and 0x80000006
};
CpuProbe ProbeCpu(const CpuidSource& cpu);
int32_t ProbeCpu();
uint32_t QueryCpu(int32_t query);
uint32_t QueryCpu(const CpuProbe& probe, int32_t query);

Status InitCpuVariantIndex();
Status InitCpuVariantIndex(const CpuidSource& cpu);

// Column installed by the last successful Waterfall; 0 until one succeeds.
extern int32_t WaterfallSelectedBuild;
bool WaterfallSelectBuilds(uint32_t processorClass);

// The one-time choice, run when the effects library is attached.
void InitImagePrimitives();
void InitImagePrimitives(const CpuidSource& cpu);

// Shown when no complete column of builds exists. The Windows builds beep and
// show a message box; tests replace it.
using FailureNotifier = void (*)(const char* text, const char* title);
extern FailureNotifier WaterfallFailureNotifier;
void ShowPrimitivesFailure(const char* text, const char* title);

}  // namespace prim
