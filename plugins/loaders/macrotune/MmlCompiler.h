#pragma once
// The MML compiler: directive lines create the song and load instruments,
// effects and synths; the music commands after ".initialize" are compiled
// track by track into event streams through the song's record device.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/BoundedFile.h"

struct SongRecord;
class IRecordDevice;
struct LoaderFileInfo;

namespace macrotune {

constexpr uint64_t MaxSourceBytes = FileLimit::Mml;
constexpr int TrackStates = 64;
constexpr int TicksPerWhole = 192;

// Compiles the source text into song through device. songPath is where
// names in the text are looked up first (its folder), null for the working
// directory. 0 compiled, -1 when the text has no ".initialize" (no song).
int32_t CompileMml(IRecordDevice* device, const char* songPath, const char* text, size_t size);

// Reads and compiles a file: -1 when it cannot be read, is larger than
// MaxSourceBytes or compiles no song.
int32_t CompileMmlFile(SongRecord* song, const char* path);

// The memory entry of tests and fuzzing: the bytes as a file's content.
int32_t CompileMmlBytes(SongRecord* song, const uint8_t* data, size_t size, int32_t flags);

// LoaderMsgProbeFile: 1 for a path ending in ".hvm" (any case), with the
// title from the header's ".title" line; 0 otherwise (info untouched).
int32_t ProbeMml(const uint8_t* header, LoaderFileInfo* info);

}  // namespace macrotune
