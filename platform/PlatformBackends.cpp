#include "platform/PlatformBackends.h"

#include "platform/PlatformChoice.h"
#include "platform/archive/ArchiveReader.h"
#include "platform/audio/WaveDevice.h"
#include "platform/cd/CdAudio.h"

PlatformBackends DefaultPlatformBackends() {
  if (HeadlessPlatform()) return {HeadlessAudioBackend(), NullCdAudio(), LibarchiveSystem()};
  return {SdlAudioBackend(), DeviceCdAudio(), LibarchiveSystem()};
}
