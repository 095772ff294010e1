#pragma once
// CD audio on a CD-ROM drive. Opening the "cdaudio" device opens the drive;
// a play reads the disc's table of contents, checks the track and starts
// the drive playing the range, which goes on in the drive after the device
// is closed again. Failures map onto the CdAudioError codes:
//   no path opens                                 CdAudioNoDrive
//   no disc, tray open, drive not ready, or the
//   table of contents cannot be read              CdAudioNotReady
//   a track the disc does not have                CdAudioOutOfRange
//   a data track                                  CdAudioDataTrack
//   the drive refuses to play (no audio path)     CdAudioCannotPlay
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/cd/CdAudio.h"
#include "platform/cd/CdDrive.h"

// A disc address in minutes, seconds and frames (75 frames a second).
struct CdMsf {
  uint8_t minute, second, frame;
};
// The address of logical block lba: MSF addresses count the two seconds
// (150 frames) before block 0. Blocks before that give 00:00:00.
CdMsf CdLbaToMsf(int32_t lba);

class DriveCdAudio final : public ICdAudio {
 public:
  // Open tries the paths in turn and keeps the first that opens.
  DriveCdAudio(ICdDrive& drive, std::vector<std::string> paths);

  int32_t Open(const char* type, int32_t* device) override;
  // TMSF is the only time format.
  int32_t SetTimeFormat(int32_t device, int32_t format) override;
  // from and to are TMSF; a `to` track past the last one plays to the
  // lead-out. The drive does not report the end of a play: notifyWindow
  // is not told.
  int32_t Play(int32_t device, intptr_t notifyWindow, uint32_t from, uint32_t to) override;
  int32_t Close(int32_t device) override;

 private:
  struct Device {
    int32_t id;
    int fd;
    int32_t format;
  };
  Device* Find(int32_t id);  // under lock_
  int32_t PlayRange(int fd, uint32_t from, uint32_t to);
  // The start block and data bit of a track (or CDROM_LEADOUT); false when
  // the drive cannot tell.
  bool ReadTrack(int fd, int track, int32_t* lba, bool* data);

  ICdDrive& drive_;
  std::vector<std::string> paths_;
  std::mutex lock_;  // open devices; held through a play's ioctls
  std::vector<Device> devices_;
  int32_t nextId_ = 1;
};
