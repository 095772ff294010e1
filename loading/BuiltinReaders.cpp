#include "loading/BuiltinReaders.h"

#include <cstring>

namespace {

enum Reader { ReaderMod, ReaderS3m, ReaderXm, ReaderIt, ReaderMid, ReaderCount };

int32_t ProbeNone(const uint8_t*, LoaderFileInfo*) { return 0; }

void CopyTitle(LoaderFileInfo* info, const uint8_t* from, size_t n) {
  std::memcpy(info->title, from, n);
  info->title[n] = 0;
}

int32_t ProbeS3m(const uint8_t* h, LoaderFileInfo* info) {
  if (std::memcmp(h + 44, "SCRM", 4) != 0) return 0;
  info->formatId = FormatS3m;
  CopyTitle(info, h, 27);
  int32_t channels = 0;
  for (int i = 64; i < 96; ++i)
    if (h[i] < 0x80) ++channels;
  info->channels = channels;
  return 1;
}

int32_t ProbeXm(const uint8_t* h, LoaderFileInfo* info) {
  if (std::memcmp(h, "Extended Module:", 16) != 0) return 0;
  info->formatId = FormatXm;
  CopyTitle(info, h + 17, 20);
  info->channels = int16_t(h[68] | (h[69] << 8));
  return 1;
}

int32_t ProbeIt(const uint8_t* h, LoaderFileInfo* info) {
  if (std::memcmp(h, "IMPM", 4) != 0) return 0;
  info->formatId = FormatIt;
  CopyTitle(info, h + 4, 26);
  info->channels = 0;
  return 1;
}

int32_t ProbeMid(const uint8_t* h, LoaderFileInfo* info) {
  if (std::memcmp(h, "MThd", 4) != 0) return 0;
  info->formatId = FormatMid;
  info->title[0] = 0;
  for (int i = 16; i + 1 < LoaderFileHeaderBytes; ++i) {
    if (h[i] != 0xFF || h[i + 1] != 0x03) continue;
    // The text runs from after the length byte to a zero byte or the end
    // of the header.
    size_t n = 0;
    for (int j = i + 3; j < LoaderFileHeaderBytes && h[j]; ++j) info->title[n++] = char(h[j]);
    info->title[n] = 0;
    break;
  }
  info->channels = 16;
  return 1;
}

struct BuiltinReader {
  const char* module;
  int32_t formatId;
  ReaderProbe builtinProbe;
  LoaderInfo info;
  ReaderEntry entry;              // bound by the reader, null until then
  ReaderProbe probe;              // the reader's own probe, null: the built-in one
  const LoaderInfo* replacement;  // a whole record bound by a reader
  CSong* target;                  // the song LoaderMsgAttach named
};

int32_t Proc(Reader r, int32_t message, intptr_t a, intptr_t b);
extern "C" int32_t ModLoaderProc(int32_t m, intptr_t a, intptr_t b) { return Proc(ReaderMod, m, a, b); }
extern "C" int32_t S3mLoaderProc(int32_t m, intptr_t a, intptr_t b) { return Proc(ReaderS3m, m, a, b); }
extern "C" int32_t XmLoaderProc(int32_t m, intptr_t a, intptr_t b) { return Proc(ReaderXm, m, a, b); }
extern "C" int32_t ItLoaderProc(int32_t m, intptr_t a, intptr_t b) { return Proc(ReaderIt, m, a, b); }
extern "C" int32_t MidLoaderProc(int32_t m, intptr_t a, intptr_t b) { return Proc(ReaderMid, m, a, b); }

BuiltinReader readers[ReaderCount] = {
    {"loadmod",
     FormatMod,
     ProbeNone,
     {LoaderInfoVersion, "Halvoran MOD Loader", "MOD Loader", "", "mod", ModLoaderProc, 0},
     nullptr,
     nullptr,
     nullptr,
     nullptr},
    {"loads3m",
     FormatS3m,
     ProbeS3m,
     {LoaderInfoVersion, "Halvoran S3M Loader", "S3M Loader", "", "s3m", S3mLoaderProc, 0},
     nullptr,
     nullptr,
     nullptr,
     nullptr},
    {"loadxm",
     FormatXm,
     ProbeXm,
     {LoaderInfoVersion, "Halvoran XM Loader", "XM Loader", "", "xm", XmLoaderProc, 0},
     nullptr,
     nullptr,
     nullptr,
     nullptr},
    {"loadit",
     FormatIt,
     ProbeIt,
     {LoaderInfoVersion, "Halvoran IT Loader", "IT Loader", "", "it", ItLoaderProc, 0},
     nullptr,
     nullptr,
     nullptr,
     nullptr},
    {"loadmid",
     FormatMid,
     ProbeMid,
     {LoaderInfoVersion, "Halvoran MID Loader", "MID Loader", "", "mid", MidLoaderProc, 0},
     nullptr,
     nullptr,
     nullptr,
     nullptr},
};

int32_t Proc(Reader r, int32_t message, intptr_t a, intptr_t b) {
  BuiltinReader& reader = readers[r];
  switch (message) {
    case LoaderMsgAttach:
      reader.target = reinterpret_cast<CSong*>(a);
      return 1;
    case LoaderMsgLoad:
      // An unbound reader refuses every file.
      if (!reader.entry || !reader.target || !a) return 1;
      return reader.entry(reader.target, reinterpret_cast<const char*>(a), int32_t(b)) == 0 ? 0 : 1;
    case LoaderMsgGetFormat:
      return reader.formatId;
    case LoaderMsgProbeFile: {
      if (!a || !b) return 0;
      ReaderProbe probe = reader.probe ? reader.probe : reader.builtinProbe;
      return probe(reinterpret_cast<const uint8_t*>(a), reinterpret_cast<LoaderFileInfo*>(b)) ? 1 : 0;
    }
    default:
      return 0;
  }
}

BuiltinReader* Find(const char* moduleName) {
  if (!moduleName) return nullptr;
  for (auto& reader : readers)
    if (std::strcmp(reader.module, moduleName) == 0) return &reader;
  return nullptr;
}

}  // namespace

int32_t BindBuiltinReader(const char* moduleName, ReaderEntry entry, ReaderProbe probe) {
  BuiltinReader* reader = Find(moduleName);
  if (!reader) return 0;
  reader->entry = entry;
  reader->probe = probe;
  return 1;
}

int32_t BindBuiltinLoader(const char* moduleName, const LoaderInfo* info) {
  BuiltinReader* reader = Find(moduleName);
  if (!reader) return 0;
  reader->replacement = info;
  return 1;
}

const LoaderInfo* GetBuiltinLoaderInfo(const char* moduleName) {
  BuiltinReader* reader = Find(moduleName);
  if (!reader) return nullptr;
  return reader->replacement ? reader->replacement : &reader->info;
}
