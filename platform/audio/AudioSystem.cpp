/*
 * Returns the audio system installed through SetAudioSystem, or else the headless or SDL backend
 * that the platform choice picks.
 */
#include <atomic>

#include "platform/PlatformChoice.h"
#include "platform/audio/HeadlessAudioSystem.h"
#include "platform/audio/SdlAudioSystem.h"
#include "platform/audio/WaveDevice.h"

namespace {
std::atomic<IAudioSystem*> installed{nullptr};
}  // namespace

IAudioSystem& AudioSystem() {
  if (IAudioSystem* s = installed.load()) return *s;
  return HeadlessPlatform() ? HeadlessAudioBackend() : SdlAudioBackend();
}

void SetAudioSystem(IAudioSystem* system) { installed.store(system); }
