/*
 * Answers a built-in reader's messages from its constant record, runs its entry for a load, and
 * probes tracker headers by a fixed layout, keeping no state between calls.
 */
#include "loading/BuiltinReader.h"

#include <cstring>

int32_t AnswerBuiltinMessage(const BuiltinReader& reader, int32_t message, intptr_t a, intptr_t b) {
  switch (message) {
    case LoaderMsgAttach:
      return 1;
    case LoaderMsgLoad:
      return 1;
    case LoaderMsgGetFormat:
      return reader.formatId;
    case LoaderMsgProbeFile:
      // A missing header, record or probe means the file is not taken.
      if (!a || !b || !reader.probe) return 0;
      return reader.probe(reinterpret_cast<const uint8_t*>(a), reinterpret_cast<LoaderFileInfo*>(b)) ? 1 : 0;
    default:
      return 0;
  }
}

int32_t LoadWithBuiltin(const BuiltinReader& reader, CSong* song, const char* path, int32_t flags) {
  if (!reader.entry || !song || !path) return 1;
  // Any non-zero entry result is reported as 1.
  return reader.entry(song, path, flags) == 0 ? 0 : 1;
}

int32_t ProbeTrackerHeader(const uint8_t* header, LoaderFileInfo* info, int32_t formatId,
                           const TrackerHeaderLayout& layout) {
  if (std::memcmp(header + layout.magicAt, layout.magic, std::strlen(layout.magic)) != 0) return 0;
  info->formatId = formatId;
  // Copied raw, then ended at titleBytes: a layout with titleBytes 20 fills bytes 0..19 and zeroes
  // byte 20.
  std::memcpy(info->title, header + layout.titleAt, layout.titleBytes);
  info->title[layout.titleBytes] = 0;
  info->channels = 0;
  return 1;
}
