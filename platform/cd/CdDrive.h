#pragma once
// The CD-ROM drive as the kernel's CD-ROM driver offers it: a device opened
// by path and the few ioctls that read the table of contents and start an
// audio play. The real drive (IoctlCdDrive.cpp) calls open, ioctl and
// close; tests put a fake drive in its place
// (tests/support/platform/FakeCdDrive.h).
#include <linux/cdrom.h>

class ICdDrive {
 public:
  virtual ~ICdDrive() = default;
  // A descriptor of the device (opened read-only, non-blocking, so that a
  // drive without a disc opens too), or -1.
  virtual int Open(const char* path) = 0;
  // Each of these answers as its ioctl does: -1 on failure.
  // CDROM_DRIVE_STATUS: a CDS_ value (CDS_DISC_OK when a disc is in).
  virtual int DriveStatus(int fd) = 0;
  // CDROMREADTOCHDR: the first and last track numbers.
  virtual int ReadTocHeader(int fd, cdrom_tochdr* header) = 0;
  // CDROMREADTOCENTRY: entry->cdte_track and cdte_format are the request;
  // the control bits (CDROM_DATA_TRACK) and the start address the answer.
  virtual int ReadTocEntry(int fd, cdrom_tocentry* entry) = 0;
  // CDROMPLAYMSF: the drive plays from the first address up to the second
  // on its own; the call returns at once.
  virtual int PlayMsf(int fd, const cdrom_msf* range) = 0;
  virtual void Close(int fd) = 0;
};

// The system's drive: open(2), ioctl(2), close(2).
ICdDrive& IoctlCdDrive();
