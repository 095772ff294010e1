#pragma once
// What the MDX loader reads of an MDX file itself: its first line, which is
// the song's title. The music is the driver program's business.
#include <cstddef>

struct LoaderFileInfo;

// The bytes before the first CR LF among the file's first 128, at most
// size - 1 of them (never half a two-byte character), into destination.
// 0, destination untouched, when the file cannot be read; else 1.
int ReadFirstLine(const char* path, char* destination, size_t size);

// A path ending in ".mdx" (any case): format FormatMdx, 16 channels, the
// first line as title (kept when the file cannot be read); 1. Else 0,
// the record untouched.
int ProbeMdxFile(LoaderFileInfo* info);
