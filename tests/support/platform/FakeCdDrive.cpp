/*
 * Keeps the descriptors it has handed out in open_, numbered from 3 upward and never reused.
 * IsOpen checks each call's descriptor against that list and logs "bad fd" for one not there.
 * Table-of-contents answers come from tracks and leadOut.
 */
#include "support/platform/FakeCdDrive.h"

#include <algorithm>
#include <cstdio>

bool FakeCdDrive::IsOpen(int fd) {
  if (std::find(open_.begin(), open_.end(), fd) != open_.end()) return true;
  calls.push_back("bad fd");
  return false;
}

int FakeCdDrive::Open(const char* path) {
  calls.push_back(std::string("open ") + path);
  // The path must equal an entry of paths exactly; a failed open uses up no descriptor number.
  if (std::find(paths.begin(), paths.end(), path) == paths.end()) return -1;
  open_.push_back(nextFd_);
  ++openFds;
  return nextFd_++;
}

int FakeCdDrive::DriveStatus(int fd) {
  calls.push_back("status");
  return IsOpen(fd) ? status : -1;
}

int FakeCdDrive::ReadTocHeader(int fd, cdrom_tochdr* header) {
  calls.push_back("header");
  if (!IsOpen(fd) || tracks.empty()) return -1;
  header->cdth_trk0 = 1;
  // Tracks are numbered from 1, so the last one is the track count.
  header->cdth_trk1 = uint8_t(tracks.size());
  return 0;
}

int FakeCdDrive::ReadTocEntry(int fd, cdrom_tocentry* entry) {
  const int track = entry->cdte_track;
  calls.push_back("entry " + std::to_string(track));
  if (!IsOpen(fd) || tracks.empty() || entry->cdte_format != CDROM_LBA) return -1;
  if (track == CDROM_LEADOUT) {
    entry->cdte_ctrl = CDROM_DATA_TRACK;  // some drives mark it so: a play to it must not mind
    entry->cdte_addr.lba = leadOut;
    return 0;
  }
  // Track 0 or one past the count is refused; track N reads tracks[N - 1].
  if (track < 1 || track > int(tracks.size())) return -1;
  entry->cdte_ctrl = tracks[track - 1].data ? CDROM_DATA_TRACK : 0;
  entry->cdte_addr.lba = tracks[track - 1].lba;
  return 0;
}

int FakeCdDrive::PlayMsf(int fd, const cdrom_msf* r) {
  char text[32];
  std::snprintf(text, sizeof text, "play %02d:%02d:%02d-%02d:%02d:%02d", r->cdmsf_min0, r->cdmsf_sec0,
                r->cdmsf_frame0, r->cdmsf_min1, r->cdmsf_sec1, r->cdmsf_frame1);
  calls.push_back(text);
  // The play is logged even when it is refused or the descriptor is unknown.
  return IsOpen(fd) && !refusePlay ? 0 : -1;
}

void FakeCdDrive::Close(int fd) {
  calls.push_back("close");
  auto it = std::find(open_.begin(), open_.end(), fd);
  if (it == open_.end()) {
    calls.push_back("bad fd");
    return;
  }
  open_.erase(it);
  --openFds;
}
