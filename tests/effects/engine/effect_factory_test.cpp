/*
 * Checks NewEffect, which builds an effect from its table index. Indices outside the table give
 * null. Each effect that is built must report its name and flag word, leave the live object count
 * unchanged, and answer QueryInterface for IUnknown and IVideoEffect only. Its references must
 * then count down to zero.
 */
#include "effects/engine/effect_factory.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "effects/engine/live_objects.h"

namespace tw {
namespace {

TEST(EffectFactory, IndicesOutsideTheTableGiveNull) {
  // Both edges of the table and the extremes of int32_t; 12 and 13 lie past the twelve named
  // entries.
  for (int32_t index : {-1, 12, 13, INT_MIN, INT_MAX}) {
    EXPECT_EQ(NewEffect(index), nullptr) << index;
  }
}

// Every effect built so far: its display name, flags and IUnknown answers.
TEST(EffectFactory, EachBuiltEffectAnswersAsItsIndexSays) {
  const char* const names[kEffectCount] = {
      "Inkbright Plus", "Charcoal", "Colored Pencil", "Dot Matrix",     "Lumenvale Plus", "Impressionist",
      "Mosaic",         "Oil",      "Paper Collage",  "Pencil Rubbing", "Posterize",      "Watercolor"};
  const int32_t liveBefore = LiveObjectCount();
  for (int32_t index = 0; index < kEffectCount; ++index) {
    IVideoEffect* effect = NewEffect(index);
    if (!effect) continue;  // not built yet
    SCOPED_TRACE(names[index]);
    EXPECT_STREQ(effect->GetName(), names[index]);
    // Dot Matrix reports one flag word, and every other effect reports the other.
    EXPECT_EQ(effect->GetFlags(), index == kEffectDotMatrix ? 710 : 706);
    // Effects never keep the library loaded.
    EXPECT_EQ(LiveObjectCount(), liveBefore);

    // A non-null junk value, so the failed query below is seen to clear it to nullptr.
    void* face = reinterpret_cast<void*>(1);
    EXPECT_EQ(effect->QueryInterface(kIidIUnknown, &face), kOk);
    EXPECT_EQ(face, effect);
    EXPECT_EQ(effect->QueryInterface(kIidIVideoEffect, &face), kOk);
    EXPECT_EQ(face, effect);
    EXPECT_EQ(effect->QueryInterface(kIidIEffectLibrary, &face), kNoInterface);
    EXPECT_EQ(face, nullptr);
    // Created with 1, raised twice by QueryInterface.
    EXPECT_EQ(effect->Release(), 2u);
    EXPECT_EQ(effect->Release(), 1u);
    // The third Release brings the count to zero and ends the object; the loop does not touch it
    // afterwards.
    EXPECT_EQ(effect->Release(), 0u);
  }
}

}  // namespace
}  // namespace tw
