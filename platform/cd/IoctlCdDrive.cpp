#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <climits>

#include "platform/cd/CdDrive.h"

namespace {
class IoctlDrive final : public ICdDrive {
 public:
  // Close-on-exec: the external driver processes the player starts must
  // not keep the drive open.
  int Open(const char* path) override { return ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC); }
  int DriveStatus(int fd) override { return ::ioctl(fd, CDROM_DRIVE_STATUS, CDSL_CURRENT); }
  int ReadTocHeader(int fd, cdrom_tochdr* header) override { return ::ioctl(fd, CDROMREADTOCHDR, header); }
  int ReadTocEntry(int fd, cdrom_tocentry* entry) override { return ::ioctl(fd, CDROMREADTOCENTRY, entry); }
  int PlayMsf(int fd, const cdrom_msf* range) override {
    // The kernel reads the range but declares the argument writable.
    cdrom_msf copy = *range;
    return ::ioctl(fd, CDROMPLAYMSF, &copy);
  }
  void Close(int fd) override { ::close(fd); }
};
}  // namespace

ICdDrive& IoctlCdDrive() {
  static IoctlDrive drive;
  return drive;
}
