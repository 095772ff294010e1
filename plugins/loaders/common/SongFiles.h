#pragma once
// Files a loader plug-in reads: the song itself, through the bounded opener
// (regular files only, opened without blocking, size checked first), and
// the files a song names (WAVE samples, patches), looked up the way songs
// written on Windows expect.
#include <cstdint>
#include <string>
#include <vector>

// The whole file, at most limit bytes. False when it cannot be read, is not
// a regular file or is larger.
bool ReadSongBytes(const char* path, uint64_t limit, std::vector<uint8_t>& out);

// The whole file as text, read as a text-mode read gives it: every CR LF
// pair becomes one LF. False as for ReadSongBytes.
bool ReadSongText(const char* path, uint64_t limit, std::string& text);

// CR LF pairs of bytes turned into LF, in place.
void FoldLineEnds(std::string& text);

// The regular file a song names: name is taken relative to the folder of
// songPath, then to the working directory ('\' counts as '/'), and where it
// is not found as written, each part of it is matched without regard to
// case. An absolute name is used as it stands (with the same fallback).
// Empty when no regular file answers to the name.
std::string FindSongFile(const char* songPath, const char* name);

// The file to hand to the device for a sample the song names: FindSongFile's
// answer, or where none answers, the name beside the song as written ('\'
// as '/'; an absolute name as it stands), so that the load fails and names
// it: the host reports every sample file that does not load. Empty only for
// an empty name.
std::string SampleFileToLoad(const char* songPath, const char* name);

// True for a bare file name (no folder part, no drive) that ends in ext
// (compared without regard to case) and has something before it.
bool IsBareLibraryName(const char* name, const char* ext);
