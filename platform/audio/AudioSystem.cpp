#include <atomic>
#include <cstdlib>
#include <cstring>

#include "platform/audio/HeadlessAudio.h"
#include "platform/audio/SdlAudio.h"
#include "platform/audio/WaveDevice.h"

namespace {
std::atomic<IAudioSystem*> installed{nullptr};

bool Headless() {
  const char* p = std::getenv("TOLV_PLATFORM");
  return p && std::strcmp(p, "headless") == 0;
}
}  // namespace

IAudioSystem& AudioSystem() {
  if (IAudioSystem* s = installed.load()) return *s;
  return Headless() ? HeadlessAudioSystem() : SdlAudioSystem();
}

void SetAudioSystem(IAudioSystem* system) { installed.store(system); }
