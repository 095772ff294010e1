#pragma once
// The loader contract: the record a loader library returns from its export
// GetInfo, its message procedure with the messages, load flags and format
// ids, and the probe record.
#include <cstddef>
#include <cstdint>

#include "PluginEntry.h"

// int proc(message, a, b). Arguments that can carry a pointer are intptr_t.
extern "C" {
typedef int32_t (*LoaderProc)(int32_t message, intptr_t a, intptr_t b);
}

enum LoaderMessage : int32_t {
  LoaderMsgAttach = 1,  // a: SongRecord*, b: the song's live CSoundDevice*
  LoaderMsgLoad = 2,    // a: const char* path, b: load flags -> 0 loaded
  LoaderMsgRender = 3,  // a: live CSoundDevice*, b: frames wanted -> frames done
  LoaderMsgClose = 4,   // song reset; never preceded by LoaderMsgAttach
  LoaderMsgInit = 5,    // once after registration
  LoaderMsgStart = 8,
  LoaderMsgStop = 9,
  LoaderMsgHalt = 11,
  LoaderMsgGetPlayState = 15,  // -> 0 ended, 1 first pass, n+1 after n passes
  LoaderMsgProbeFile = 16,     // a: const uint8_t* header (128 bytes + 0), b: LoaderFileInfo*
  LoaderMsgGetFormat = 17,     // -> format id, 0 for none
  LoaderMsgRefresh = 4096,
};

constexpr int32_t LoaderInfoVersion = 256;

constexpr int32_t LoadFlagCreateSong = 0x01;
constexpr int32_t LoadFlagSamples = 0x10;
constexpr int32_t LoadFlagTracks = 0x20;
constexpr int32_t LoadFlagAll = 0xFF;

constexpr int32_t FormatMod = 0x101;
constexpr int32_t FormatS3m = 0x102;
constexpr int32_t FormatXm = 0x103;
constexpr int32_t FormatIt = 0x104;
constexpr int32_t FormatBms = 0x180;
constexpr int32_t FormatMid = 0x200;
constexpr int32_t FormatEtc = 0x3FF;
constexpr int32_t FormatHtm = 0x400;
constexpr int32_t FormatMml = 0x410;
constexpr int32_t FormatSpc = 0x535043;  // 'S','P','C'
constexpr int32_t FormatMdx = 0x4D4458;  // 'M','D','X'
constexpr int32_t FormatZms = 0x5A4D53;  // 'Z','M','S'
constexpr int32_t FormatZmd = 0x5A4D44;  // 'Z','M','D'
constexpr int32_t FormatCym = 0x43594D;  // 'C','Y','M'

// Returned by GetInfo; the host copies it. Strings and proc stay owned by
// the loader while it is registered.
struct LoaderInfo {
  int32_t version;         // must be 256
  const char* title;       // long title
  const char* name;        // short name
  const char* infoText;    // never read by the host
  const char* extensions;  // line-feed separated, no dots
  LoaderProc proc;
  int32_t streaming;  // non-zero: streaming loader
};

constexpr int32_t LoaderFileHeaderBytes = 128;

// LoaderMsgProbeFile's record. The caller zeroes it and fills path.
struct LoaderFileInfo {
  int32_t formatId;  // out
  char title[256];   // out, NUL-terminated
  int32_t channels;  // out, 0 when unknown
  char path[256];    // in
};

static_assert(offsetof(LoaderInfo, version) == 0);
static_assert(offsetof(LoaderInfo, title) == sizeof(void*));
static_assert(offsetof(LoaderInfo, extensions) == 4 * sizeof(void*));
static_assert(offsetof(LoaderInfo, proc) == 5 * sizeof(void*));
static_assert(offsetof(LoaderInfo, streaming) == 6 * sizeof(void*));
static_assert(sizeof(LoaderInfo) == 7 * sizeof(void*));
static_assert(offsetof(LoaderFileInfo, title) == 4);
static_assert(offsetof(LoaderFileInfo, channels) == 260);
static_assert(offsetof(LoaderFileInfo, path) == 264);
static_assert(sizeof(LoaderFileInfo) == 520);
