#pragma once
// A reader built into the program: a constant record, kept in its format's
// folder, that the registry installs for the record's module name. The
// record holds no state: the song a load goes into comes with that load, so
// registries on different threads can share a record.
#include <cstddef>
#include <cstdint>

#include "LoaderInfo.h"

class CSong;

// Reader entry: (song, path, flags) -> 0 loaded, non-zero failed.
using ReaderEntry = int32_t (*)(CSong* song, const char* path, int32_t flags);
// Probe: (header of 128 bytes plus a zero, record) -> non-zero taken.
using ReaderProbe = int32_t (*)(const uint8_t* header, LoaderFileInfo* info);

struct BuiltinReader {
  const char* module;  // the settings' module name, compared case-sensitively
  int32_t formatId;    // the answer to LoaderMsgGetFormat
  ReaderProbe probe;   // null: takes no file by its header
  ReaderEntry entry;   // null: refuses every load
  // The record the registry copies. Its procedure answers as the record of
  // its own format does; the registry answers from the installed record
  // itself, so a copy with another entry or probe needs no procedure of its
  // own.
  LoaderInfo info;
};

// A record whose LoaderInfo shows these texts (version 256, no information
// text, a converting loader).
constexpr BuiltinReader MakeBuiltinReader(const char* module, int32_t formatId, ReaderProbe probe,
                                          ReaderEntry entry, const char* title, const char* name,
                                          const char* extensions, LoaderProc proc) {
  return {
      .module = module,
      .formatId = formatId,
      .probe = probe,
      .entry = entry,
      .info = {.version = LoaderInfoVersion,
               .title = title,
               .name = name,
               .infoText = "",
               .extensions = extensions,
               .proc = proc,
               .streaming = 0},
  };
}

// The messages answered without a song: LoaderMsgAttach 1, LoaderMsgGetFormat
// the format id, LoaderMsgProbeFile 1 when the probe takes the header,
// everything else 0 but LoaderMsgLoad, which fails (1): a load comes
// through LoadWithBuiltin, which names the song.
int32_t AnswerBuiltinMessage(const BuiltinReader& reader, int32_t message, intptr_t a, intptr_t b);
// Runs the entry on song: 0 loaded, 1 failed (also without song, path or
// entry).
int32_t LoadWithBuiltin(const BuiltinReader& reader, CSong* song, const char* path, int32_t flags);

// The procedure of record R, for its LoaderInfo.
template <const BuiltinReader& R>
int32_t BuiltinReaderProc(int32_t message, intptr_t a, intptr_t b) {
  return AnswerBuiltinMessage(R, message, a, b);
}

// Where a tracker module's header holds its magic and its title.
struct TrackerHeaderLayout {
  const char* magic;
  size_t magicAt;
  size_t titleAt;
  size_t titleBytes;
};
// The probe of such a header: 0 without the magic; else formatId, the
// title's bytes then a zero, no channel count, and 1.
int32_t ProbeTrackerHeader(const uint8_t* header, LoaderFileInfo* info, int32_t formatId,
                           const TrackerHeaderLayout& layout);
