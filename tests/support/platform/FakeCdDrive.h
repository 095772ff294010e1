#pragma once
// A CD-ROM drive for tests: the paths it opens at, the disc it holds (or
// none), whether it plays audio; it records every call and counts the
// descriptors left open. Calls on a descriptor it did not hand out fail.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/cd/CdDrive.h"

class FakeCdDrive final : public ICdDrive {
 public:
  struct Track {
    int32_t lba;  // start block
    bool data;
  };

  int Open(const char* path) override;
  int DriveStatus(int fd) override;
  int ReadTocHeader(int fd, cdrom_tochdr* header) override;
  // Answers CDROM_LBA requests only (the backend's own).
  int ReadTocEntry(int fd, cdrom_tocentry* entry) override;
  int PlayMsf(int fd, const cdrom_msf* range) override;
  void Close(int fd) override;

  std::vector<std::string> paths = {"/dev/cdrom"};  // the device nodes that open
  int status = CDS_DISC_OK;                         // what CDROM_DRIVE_STATUS answers
  std::vector<Track> tracks;                        // tracks 1, 2, ...; none: no table of contents
  int32_t leadOut = 0;
  bool refusePlay = false;  // no audio path: CDROMPLAYMSF fails

  // "open P", "status", "header", "entry N" (170 the lead-out),
  // "play MM:SS:FF-MM:SS:FF", "close", "bad fd" for a descriptor not open.
  std::vector<std::string> calls;
  int openFds = 0;

 private:
  bool IsOpen(int fd);
  std::vector<int> open_;
  int nextFd_ = 3;
};
