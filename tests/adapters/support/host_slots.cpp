#include "tests/adapters/support/host_slots.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace tw::testing {

#if defined(__i386__)
namespace {

// The length of the instruction at `code` when it is one this compiler
// places between a call and its stack adjustment (moves, arithmetic, tests,
// loads of the result), else 0: jumps, calls, returns, anything that moves the
// stack pointer and whatever is not known end the search.
int32_t InstructionLength(const uint8_t* code) {
  const uint8_t* p = code;
  bool operand16 = false;
  while (*p == 0x66 || *p == 0xF2 || *p == 0xF3) operand16 |= *p++ == 0x66;
  const uint8_t op = *p++;
  bool modrm = false;
  int32_t immediate = 0;
  const int32_t wide = operand16 ? 2 : 4;
  if (op == 0x0F) {
    const uint8_t second = *p++;
    if ((second & 0xF0) == 0x80 || second == 0x05 || second == 0x0B || second == 0x34 || second == 0xA0 ||
        second == 0xA1 || second == 0xA8 || second == 0xA9) {
      return 0;  // jumps, system calls, pushes and pops
    }
    modrm = true;
    if (second == 0x70 || second == 0x71 || second == 0x72 || second == 0x73 || second == 0xC2 || second == 0xC6 ||
        second == 0xBA || second == 0xA4 || second == 0xAC || second == 0x3A) {
      immediate = 1;
    }
    if (second == 0x3A) ++p;  // three-byte form
  } else if (op < 0x40 && (op & 7) < 4) {
    modrm = true;  // the eight arithmetic operations, register and memory forms
  } else if (op < 0x40 && (op & 7) == 4) {
    immediate = 1;
  } else if (op < 0x40 && (op & 7) == 5) {
    immediate = wide;
  } else if ((op >= 0x84 && op <= 0x8B) || op == 0x8D || (op >= 0xD0 && op <= 0xD3) || (op >= 0xD8 && op <= 0xDF)) {
    modrm = true;
  } else if (op == 0x80 || op == 0x83 || op == 0xC0 || op == 0xC1 || op == 0xC6 || op == 0x6B) {
    modrm = true;
    immediate = 1;
  } else if (op == 0x81 || op == 0xC7 || op == 0x69) {
    modrm = true;
    immediate = wide;
  } else if (op == 0xF6 || op == 0xF7) {
    modrm = true;
    if (((*p >> 3) & 7) < 2) immediate = op == 0xF6 ? 1 : wide;  // test
  } else if (op >= 0xB0 && op <= 0xB7) {
    immediate = 1;
  } else if (op >= 0xB8 && op <= 0xBF) {
    immediate = wide;
  } else if (op == 0xA8) {
    immediate = 1;
  } else if (op == 0xA9) {
    immediate = wide;
  } else if (op >= 0xA0 && op <= 0xA3) {
    immediate = 4;  // moves to and from an absolute address
  } else if ((op >= 0x40 && op <= 0x4F) || (op >= 0x90 && op <= 0x99 && op != 0x94)) {
    // increments, decrements, exchanges and sign extensions
  } else {
    return 0;
  }
  if (modrm) {
    if (op == 0xFF) return 0;  // calls, jumps and pushes among them
    const uint8_t m = *p++;
    const int32_t mod = m >> 6, reg = (m >> 3) & 7, rm = m & 7;
    // Whether the instruction writes %esp (the two-byte forms here write
    // vector registers or read only).
    const bool toReg =
        (op < 0x40 && (op & 2) != 0) || op == 0x8A || op == 0x8B || op == 0x8D || op == 0x69 || op == 0x6B;
    if (op != 0x0F && (toReg ? reg == 4 : mod == 3 && rm == 4)) return 0;
    if (mod != 3 && rm == 4) {
      const uint8_t sib = *p++;
      if (mod == 0 && (sib & 7) == 5) p += 4;
    } else if (mod == 0 && rm == 5) {
      p += 4;
    }
    p += mod == 1 ? 1 : mod == 2 ? 4 : 0;
  }
  return static_cast<int32_t>(p - code) + immediate;
}

}  // namespace
#endif

int32_t CallerArgumentBytes(const void* returnAddress) {
#if defined(__i386__)
  const auto* code = static_cast<const uint8_t*>(returnAddress);
  for (int32_t i = 0; i < 12; ++i) {
    if (code[0] == 0x83 && code[1] == 0xEC) return code[2];  // sub $imm8, %esp
    if (code[0] == 0x81 && code[1] == 0xEC) {                // sub $imm32, %esp
      int32_t bytes;
      std::memcpy(&bytes, code + 2, sizeof bytes);
      return bytes;
    }
    const int32_t length = InstructionLength(code);
    if (length == 0) break;
    code += length;
  }
#else
  (void)returnAddress;
#endif
  return -1;
}

std::vector<int32_t> HostCallLog::SlotsOf(const std::string& object, int32_t from) const {
  std::vector<int32_t> slots;
  for (const HostCall& call : calls) {
    if (call.object == object && call.slot >= from) slots.push_back(call.slot);
  }
  std::sort(slots.begin(), slots.end());
  return slots;
}

HostObject::HostObject(std::string role, HostCallLog& log, const std::vector<SlotEntry>& slots, HResult noInterface)
    : role(std::move(role)), log(log), noInterface(noInterface) {
  for (const SlotEntry& s : slots) {
    functions.push_back(s.function);
    argumentBytes.push_back(s.argumentBytes);
  }
  table = functions.data();
}

void HostObject::Called(int32_t slot, const void* returnAddress) {
  const HostCall call{role, slot, CallerArgumentBytes(returnAddress), argumentBytes[slot]};
  log.calls.push_back(call);
  if (call.writtenBytes < 0) {
    ADD_FAILURE() << role << ": slot " << slot << " was called; no call should reach it";
  }
#if defined(__i386__)
  else if (call.argumentBytes != call.writtenBytes) {
    ADD_FAILURE() << role << ": slot " << slot << " was given " << call.argumentBytes
                  << " bytes of arguments; its written list takes " << call.writtenBytes;
  }
#endif
}

HResult TW_COMCALL HostQueryInterface(HostObject* self, const Guid* iid, void** out) {
  TW_SLOT_CALLED(self, 0);
  if (out == nullptr) return self->noInterface;
  *out = nullptr;
  if (IsEqualGuid(*iid, kIidIUnknown)) *out = self;
  for (const auto& [face, object] : self->faces) {
    if (IsEqualGuid(*iid, face)) *out = object;
  }
  if (*out == nullptr) return self->noInterface;
  ++static_cast<HostObject*>(*out)->references;
  return 0;
}

uint32_t TW_COMCALL HostAddRef(HostObject* self) {
  TW_SLOT_CALLED(self, 1);
  return static_cast<uint32_t>(++self->references);
}

uint32_t TW_COMCALL HostRelease(HostObject* self) {
  TW_SLOT_CALLED(self, 2);
  return static_cast<uint32_t>(--self->references);
}

}  // namespace tw::testing
