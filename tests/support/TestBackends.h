#pragma once
// The backends a test hands the player: its own audio, no CD drive,
// libarchive, and MIDI output that opens nothing unless it gives its own.
#include "platform/PlatformBackends.h"
#include "platform/archive/ArchiveReader.h"
#include "platform/cd/CdAudio.h"
#include "platform/midi/MidiOutSystem.h"

namespace tolvtest {

inline PlatformBackends BackendsWith(IAudioSystem& audio, IMidiOutSystem& midi = NullMidiOutSystem()) {
  return {audio, NullCdAudio(), LibarchiveSystem(), midi};
}

}  // namespace tolvtest
