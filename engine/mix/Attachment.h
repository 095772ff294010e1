#pragma once
// One voice-renderer slot of a song: the built-in WaveMixer or NullMixer, or
// a synth library loaded through the module cache. Voices keep a pointer to
// the slot and call the entries of its copy of the record.
#include <cstdint>

#include "AttachmentInfo.h"
#include "platform/library/DynamicLibrary.h"

class CModuleCache;

class CAttachment {
 public:
  int32_t attached = 0;
  ModuleHandle module = nullptr;           // null for the built-ins
  CModuleCache* cache = nullptr;           // the cache module is counted in
  PluginGetInfoFn getInfo = nullptr;       // the library's GetInfo
  AttachmentInfo info = {};                // the host's copy
  const AttachmentInfo* record = nullptr;  // the renderer's own record (for the name)
  char fileName[256] = {};                 // base name of the library

  CAttachment() = default;
  ~CAttachment();
  CAttachment(const CAttachment&) = delete;
  CAttachment& operator=(const CAttachment&) = delete;

  // Attaches a record (copied); 1, or 0 for null.
  int AttachInfo(const AttachmentInfo* source);
  // Loads a renderer library counted in libraries, which must outlive the
  // slot's hold on it; 1 success, 0 failure (empty path, no library, no
  // GetInfo or a null record; the slot is left empty then).
  int Load(const char* path, CModuleCache& libraries);
  // Sends AttachMsgDetach, releases the library and empties the slot. 0.
  int Detach();
  // The proc's answer to AttachMsgSetParameter (a, 0); -1 without a proc.
  int SetParameter(int a);
  // Sends a message when the renderer has a proc; -1 without one.
  int Message(VoiceRecord* voice, int message, int a, int b);
  // "No Attachment", the renderer's own name, or "NoName".
  const char* GetName() const;
};
