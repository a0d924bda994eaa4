// The sink factory; the default sink is made by the audio module (see
// Modules.h), loaded with the first sound played.
#include "platform/AudioOutput.h"

#include "platform/Modules.h"

namespace halvyn {

namespace {

TAudioSinkFactory& Factory() {
  static TAudioSinkFactory factory;
  return factory;
}

} // namespace

TAudioSinkFactory SetAudioSinkFactory(TAudioSinkFactory factory) {
  TAudioSinkFactory old = std::move(Factory());
  Factory() = std::move(factory);
  return old;
}

std::unique_ptr<TAudioSink> CreateAudioSink() {
  if (Factory())
    return Factory()();
  const auto* module = Module<audio::TModule>("audio");
  return module ? module->CreateSink() : nullptr;
}

} // namespace halvyn
