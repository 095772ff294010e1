#pragma once
// The CYM reader: a log of YM2151 register writes with a tick byte (0)
// between frames becomes attachment-control events for the "ym2151.hsp"
// voice renderer, one endless voice per OPM channel. OPM channel ch plays
// on song channel ch from track ch + 1; the conductor's track 0 holds the
// tempo and every tick, so the song ends where the log ends.
#include <cstddef>
#include <cstdint>

#include "base/BoundedFile.h"

struct SongRecord;
class IRecordDevice;
struct LoaderFileInfo;

namespace opmlog {

constexpr uint64_t MaxLogBytes = FileLimit::Cym;
constexpr int OpmChannels = 8;
constexpr int ParameterBlockBytes = 44;

// OPM note code (key code bits 0..3) to semitone.
extern const int32_t OpmKeyCodeTable[16];
// The device note of a key code: octave (bits 4..6) x 12 + the semitone.
int32_t OpmNote(int keyCode);

// Records the log into song through device: 0, or -1 when the synth
// library cannot be loaded.
int32_t ReadCymLog(IRecordDevice* device, const uint8_t* log, size_t size);

// -1 when the file cannot be read or is larger than MaxLogBytes.
int32_t ReadCymFile(SongRecord* song, const char* path);

// The memory entry of tests and fuzzing.
int32_t ReadCymBytes(SongRecord* song, const uint8_t* data, size_t size, int32_t flags);

// LoaderMsgProbeFile: 1 for a path ending in ".cym" (any case).
int32_t ProbeCym(LoaderFileInfo* info);

}  // namespace opmlog
