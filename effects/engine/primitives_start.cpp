/*
 * Swaps in a notifier that only records the failure notice while the builds are chosen, restores
 * the previous one, then points work memory at the block cache; ShowHeldPrimitivesFailure later
 * hands the held notice to the restored notifier.
 */
#include "effects/engine/primitives_start.h"

#include "effects/engine/block_cache.h"
#include "primitives/core/cpu.h"
#include "primitives/core/memory.h"

namespace tw {
namespace {

// The notice texts are static strings of the primitives.
const char* heldText = nullptr;
const char* heldTitle = nullptr;

void HoldNotice(const char* text, const char* title) {
  heldText = text;
  heldTitle = title;
}

}  // namespace

void StartImagePrimitives(BuildChooser choose) {
  const prim::FailureNotifier show = prim::WaterfallFailureNotifier;
  prim::WaterfallFailureNotifier = HoldNotice;
  if (choose) {
    choose();
  } else {
    prim::InitImagePrimitives();
  }
  prim::WaterfallFailureNotifier = show;
  prim::WorkMemoryHooks = {TakeWorkBlock, GiveWorkBlock};
}

void ShowHeldPrimitivesFailure() {
  // Taking and clearing the text in one step lets only one caller show it.
  const char* text = __atomic_exchange_n(&heldText, nullptr, __ATOMIC_SEQ_CST);
  if (text) prim::WaterfallFailureNotifier(text, heldTitle);
}

}  // namespace tw
