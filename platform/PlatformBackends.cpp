/*
 * Chooses the backends: the WAVE-file audio, no CD and null MIDI when the platform is headless,
 * otherwise SDL, the CD drive and ALSA, with libarchive in both cases.
 */
#include "platform/PlatformBackends.h"

#include "platform/PlatformChoice.h"
#include "platform/archive/ArchiveReader.h"
#include "platform/audio/WaveDevice.h"
#include "platform/cd/CdAudio.h"
#include "platform/midi/MidiOutSystem.h"

PlatformBackends DefaultPlatformBackends() {
  if (HeadlessPlatform())
    return {HeadlessAudioBackend(), NullCdAudio(), LibarchiveSystem(), NullMidiOutSystem()};
  return {SdlAudioBackend(), DeviceCdAudio(), LibarchiveSystem(), AlsaMidiOutSystem()};
}
