/*
 * Reads the processor through CPUID and chooses which build of each primitive is used.
 * InitCpuVariantIndex turns a detected type code into a column in CpuVariantIndex. When that
 * reports no CPUID or a non-GenuineIntel vendor, InitImagePrimitives derives a class from the SSE
 * and SSE2 bits, and WaterfallSelectBuilds fills every record's slot from the first column that
 * has builds for all records. Every query goes through a CpuidSource, so another source can
 * replace the hardware. ForceBuildColumn overrides both choices by setting the column and every
 * slot directly.
 */
#include "primitives/core/cpu.h"

#include <cpuid.h>

#include <cstring>

#include "primitives/core/waterfall_records.h"

namespace prim {

// Set by InitCpuVariantIndex and ForceBuildColumn; 0 until then.
int32_t CpuVariantIndex = 0;
// Nonzero only after the Waterfall accepts a column above 0, and a nonzero value makes
// InitImagePrimitives skip the Waterfall.
int32_t WaterfallSelectedBuild = 0;
FailureNotifier WaterfallFailureNotifier = ShowPrimitivesFailure;

namespace {

class Hardware final : public CpuidSource {
 public:
  bool HasCpuid() const override {
    // Flips the ID flag on 32-bit processors; always true in 64-bit mode.
    return __get_cpuid_max(0, nullptr) != 0;
  }
  void Query(uint32_t r[4], uint32_t leaf, uint32_t subleaf) const override {
    __cpuid_count(leaf, subleaf, r[0], r[1], r[2], r[3]);
  }
};

const Hardware hardware;

// Returns bit `bit` of `word` as 0 or 1.
bool Bit(uint32_t word, int bit) { return (word >> bit) & 1u; }

// Columns of the processor classes tried by the Waterfall, ended by 4.
const int32_t WaterfallPreferences[4][5] = {
    {0, 4, 0, 0, 0},
    {1, 0, 4, 0, 0},
    {2, 1, 0, 4, 0},
    {3, 2, 1, 0, 4},
};

}  // namespace

const CpuidSource& HardwareCpuid() { return hardware; }

void CpuidQuery(uint32_t registers[4], uint32_t leaf, uint32_t subleaf) {
  hardware.Query(registers, leaf, subleaf);
}
bool HasCpuid() { return hardware.HasCpuid(); }
bool IsGenuineIntel() { return IsGenuineIntel(hardware); }

bool IsGenuineIntel(const CpuidSource& cpu) {
  if (!cpu.HasCpuid()) return false;
  uint32_t r[4];
  cpu.Query(r, 0, 0);
  char vendor[12];
  // The vendor string is the bytes of EBX, EDX and ECX in that order, compared as 12 bytes with no
  // terminator.
  std::memcpy(vendor, &r[1], 4);
  std::memcpy(vendor + 4, &r[3], 4);
  std::memcpy(vendor + 8, &r[2], 4);
  return std::memcmp(vendor, "GenuineIntel", 12) == 0;
}

int32_t DetectCpuType() { return DetectCpuType(hardware); }

int32_t DetectCpuType(const CpuidSource& cpu) {
  if (!cpu.HasCpuid()) return 0;
  uint32_t r[4];
  cpu.Query(r, 1, 0);
  const uint32_t eax = r[0], ebx = r[1], ecx = r[2], edx = r[3];
  int32_t model = (eax >> 4) & 0xF;
  int32_t family = (eax >> 8) & 0xF;
  const int32_t extModel = (eax >> 16) & 0xF;
  const int32_t extFamily = (eax >> 20) & 0xFF;
  const bool sse3 = Bit(ecx, 0), ssse3 = Bit(ecx, 9), sse41 = Bit(ecx, 19), sse42 = Bit(ecx, 20);
  const bool sse = Bit(edx, 25), sse2 = Bit(edx, 26), bit30 = Bit(edx, 30);
  // Needs EDX bit 28 and a nonzero value in EBX bits 17..23.
  const bool multiThreaded = Bit(edx, 28) && ((ebx >> 17) & 0x7F) != 0;

  cpu.Query(r, 0x80000000u, 0);
  bool mode64 = false;
  // The extended leaf is read only when the reported highest leaf has a bit other than the top one
  // set.
  if (r[0] & 0x7FFFFFFFu) {
    cpu.Query(r, 0x80000001u, 0);
    mode64 = Bit(r[3], 29);
  }

  cpu.Query(r, 0, 0);
  uint32_t cores = 1;
  if (r[0] >= 4) {
    cpu.Query(r, 4, 0);
    // Leaf 4 gives EAX bits 26..31 plus one.
    cores = (r[0] >> 26) + 1;
  }

  // Worked example: family 6, model 10, extended model 1 gives model 26, which returns 35 and maps
  // to column 5.
  if (family == 6 || family == 15) model += 16 * extModel;
  if (family == 15) family = 15 + extFamily;

  // Intel models are matched first; unmatched models and other vendors fall through to feature
  // codes 64..69, where the highest feature present wins, and to 96 when only 64-bit mode is
  // present.
  if (IsGenuineIntel(cpu)) {
    if (bit30) return family == 7 ? 16 : 17;
    if (family == 5) {
      if (model == 1 || model == 2) return 1;
      if (model == 4) return 2;
    } else if (family == 6) {
      switch (model) {
        case 1: return 3;
        case 3: case 5: case 6: return 4;
        case 7: case 8: case 10: case 11: return 5;
        case 9: case 13: return 9;
        case 14: return cores <= 1 ? 10 : 11;
        case 15: return cores <= 2 ? 33 : 34;
        case 23: return 68;
        case 26: return 35;
        case 28: return 36;
        default: break;
      }
    } else if (family == 15) {
      if (sse3) return mode64 ? 32 : 8;
      return multiThreaded ? 7 : 6;
    }
  }
  if (sse42) return 69;
  if (sse41) return 68;
  if (ssse3) return 67;
  if (sse3) return 66;
  if (sse2) return 65;
  if (sse) return 64;
  if (mode64) return 96;
  return 0;
}

// Codes not listed, such as 1..4 or 96, give column 0; 67 (SSSE3 without Intel model data) gives
// 4.
int32_t CpuTypeColumn(int32_t code) {
  switch (code) {
    case 5: case 16: case 17: case 64: return 1;
    case 6: case 7: case 9: case 65: return 2;
    case 8: case 10: case 11: case 32: case 66: return 3;
    case 33: case 34: case 36: case 67: return 4;
    case 35: case 68: case 69: return 5;
    default: return 0;
  }
}

CpuProbe ProbeCpu(const CpuidSource& cpu) {
  CpuProbe probe;
  if (!cpu.HasCpuid()) return probe;
  uint32_t r[4];
  cpu.Query(r, 0, 0);
  std::memcpy(probe.vendor, &r[1], 4);
  std::memcpy(probe.vendor + 4, &r[3], 4);
  std::memcpy(probe.vendor + 8, &r[2], 4);
  // 1 means CPUID answered; QueryCpu treats a result of -1 as no data.
  probe.result = 1;
  if (r[0] == 0) return probe;
  cpu.Query(r, 1, 0);
  probe.signature = r[0];
  probe.features = r[3];
  cpu.Query(r, 0x80000000u, 0);
  const uint32_t highest = r[0];
  // Brand and cache leaves are read only up to the highest extended leaf reported.
  if (highest >= 0x80000001u) {
    for (uint32_t leaf = 0x80000002u; leaf <= 0x80000004u && leaf <= highest; ++leaf) {
      cpu.Query(r, leaf, 0);
      std::memcpy(probe.brand + 16 * (leaf - 0x80000002u), r, 16);
    }
    for (uint32_t leaf = 0x80000005u; leaf <= 0x80000006u && leaf <= highest; ++leaf) {
      cpu.Query(r, leaf, 0);
      probe.cacheWords[2 * (leaf - 0x80000005u)] = r[2];
      probe.cacheWords[2 * (leaf - 0x80000005u) + 1] = r[3];
    }
    cpu.Query(r, 0x80000001u, 0);
    probe.extendedFeatures = r[3];
  }
  return probe;
}

int32_t ProbeCpu() { return ProbeCpu(hardware).result; }

uint32_t QueryCpu(const CpuProbe& probe, int32_t query) {
  if (probe.result == -1) return 0;
  switch (query) {
    // Queries 28 and 29 are the SSE and SSE2 bits of leaf 1 EDX; any other query answers 0.
    case 28: return Bit(probe.features, 25);
    case 29: return Bit(probe.features, 26);
    default: return 0;
  }
}

uint32_t QueryCpu(int32_t query) {
  // Gathered on the first call, during the library's attach.
  static const CpuProbe probe = ProbeCpu(hardware);
  return QueryCpu(probe, query);
}

Status InitCpuVariantIndex(const CpuidSource& cpu) {
  CpuVariantIndex = CpuTypeColumn(DetectCpuType(cpu));
  // The column is set whatever the vendor; the status reports only the vendor check.
  return cpu.HasCpuid() && IsGenuineIntel(cpu) ? StatusOk : StatusNotGenuineIntelCpu;
}

Status InitCpuVariantIndex() { return InitCpuVariantIndex(hardware); }

bool WaterfallSelectBuilds(uint32_t processorClass) {
  // Classes above 3 go straight to the failure notice.
  if (processorClass <= 3) {
    // Columns are tried in the class's row until the 4 marker; class 2 tries 2, then 1, then 0.
    for (const int32_t column : WaterfallPreferences[processorClass]) {
      if (column == 4) break;
      bool complete = true;
      // A column is accepted only if every record has a build there; slots are written during the
      // scan, so a rejected column's builds stay in earlier slots until the next column overwrites
      // them.
      for (int i = 0; i < WaterfallRecordCount && complete; ++i) {
        const WaterfallRecord& record = WaterfallRecords[i];
        if (record.builds[column]) {
          *record.slot = record.builds[column];
        } else {
          complete = false;
        }
      }
      if (complete) {
        WaterfallSelectedBuild = column;
        return true;
      }
    }
  }
  // Reached when no column in the row is complete.
  WaterfallFailureNotifier(" No primitives build matching the CPU was found during the Waterfall",
                           "Set primitives library error");
  return false;
}

void InitImagePrimitives(const CpuidSource& cpu) {
  // The Waterfall runs only when the vendor check fails.
  if (InitCpuVariantIndex(cpu) == StatusOk) return;
  if (WaterfallSelectedBuild != 0) return;
  const CpuProbe probe = ProbeCpu(cpu);
  // Class 2 when SSE2 is present, 1 when only SSE is, otherwise 0.
  const uint32_t processorClass = QueryCpu(probe, 29) ? 2 : QueryCpu(probe, 28) ? 1 : 0;
  WaterfallSelectBuilds(processorClass);
}

void InitImagePrimitives() { InitImagePrimitives(hardware); }

void ForceBuildColumn(int column) {
  CpuVariantIndex = column;
  // Columns past the Waterfall's range are clamped to its last column, and a record with no build
  // there falls back to column 0.
  const int waterfallColumn = column < kWaterfallColumns ? column : kWaterfallColumns - 1;
  for (int i = 0; i < WaterfallRecordCount; ++i) {
    const WaterfallRecord& record = WaterfallRecords[i];
    *record.slot = record.builds[waterfallColumn] ? record.builds[waterfallColumn] : record.builds[0];
  }
}

}  // namespace prim
