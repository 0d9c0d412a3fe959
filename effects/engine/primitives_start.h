// The one-time choice of the primitive builds, made when the library is
// attached to a process. That runs under the loader lock, where a message box
// (which pumps messages and can wait on other threads) may deadlock the host,
// so a failed choice is held back and shown by the first effect request.
#pragma once

namespace tw {

using BuildChooser = void (*)();

// Chooses the builds (the primitives' own choice unless a test passes one),
// keeping any failure notice instead of showing it, and gives the
// primitives their work memory from the block cache.
void StartImagePrimitives(BuildChooser choose = nullptr);

// Shows a notice held back by StartImagePrimitives, once per process.
void ShowHeldPrimitivesFailure();

}  // namespace tw
