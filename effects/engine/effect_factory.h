// The effect factory behind IEffectLibrary::CreateEffect. Portable, so that the
// native build creates and renders effects as the library does.
#pragma once
#include <cstdint>

#include "effects/engine/contracts.h"

namespace tw {

// The effect at `index` (EffectIndex) with count 1; null for an index outside
// 0..11 or when the object cannot be allocated.
IVideoEffect* NewEffect(int32_t index);

// Makers, each defined beside its effect class with
//   IVideoEffect* NewWaterColor() { return new (std::nothrow) CWaterColor(); }
// and named in the factory's table.
IVideoEffect* NewCartoonPro();
IVideoEffect* NewCharcoal();
IVideoEffect* NewGraphitone();
IVideoEffect* NewDithering();
IVideoEffect* NewLumenvale();
IVideoEffect* NewImpressionist();
IVideoEffect* NewStainedGlass();
IVideoEffect* NewOilPaint();
IVideoEffect* NewEmbossedPaper();
IVideoEffect* NewPencilRubbing();
IVideoEffect* NewPosterize();
IVideoEffect* NewWaterColor();

}  // namespace tw
