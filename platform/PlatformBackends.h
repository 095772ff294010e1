#pragma once
// The backends the player's objects are handed: wave output and input, CD
// audio and archives. The program builds one set beside its window system
// and gives it on (the player takes audio and CD, the archivers take the
// archive reader); tests hand in their fakes the same way.
class IAudioSystem;
class ICdAudio;
class IArchiveSystem;

struct PlatformBackends {
  IAudioSystem& audio;
  ICdAudio& cd;
  IArchiveSystem& archives;
};

// The set TOLV_PLATFORM chooses: headless, the WAVE-file audio and no CD
// drive; otherwise SDL2 audio and the CD-ROM drive; libarchive for both.
PlatformBackends DefaultPlatformBackends();
