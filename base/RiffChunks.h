#pragma once
// The chunks of a RIFF file ("RIFF", its size, the form such as "WAVE",
// then chunks of an identifier, a little-endian size and the body, an odd
// size followed by a pad byte), walked the same way whether the file is in
// memory or read piece by piece.
#include <cstdint>
#include <cstring>

#include "base/ByteView.h"

struct RiffChunk {
  char id[4];
  uint64_t body;  // where the body starts in the file
  uint32_t size;  // the size the chunk's header gives (it may pass the file's end)
};

// True when the file's first 12 bytes begin a RIFF file of form (four bytes).
inline bool IsRiffForm(const uint8_t* head, const char* form) {
  return std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, form, 4) == 0;
}

// Hands the chunks after the 12-byte file header of a file of fileSize
// bytes to visit(const RiffChunk&) in order, while each chunk's header lies
// inside the file: readHeader(at, uint8_t[8]) reads the header at offset at
// (false ends the walk), and visit answers false to end it.
template <class ReadHeader, class Visit>
void WalkRiffChunks(uint64_t fileSize, ReadHeader readHeader, Visit visit) {
  uint64_t at = 12;
  while (at + 8 <= fileSize) {
    uint8_t header[8];
    if (!readHeader(at, header)) return;
    RiffChunk chunk;
    std::memcpy(chunk.id, header, 4);
    chunk.size = ReadLe32(header + 4);
    chunk.body = at + 8;
    if (!visit(static_cast<const RiffChunk&>(chunk))) return;
    at = chunk.body + chunk.size + (chunk.size & 1);
  }
}
