/*
 * Holds the module handle recorded on attach and builds the library object, which its
 * DLLDependentObject base counts as live. Its IEffectLibrary face hands out effects, frame
 * processors, preset savers and the shared product services. RecordLibraryModule has to run before
 * NewLibraryObject, because the product services are given the handle when the object is built.
 */
#include "effects/engine/library_object_win.h"

#include <new>

#include "effects/engine/effect_factory.h"
#include "effects/engine/frame_processor.h"
#include "effects/engine/live_objects.h"
#include "effects/engine/unknown_bodies.h"
#include "effects/presets/preset_saver_win.h"
#include "effects/services/product_services_win.h"

namespace tw {
namespace {

// Stays null until RecordLibraryModule is called.
HINSTANCE libraryModule = nullptr;

// The library object: counts toward CanUnloadDLLNow through its first base;
// the IEffectLibrary face and its count follow.
class CFablemark final : public DLLDependentObject,
                         public Counted<CFablemark, IEffectLibrary, kIidIEffectLibrary> {
 public:
  const char* GetName() override { return "Veltrane Tintwell"; }
  IVideoEffect* CreateEffect(int32_t index) override { return NewEffect(index); }
  void ShowHelp(HWND owner, int32_t topic) override { productServices.OpenHelp(owner, topic, false); }
  IProductServices* GetProductServices() override { return &productServices; }
  // Frame processors do not count toward CanUnloadDLLNow.
  IFrameProcessor* NewFrameProcessor() override { return new (std::nothrow) FrameProcessor(); }
  IPresetSaver* NewPresetSaver() override { return tw::NewPresetSaver(); }
};

}  // namespace

void RecordLibraryModule(HINSTANCE module) { libraryModule = module; }

IEffectLibrary* NewLibraryObject() {
  // A failed allocation gives null rather than an exception.
  auto* library = new (std::nothrow) CFablemark();
  if (!library) return nullptr;
  // The product services get the IEffectLibrary base, the face the caller receives.
  IEffectLibrary* face = library;
  productServices.Init(libraryModule, face, 1);
  return face;
}

}  // namespace tw
