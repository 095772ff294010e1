#pragma once
// The titles of ZMS scores and ZMD files, read from the files themselves;
// the music is the driver program's business.
#include <cstddef>

struct LoaderFileInfo;

// The first line among the file's first 256 bytes (lines end at CR LF or
// LF) that begins with ".comment" gives the title: the line from its 10th
// character on (empty for a shorter line), cut to size - 1 bytes. 0 when
// the file cannot be read or has no such line.
int ReadCommentTitle(const char* path, char* destination, size_t size);

// A file whose bytes 1..6 are "ZmuSiC": the text from byte 9 to its NUL
// within the first 128 bytes, cut to size - 1 bytes; 1. Else 0.
int ReadZmdHeader(const char* path, char* destination, size_t size);

// Probes: a path ending in ".zms" (any case) is a ZMS score (title kept
// when there is no ".comment" line); a path ending in ".zmd" is a ZMD file
// when it has the mark. Format id, 16 channels and the title filled; 1.
// Else 0, the record untouched.
int ProbeZmsFile(LoaderFileInfo* info);
int ProbeZmdFile(LoaderFileInfo* info);
