/*
 * Builds the definitions the host asks for at registration: one plug-in definition, then an effect
 * or parameter-update definition for each component index. Each builder gets the host's definition
 * factory, creates a definition object, initializes it and sets its attributes, then hands the
 * detached reference to the caller. Failing host calls are thrown through ThrowIfFailed.
 */
#include "adapters/avx/registration.h"

#include "adapters/avx/avx_module.h"
#include "adapters/avx/avx_result.h"
#include "adapters/avx/parameter_definitions.h"

namespace tw::avx {

namespace {

// A query that succeeds but yields null is thrown as kAvxNoInterface.
Held<IACFDefinitionFactory> DefinitionFactory(IACFUnknown* host) {
  Held<IACFDefinitionFactory> factory;
  ThrowIfFailed(host->QueryInterface(kIidDefinitionFactory, factory.OutVoid()));
  if (!factory) throw kAvxNoInterface;
  return factory;
}

// A creation that succeeds without an object is thrown as kAvxUnexpected.
template <class Definition>
Held<Definition> NewDefinition(IACFDefinitionFactory& factory, const Guid& classId, const Guid& iid) {
  Held<Definition> definition;
  ThrowIfFailed(factory.CreateInstance(classId, nullptr, iid, definition.OutVoid()));
  if (!definition) throw kAvxUnexpected;
  return definition;
}

// Attributes set here act as flags: their value is always 1.
void SetIntegerAttribute(IACFDefinition& definition, const Guid& attribute) {
  const int32_t one = 1;
  ThrowIfFailed(definition.SetAttribute(attribute, kTypeInt32, &one, sizeof one));
}

}  // namespace

HResult RegisterPluginDefinition(IACFUnknown* host, void** out) {
  *out = nullptr;
  // Without the effect library, kAvxUnexpected is returned before the host is asked for anything.
  if (Library() == nullptr) return kAvxUnexpected;
  Held<IACFDefinitionFactory> factory = DefinitionFactory(host);
  Held<IACFPluginDefinition> definition =
      NewDefinition<IACFPluginDefinition>(*factory.get(), kClassPluginDefinition, kIidPluginDefinition);
  ThrowIfFailed(definition->Initialize(kPluginId, kVersionMajor, kVersionMinor, kPluginName, kVendorId,
                                       kVendorName, kComponentCount, 0));
  ThrowIfFailed(definition->SetAttribute(kAttributePluginLabel, kTypeText, kProductLabel, -1));
  *out = definition.Detach();
  return kAvxOk;
}

// Indices below kEffectCount are effects, and the rest are parameter-update components of effect
// index % kEffectCount. If kEffectCount were 10, index 13 would register effect 3's
// parameter-update component.
HResult RegisterComponent(IACFUnknown* host, uint32_t index, void** out) {
  if (index >= static_cast<uint32_t>(kComponentCount)) return kAvxInvalidArgument;
  const auto effect = static_cast<int32_t>(index % kEffectCount);
  if (index < static_cast<uint32_t>(kEffectCount)) {
    return ThrowIfFailed(RegisterEffectComponent(EffectDescriptor::FromIndex(effect), host, out));
  }
  return ThrowIfFailed(RegisterParameterUpdateComponent(EffectDescriptor::FromIndex(effect), host, out));
}

HResult RegisterEffectComponent(const EffectDescriptor& effect, IACFUnknown* host, void** out) {
  if (host == nullptr || out == nullptr) return kAvxNullPointer;
  if (!effect.IsValid()) return kAvxUnexpected;
  IEffectLibrary* library = Library();
  // The effect object is made only to read its flags, which decide the neighbour-frame and
  // two-input attributes below.
  Held<IVideoEffect> object(library != nullptr ? library->CreateEffect(effect.index) : nullptr);
  if (!object) return kAvxUnexpected;
  const EffectTableEntry& entry = kEffectTable[effect.index];
  const int32_t flags = object->GetFlags();

  Held<IACFDefinitionFactory> factory = DefinitionFactory(host);
  Held<IACFEffectDefinition> definition =
      NewDefinition<IACFEffectDefinition>(*factory.get(), kClassEffectDefinition, kIidEffectDefinition);
  ThrowIfFailed(definition->Initialize(entry.componentId, kKindEffect, entry.major, entry.minor,
                                       entry.classId, entry.displayName));
  ThrowIfFailed(definition->SetAttribute(kAttributeEffectLabel, kTypeText, entry.productLabel, -1));
  ThrowIfFailed(DefineInputs(entry.classId, factory.get(), definition.get()));
  ThrowIfFailed(DefineParameters(entry.classId, factory.get(), definition.get()));
  // This id is the one RegisterParameterUpdateComponent gives its definition, so the host can pair
  // each effect with its update component.
  ThrowIfFailed(definition->SetAttribute(kAttributeParameterUpdate, kTypeGuid,
                                         &entry.parameterUpdateComponentId, sizeof(Guid)));
  if (EffectDescriptor::NeedsNeighbourFrames(flags))
    SetIntegerAttribute(*definition.get(), kAttributeNeighbourFrames);
  if (EffectDescriptor::HasTwoInputs(flags)) SetIntegerAttribute(*definition.get(), kAttributeTwoInputs);
  for (const Guid& attribute : kAttributesAlways) SetIntegerAttribute(*definition.get(), attribute);
  *out = definition.Detach();
  return kAvxOk;
}

HResult RegisterParameterUpdateComponent(const EffectDescriptor& effect, IACFUnknown* host, void** out) {
  if (host == nullptr || out == nullptr) return kAvxNullPointer;
  // Only the index range is checked here, not IsValid as for effect components.
  if (effect.index < 0 || effect.index >= kEffectCount) return kAvxUnexpected;
  const EffectTableEntry& entry = kEffectTable[effect.index];
  Held<IACFDefinitionFactory> factory = DefinitionFactory(host);
  Held<IACFComponentDefinition> definition = NewDefinition<IACFComponentDefinition>(
      *factory.get(), kClassParameterUpdateDefinition, kIidParameterUpdateDefinition);
  ThrowIfFailed(definition->Initialize(entry.parameterUpdateComponentId, kKindParameterUpdate, kVersionMajor,
                                       kVersionMinor, entry.parameterUpdateClassId, L"ParameterUpdate"));
  *out = definition.Detach();
  return kAvxOk;
}

}  // namespace tw::avx
