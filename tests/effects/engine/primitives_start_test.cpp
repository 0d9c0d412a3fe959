/*
 * Tests that a failed choice of primitive builds made while starting is held back and shown once,
 * by the first effect request, through a recorder swapped in for the failure notifier.
 */
#include "effects/engine/primitives_start.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "effects/engine/effect_factory.h"
#include "primitives/core/cpu.h"

namespace tw {
namespace {

std::vector<std::string> notices;
// Joins title and text with a bar, so a test can search for the title.
void RecordNotice(const char* text, const char* title) { notices.push_back(std::string(title) + "|" + text); }

TEST(PrimitivesStart, AFailedChoiceIsShownByTheFirstEffectRequestOnly) {
  const prim::FailureNotifier saved = prim::WaterfallFailureNotifier;
  prim::WaterfallFailureNotifier = RecordNotice;
  notices.clear();

  // No processor class above 3 exists, so this choice fails with its notice.
  StartImagePrimitives([] { prim::WaterfallSelectBuilds(7); });
  // Starting holds the notice back instead of showing it, and the swapped-in notifier stays in
  // place.
  EXPECT_TRUE(notices.empty());
  EXPECT_EQ(prim::WaterfallFailureNotifier, &RecordNotice);

  NewEffect(-1);
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_NE(notices[0].find("Set primitives library error|"), std::string::npos);
  if (IVideoEffect* effect = NewEffect(0)) effect->Release();
  // Once it has been shown, the notice is no longer held.
  ShowHeldPrimitivesFailure();
  EXPECT_EQ(notices.size(), 1u);

  // A successful choice holds nothing back.
  StartImagePrimitives();
  ShowHeldPrimitivesFailure();
  EXPECT_EQ(notices.size(), 1u);
  prim::WaterfallFailureNotifier = saved;
}

}  // namespace
}  // namespace tw
