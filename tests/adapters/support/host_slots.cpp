#include "tests/adapters/support/host_slots.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace tw::testing {

int32_t CallerArgumentBytes(const void* returnAddress) {
#if defined(__i386__)
  const auto* code = static_cast<const uint8_t*>(returnAddress);
  if (code[0] == 0x83 && code[1] == 0xEC) return code[2];  // sub $imm8, %esp
  if (code[0] == 0x81 && code[1] == 0xEC) {                // sub $imm32, %esp
    int32_t bytes;
    std::memcpy(&bytes, code + 2, sizeof bytes);
    return bytes;
  }
#else
  (void)returnAddress;
#endif
  return -1;
}

std::vector<int32_t> SlotLog::SlotsOf(const std::string& object, int32_t from) const {
  std::vector<int32_t> slots;
  for (const SlotCall& call : calls) {
    if (call.object == object && call.slot >= from) slots.push_back(call.slot);
  }
  std::sort(slots.begin(), slots.end());
  return slots;
}

HostObject::HostObject(std::string role, SlotLog& log, std::initializer_list<SlotEntry> slots, HResult noInterface)
    : role(std::move(role)), log(log), noInterface(noInterface) {
  for (const SlotEntry& s : slots) {
    functions.push_back(s.function);
    argumentBytes.push_back(s.argumentBytes);
  }
  table = functions.data();
}

void HostObject::Called(int32_t slot, const void* returnAddress) {
  const SlotCall call{role, slot, CallerArgumentBytes(returnAddress), argumentBytes[slot]};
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
