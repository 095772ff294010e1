#include <atomic>

#include "platform/PlatformChoice.h"
#include "platform/audio/HeadlessAudio.h"
#include "platform/audio/SdlAudio.h"
#include "platform/audio/WaveDevice.h"

namespace {
std::atomic<IAudioSystem*> installed{nullptr};
}  // namespace

IAudioSystem& AudioSystem() {
  if (IAudioSystem* s = installed.load()) return *s;
  return HeadlessPlatform() ? HeadlessAudioSystem() : SdlAudioSystem();
}

void SetAudioSystem(IAudioSystem* system) { installed.store(system); }
