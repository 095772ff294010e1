#pragma once
// The Standard MIDI File reader (formats 0 and 1): sixteen channel tracks
// and a conductor track, then the instruments of the used programs from
// "timidity.cfg" in the song's working directory.
#include <cstddef>
#include <cstdint>

class CSong;
struct BuiltinReader;

constexpr int MidMaxTracks = 64;
constexpr int MidDrumChannel = 9;
constexpr int MidDefaultTempo = 500000;  // microseconds per quarter note: 120 bpm

// Reader entry: 0 loaded, 1 failed, -2 loaded but "timidity.cfg" missing.
int LoadMid(CSong* song, const char* path, int flags);
// The file already in memory; cfgDirectory is where "timidity.cfg" is
// looked for (null: the song's working directory; "" : no configuration).
int LoadMidMemory(CSong* song, const uint8_t* data, size_t size, int flags,
                  const char* cfgDirectory = nullptr);
// False for a song this reader loaded that cannot make a sound: not routed
// to MIDI, and none of its programs found a patch (no sample holds data).
// The player plays it all the same; the tools refuse it.
bool MidSongHasSound(const CSong& song);
// The record the registry installs for "loadmid", with its header probe.
extern const BuiltinReader MidBuiltinReader;
