#pragma once
// Audio CD playback through a media-control device of type "cdaudio":
// open, set the time format, play from one position to another, close.
// Backends: the CD-ROM drive through the kernel's ioctls (DriveCdAudio.h)
// and a null backend failing every open as a machine without a CD drive
// does. Tests use a recording fake (tests/support/platform/FakeCdAudio.h).
#include <cstdint>

// Error codes are the project's own; 0 is success.
enum CdAudioError : int32_t {
  CdAudioOk = 0,
  CdAudioNoDrive = 0x0CD1,     // no device of that type
  CdAudioNotReady = 0x0CD2,    // no disc, tray open, or the drive is busy
  CdAudioBadCommand = 0x0CD3,  // a closed device or an unknown time format
  CdAudioOutOfRange = 0x0CD4,  // no such track on the disc
  CdAudioDataTrack = 0x0CD5,   // the track holds data, not audio
  CdAudioCannotPlay = 0x0CD6,  // the drive refused to play audio
};

// Time format TMSF: track in bits 0-7, minutes 8-15, seconds 16-23,
// frames 24-31.
constexpr int32_t CdTimeFormatTmsf = 10;

class ICdAudio {
 public:
  virtual ~ICdAudio() = default;
  // Opens a device of the type; *device holds its id on success.
  virtual int32_t Open(const char* type, int32_t* device) = 0;
  virtual int32_t SetTimeFormat(int32_t device, int32_t format) = 0;
  // Plays from `from` to `to`; notifyWindow is told when it ends.
  virtual int32_t Play(int32_t device, intptr_t notifyWindow, uint32_t from, uint32_t to) = 0;
  virtual int32_t Close(int32_t device) = 0;
};

// The headless platform's backend: no drive.
ICdAudio& NullCdAudio();
// The CD-ROM drive at /dev/cdrom, else /dev/sr0; without either, every
// open fails as with the null backend.
ICdAudio& DeviceCdAudio();
