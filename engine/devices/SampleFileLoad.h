#pragma once
// A sample file a song names through the devices' load-patch and load-sample
// operations. The readers open it through the bounded opener, so a FIFO or a
// device never blocks the load and a failure says why. The song's load
// report (engine/song/SongLoadReport.h) hears of every file named, loaded or
// not, with why it failed; the calling thread's last file error
// (base/LastError.h) is left as it was, so that what a loader's own failure
// says is not replaced by a sample's.
#include <cstdint>
#include <functional>

class CSong;

// Runs load (0: loaded) and answers its result. refusal says why the file
// did not load when its read said nothing. A null or empty path names no
// file: load runs as it is and nothing is reported.
int32_t LoadSampleFile(CSong* song, const char* path, const char* refusal,
                       const std::function<int32_t()>& load);

// For load: a song that has no room for the file (no instrument or sample
// index of that number). Says so as the read would and answers -1.
int32_t NoRoomForSampleFile(const char* path, const char* what, int32_t index);
