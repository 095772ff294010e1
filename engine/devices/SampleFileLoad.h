#pragma once
// A sample file a song names through the devices' load-patch and load-sample
// operations. A file that does not open as a regular file takes nothing of
// the song (no instrument is allocated, no sample touched), and a FIFO or a
// device never blocks the load. The song's load report
// (engine/song/SongLoadReport.h) hears of every file named, loaded or not,
// with why it failed; the calling thread's last file error
// (base/BoundedFile.h) is left as it was, so that what a loader's own
// failure says is not replaced by a sample's.
#include <cstdint>
#include <functional>

class CSong;

// Runs load (0: loaded) when path opens and answers its result, -1 when the
// file does not open. refusal says why a file that opened did not load when
// the read said nothing. A null or empty path names no file: load runs as
// it is and nothing is reported.
int32_t LoadSampleFile(CSong* song, const char* path, const char* refusal,
                       const std::function<int32_t()>& load);

// For load: a song that has no room for the file (no instrument or sample
// index of that number). Says so as the read would and answers -1.
int32_t NoRoomForSampleFile(const char* path, const char* what, int32_t index);
