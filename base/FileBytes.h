#pragma once
// A whole song file in memory, read through the bounded opener, for the
// bounds-checked view of base/ByteView.h.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/BoundedFile.h"
#include "base/ByteView.h"

// Reads the file through the bounded opener: regular files of at most
// maxBytes. False, with the last file error (base/LastError.h) naming the
// file and why, when it cannot be opened or read.
bool ReadWholeFile(const char* path, std::vector<uint8_t>& out, uint64_t maxBytes = FileLimit::Song);
