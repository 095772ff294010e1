/*
 * Wraps a sample file's load so the song's load report learns whether it failed and why. The
 * thread's last file error is saved, cleared for the load and then restored, so the read's own
 * message can be captured without replacing an earlier error. NoRoomForSampleFile lets a load body
 * fail with a message in the read's style.
 */
#include "engine/devices/SampleFileLoad.h"

#include <string>

#include "base/LastError.h"
#include "engine/song/Song.h"
#include "engine/song/SongLoadReport.h"

int32_t LoadSampleFile(CSong* song, const char* path, const char* refusal,
                       const std::function<int32_t()>& load) {
  if (!path || !*path) return load();
  const std::string before = LastError(FailureSource::File);
  ClearLastError(FailureSource::File);
  const int32_t result = load();
  std::string why;
  const std::string& read = LastError(FailureSource::File);
  // On success why stays empty, so a loaded file is reported with an empty reason.
  if (result != 0) why = !read.empty() ? read : std::string(path) + ": " + refusal;
  SetLastError(FailureSource::File, before);
  if (SongLoadReport* report = song->LoadReport()) report->SampleFile(why);
  return result;
}

int32_t NoRoomForSampleFile(const char* path, const char* what, int32_t index) {
  SetLastError(FailureSource::File,
               std::string(path) + ": the song has no " + what + " " + std::to_string(index));
  return -1;
}
