/*
 * Reads a whole song file, by default held to the song limit.
 */
#include "base/FileBytes.h"

bool ReadWholeFile(const char* path, std::vector<uint8_t>& out, uint64_t maxBytes) {
  return ReadBoundedFile(path, maxBytes, out);
}
