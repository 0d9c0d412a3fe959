// The two built-in pictures: drawn at any size, with faces of colour,
// gradients, hard edges, fine lines and lettering, so that every look shows.
#pragma once
#include "tools/preview/image.h"

namespace preview {

// A harbour at dusk: sky and sea gradients, sun, hills, boats, a lit house, a sign.
Picture HarbourPicture(int width, int height);
// A studio wall: colour wheel, colour bars, checkerboard, a face, rings, notes.
Picture StudioPicture(int width, int height);

}  // namespace preview
