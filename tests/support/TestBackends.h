#pragma once
// The backends a test hands the player: its own audio, no CD drive, and
// libarchive.
#include "platform/PlatformBackends.h"
#include "platform/archive/ArchiveReader.h"
#include "platform/cd/CdAudio.h"

namespace tolvtest {

inline PlatformBackends BackendsWith(IAudioSystem& audio) {
  return {audio, NullCdAudio(), LibarchiveSystem()};
}

}  // namespace tolvtest
