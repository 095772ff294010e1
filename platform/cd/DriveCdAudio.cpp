#include "platform/cd/DriveCdAudio.h"

#include <strings.h>

#include <utility>

namespace {
constexpr int32_t FramesPerSecond = 75;
constexpr int32_t LeadInFrames = 2 * FramesPerSecond;  // MSF 00:02:00 is block 0
// A play ends at 100:00:00 at the latest; the drive's table of contents
// may say anything.
constexpr int64_t EndLba = 100 * 60 * FramesPerSecond - LeadInFrames;

int TmsfTrack(uint32_t tmsf) { return int(tmsf & 0xFF); }

// The minutes, seconds and frames of a TMSF position, in frames from the
// start of its track.
int32_t TmsfOffset(uint32_t tmsf) {
  return (int32_t((tmsf >> 8) & 0xFF) * 60 + int32_t((tmsf >> 16) & 0xFF)) * FramesPerSecond +
         int32_t((tmsf >> 24) & 0xFF);
}
}  // namespace

CdMsf CdLbaToMsf(int32_t lba) {
  int64_t frames = int64_t(lba) + LeadInFrames;
  if (frames < 0) frames = 0;
  int64_t seconds = frames / FramesPerSecond;
  return {uint8_t(seconds / 60), uint8_t(seconds % 60), uint8_t(frames % FramesPerSecond)};
}

DriveCdAudio::DriveCdAudio(ICdDrive& drive, std::vector<std::string> paths)
    : drive_(drive), paths_(std::move(paths)) {}

int32_t DriveCdAudio::Open(const char* type, int32_t* device) {
  if (!type || strcasecmp(type, "cdaudio") != 0) return CdAudioNoDrive;
  std::lock_guard<std::mutex> hold(lock_);
  for (const std::string& path : paths_) {
    int fd = drive_.Open(path.c_str());
    if (fd < 0) continue;
    // Until a format is set the device speaks MSF, which this backend
    // does not: a play then fails as an unknown format.
    devices_.push_back({nextId_, fd, -1});
    *device = nextId_++;
    return CdAudioOk;
  }
  return CdAudioNoDrive;
}

DriveCdAudio::Device* DriveCdAudio::Find(int32_t id) {
  for (Device& d : devices_)
    if (d.id == id) return &d;
  return nullptr;
}

int32_t DriveCdAudio::SetTimeFormat(int32_t device, int32_t format) {
  std::lock_guard<std::mutex> hold(lock_);
  Device* d = Find(device);
  if (!d || format != CdTimeFormatTmsf) return CdAudioBadCommand;
  d->format = format;
  return CdAudioOk;
}

int32_t DriveCdAudio::Play(int32_t device, intptr_t, uint32_t from, uint32_t to) {
  std::lock_guard<std::mutex> hold(lock_);
  Device* d = Find(device);
  if (!d || d->format != CdTimeFormatTmsf) return CdAudioBadCommand;
  return PlayRange(d->fd, from, to);
}

int32_t DriveCdAudio::Close(int32_t device) {
  std::lock_guard<std::mutex> hold(lock_);
  for (auto it = devices_.begin(); it != devices_.end(); ++it) {
    if (it->id != device) continue;
    drive_.Close(it->fd);
    devices_.erase(it);
    return CdAudioOk;
  }
  return CdAudioBadCommand;
}

bool DriveCdAudio::ReadTrack(int fd, int track, int32_t* lba, bool* data) {
  cdrom_tocentry entry{};
  entry.cdte_track = uint8_t(track);
  entry.cdte_format = CDROM_LBA;
  if (drive_.ReadTocEntry(fd, &entry) < 0 || entry.cdte_format != CDROM_LBA) return false;
  *lba = entry.cdte_addr.lba;
  *data = (entry.cdte_ctrl & CDROM_DATA_TRACK) != 0;
  return true;
}

int32_t DriveCdAudio::PlayRange(int fd, uint32_t from, uint32_t to) {
  // A drive that cannot tell its status (CDS_NO_INFO, or no such ioctl)
  // is asked for the table of contents all the same.
  int status = drive_.DriveStatus(fd);
  if (status == CDS_NO_DISC || status == CDS_TRAY_OPEN || status == CDS_DRIVE_NOT_READY)
    return CdAudioNotReady;
  cdrom_tochdr header{};
  if (drive_.ReadTocHeader(fd, &header) < 0) return CdAudioNotReady;
  const int first = header.cdth_trk0, last = header.cdth_trk1;

  const int fromTrack = TmsfTrack(from);
  if (fromTrack < first || fromTrack > last) return CdAudioOutOfRange;
  int32_t lba = 0;
  bool data = false;
  if (!ReadTrack(fd, fromTrack, &lba, &data)) return CdAudioNotReady;
  if (data) return CdAudioDataTrack;
  const int64_t start = int64_t(lba) + TmsfOffset(from);

  // Playing to the track after the last one ends at the lead-out.
  const int toTrack = TmsfTrack(to);
  if (toTrack < first) return CdAudioOutOfRange;
  if (!ReadTrack(fd, toTrack > last ? CDROM_LEADOUT : toTrack, &lba, &data)) return CdAudioNotReady;
  const int64_t end = int64_t(lba) + (toTrack > last ? 0 : TmsfOffset(to));
  if (end <= start || end > EndLba) return CdAudioOutOfRange;

  const CdMsf a = CdLbaToMsf(int32_t(start)), b = CdLbaToMsf(int32_t(end));
  cdrom_msf range{};
  range.cdmsf_min0 = a.minute;
  range.cdmsf_sec0 = a.second;
  range.cdmsf_frame0 = a.frame;
  range.cdmsf_min1 = b.minute;
  range.cdmsf_sec1 = b.second;
  range.cdmsf_frame1 = b.frame;
  // Drives without an audio path (no CDC_PLAY_AUDIO) refuse here.
  if (drive_.PlayMsf(fd, &range) < 0) return CdAudioCannotPlay;
  return CdAudioOk;
}

ICdAudio& DeviceCdAudio() {
  static DriveCdAudio backend(IoctlCdDrive(), {"/dev/cdrom", "/dev/sr0"});
  return backend;
}
