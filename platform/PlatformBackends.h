#pragma once
// The backends the player's objects are handed: wave output and input, CD
// audio, archives and MIDI output. The program builds one set beside its
// window system and gives it on (the player takes audio, CD and MIDI, the
// archivers take the archive reader); tests hand in their fakes the same
// way.
class IAudioSystem;
class ICdAudio;
class IArchiveSystem;
class IMidiOutSystem;

struct PlatformBackends {
  IAudioSystem& audio;
  ICdAudio& cd;
  IArchiveSystem& archives;
  IMidiOutSystem& midi;
};

// The set TOLV_PLATFORM chooses: headless, the WAVE-file audio, no CD drive
// and MIDI output that opens nothing; otherwise SDL2 audio, the CD-ROM
// drive and the ALSA sequencer; libarchive for both.
PlatformBackends DefaultPlatformBackends();
