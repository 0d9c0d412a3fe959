#include "effects/engine/effect_factory.h"

#include "effects/engine/primitives_start.h"

namespace tw {
namespace {

using EffectMaker = IVideoEffect* (*)();

// One entry per EffectIndex; an effect joins the library by naming its maker.
constexpr EffectMaker kMakers[kEffectCount] = {
    NewCartoonPro,
    NewCharcoal,
    NewGraphitone,
    NewDithering,
    NewLumenvale,
    NewImpressionist,
    NewStainedGlass,
    NewOilPaint,
    NewEmbossedPaper,
    NewPencilRubbing,
    NewPosterize,
    NewWaterColor,
};

}  // namespace

IVideoEffect* NewEffect(int32_t index) {
  // Tested unsigned, so negative indices fall out with the large ones.
  ShowHeldPrimitivesFailure();
  if (static_cast<uint32_t>(index) >= static_cast<uint32_t>(kEffectCount)) return nullptr;
  const EffectMaker make = kMakers[index];
  return make ? make() : nullptr;
}

}  // namespace tw
