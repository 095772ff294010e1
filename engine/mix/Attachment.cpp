#include "engine/mix/Attachment.h"

#include <cstring>

#include "base/TextHelpers.h"
#include "engine/mix/ModuleCache.h"

CAttachment::~CAttachment() { Detach(); }

int CAttachment::AttachInfo(const AttachmentInfo* source) {
  if (source == nullptr) return 0;
  Detach();
  std::memcpy(&info, source, sizeof info);
  record = source;
  attached = 1;
  Message(nullptr, AttachMsgAttach, 0, 0);
  return 1;
}

int CAttachment::Load(const char* path) {
  if (path == nullptr || *path == 0) return 0;
  Detach();
  CModuleCache& cache = CModuleCache::Current();
  ModuleHandle loaded = cache.Load(path);
  if (loaded == nullptr) return 0;
  auto entry = reinterpret_cast<AttachGetInfoFn>(cache.GetProc(loaded, "GetInfo"));
  const AttachmentInfo* source = entry != nullptr ? entry(0) : nullptr;
  if (source == nullptr) {
    cache.Release(loaded);
    return 0;
  }
  module = loaded;
  getInfo = entry;
  std::memcpy(&info, source, sizeof info);
  record = entry(0);
  const char* base = GetFileName(path);
  std::strncpy(fileName, base, sizeof fileName - 1);
  fileName[sizeof fileName - 1] = 0;
  attached = 1;
  Message(nullptr, AttachMsgAttach, 0, 0);
  return 1;
}

int CAttachment::Detach() {
  if (info.proc != nullptr) info.proc(nullptr, AttachMsgDetach, 0, 0);
  attached = 0;
  record = nullptr;
  fileName[0] = 0;
  if (module != nullptr) CModuleCache::Current().Release(module);
  module = nullptr;
  getInfo = nullptr;
  info = AttachmentInfo{};
  return 0;
}

int CAttachment::SetParameter(int a) { return Message(nullptr, AttachMsgSetParameter, a, 0); }

int CAttachment::Message(CVoice* voice, int message, int a, int b) {
  return info.proc != nullptr ? info.proc(voice, message, a, b) : -1;
}

const char* CAttachment::GetName() const {
  if (!attached) return "No Attachment";
  const char* name = record != nullptr ? __atomic_load_n(&record->name, __ATOMIC_ACQUIRE) : nullptr;
  return name != nullptr ? name : "NoName";
}
