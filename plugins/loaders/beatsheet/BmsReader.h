#pragma once
// The BMS reader: header commands (title, tempo, WAVE key sounds) and the
// channel data lines of a chart become timed objects, sorted and recorded
// through the song's record device on four tracks: the conductor, the
// background channel 01, the first player's 11..16 and the second's 21..26.
#include <cstddef>
#include <cstdint>

#include "base/BoundedFile.h"

struct SongRecord;
class IRecordDevice;
struct LoaderFileInfo;

namespace beatsheet {

constexpr uint64_t MaxChartBytes = FileLimit::Bms;
constexpr int Measures = 1000;         // 000..999
constexpr int32_t MeasureTicks = 192;  // a measure of standard length
constexpr int32_t MaxMeasureTicks = 49152;

// Reads the chart text into song through device; names of key sounds are
// looked up beside songPath (null: the working directory). 0.
int32_t CompileBms(IRecordDevice* device, const char* songPath, const char* text, size_t size);

// 0 loaded; -1 when the file cannot be read or is larger than MaxChartBytes.
int32_t CompileBmsFile(SongRecord* song, const char* path);

// The memory entry of tests and fuzzing.
int32_t CompileBmsBytes(SongRecord* song, const uint8_t* data, size_t size, int32_t flags);

// LoaderMsgProbeFile: 1 with format, title and 4 channels when a header
// line begins with "#title" (any case); 0 otherwise (info untouched).
int32_t ProbeBms(const uint8_t* header, LoaderFileInfo* info);

}  // namespace beatsheet
