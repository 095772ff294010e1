#include "engine/mix/Attachment.h"

#include <cstring>

#include "base/TextCopy.h"
#include "base/TextHelpers.h"
#include "platform/library/LibraryBinding.h"
#include "platform/library/ModuleCache.h"

namespace {

// A renderer may rename itself on another thread while a song attaches it
// (the built-in mixer shows its current routine): the name is read
// atomically, as it is written, and the rest of the record copied.
void CopyInfo(AttachmentInfo& to, const AttachmentInfo* from) {
  AttachmentInfo copy = {};
  copy.size = from->size;
  copy.reserved4 = from->reserved4;
  copy.reserved8 = from->reserved8;
  copy.name = __atomic_load_n(&from->name, __ATOMIC_ACQUIRE);
  copy.author = from->author;
  copy.description = from->description;
  copy.flags = from->flags;
  std::memcpy(copy.reserved28, from->reserved28, sizeof copy.reserved28);
  copy.render = from->render;
  copy.proc = from->proc;
  to = copy;
}

}  // namespace

CAttachment::~CAttachment() { Detach(); }

int CAttachment::AttachInfo(const AttachmentInfo* source) {
  if (source == nullptr) return 0;
  Detach();
  CopyInfo(info, source);
  record = source;
  attached = 1;
  Message(nullptr, AttachMsgAttach, 0, 0);
  return 1;
}

int CAttachment::Load(const char* path, CModuleCache& libraries) {
  if (path == nullptr || *path == 0) return 0;
  Detach();
  LibraryBinding library(module, libraries);
  if (!library.Open(path)) return 0;
  const LibraryEntry entries[] = {PluginInfoEntry(getInfo)};
  library.Bind(entries);
  // The size word first: a library of another kind is refused (and
  // released) before anything more of its record is read.
  const void* got = library.ReadRecord(getInfo, {AttachmentInfoSize});
  if (got == nullptr) return 0;
  cache = &libraries;
  record = static_cast<const AttachmentInfo*>(got);
  CopyInfo(info, record);
  CopyTextPadded(fileName, sizeof fileName, GetFileName(path));
  attached = 1;
  Message(nullptr, AttachMsgAttach, 0, 0);
  return 1;
}

int CAttachment::Detach() {
  if (info.proc != nullptr) info.proc(nullptr, AttachMsgDetach, 0, 0);
  attached = 0;
  record = nullptr;
  fileName[0] = 0;
  if (module != nullptr) {
    const LibraryEntry entries[] = {PluginInfoEntry(getInfo)};
    LibraryBinding(module, *cache).Close(entries);
  }
  cache = nullptr;
  info = AttachmentInfo{};
  return 0;
}

int CAttachment::SetParameter(int a) { return Message(nullptr, AttachMsgSetParameter, a, 0); }

int CAttachment::Message(VoiceRecord* voice, int message, int a, int b) {
  return info.proc != nullptr ? info.proc(voice, message, a, b) : -1;
}

const char* CAttachment::GetName() const {
  if (!attached) return "No Attachment";
  const char* name = record != nullptr ? __atomic_load_n(&record->name, __ATOMIC_ACQUIRE) : nullptr;
  return name != nullptr ? name : "NoName";
}
