// Loading effect libraries of both protocols, and the message protocol the
// host speaks to them (emulated for export-protocol libraries).
#include "engine/effects/EffectPlugin.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "base/TextCopy.h"
#include "base/TextHelpers.h"
#include "engine/effects/EffectLibraries.h"
#include "engine/effects/EffectSlot.h"
#include "platform/library/DynamicLibrary.h"
#include "platform/library/LibraryBinding.h"
#include "platform/library/ModuleCache.h"

// Holds the slots bound to one plug-in. It is allocated by the first AddUser and freed only in the
// destructor.
struct EffectSlotUsers {
  std::vector<CEffectSlot*> slots;
};

namespace {

// Export-protocol libraries always have EffectExportParamCount parameters.
bool ValidExportIndex(intptr_t a) { return a >= 0 && a < EffectExportParamCount; }

// Messages whose argument a is a parameter index.
bool IsIndexedMessage(int32_t message) {
  // Message checks argument a of these messages against ParamCount before any library sees it.
  return message == EffectMsgGetParam || message == EffectMsgSetParam || message == EffectMsgGetBound ||
         message == EffectMsgGetParamName || message == EffectMsgDescribe;
}

// A message-protocol library is bound by its GetInfo alone.
std::array<LibraryEntry, 1> MessageEntries(CEffectPlugin& plugin) {
  return {PluginInfoEntry(plugin.getInfo)};
}

// An export-protocol library needs Effect and EffectSt besides GetInfo.
std::array<LibraryEntry, 5> ExportEntries(CEffectPlugin& plugin) {
  return {PluginInfoEntry(plugin.getInfo), LibraryEntry("Create", plugin.create),
          LibraryEntry("Effect", plugin.effect, LibraryEntry::Required),
          LibraryEntry("EffectSt", plugin.effectSt, LibraryEntry::Required),
          LibraryEntry("Destroy", plugin.destroy)};
}

}  // namespace

CEffectPlugin::CEffectPlugin() {
  operations = &Operations;
  displayName[0] = 0;
  fileName[0] = 0;
  std::memset(&info, 0, sizeof info);
  std::memset(&exportInfo, 0, sizeof exportInfo);
  std::memset(exportParamNames, 0, sizeof exportParamNames);
  std::memset(reserved, 0, sizeof reserved);
}

// Unload unbinds every slot first, so users is empty by the time it is deleted.
CEffectPlugin::~CEffectPlugin() {
  Unload();
  delete users;
}

int32_t CEffectPlugin::Load(const char* name, CModuleCache& cache) {
  // Unloading first means a refused name leaves the plug-in empty, not holding the previous
  // library.
  Unload();
  std::string resolved;
  if (!ResolveEffectLibrary(name, resolved)) return 0;
  return Open(resolved.c_str(), cache);
}

int32_t CEffectPlugin::LoadFile(const char* path, CModuleCache& cache) {
  Unload();
  if (!IsChosenEffectFile(path)) return 0;
  return Open(path, cache);
}

int32_t CEffectPlugin::Open(const char* path, CModuleCache& cache) {
  LibraryBinding cached(module, cache);
  if (!cached.Open(path)) return 0;
  // Recorded so that Unload can release the module through the cache it came from.
  libraries = &cache;
  cached.Bind(MessageEntries(*this));
  // The size word tells the protocol (a library of another kind is refused
  // here); only then is the record copied, at the size of the form it
  // claims.
  const void* record = cached.ReadRecord(getInfo, {EffectInfoSize, EffectExportInfoSize});
  if (!record) {
    libraries = nullptr;  // released by the refusal
    return 0;
  }
  // The size word picks the protocol: EffectInfoSize is a message-protocol library, any other
  // accepted size is the export form.
  if (PluginRecordWord(record) == EffectInfoSize) {
    std::memcpy(&info, record, sizeof info);
    loaded = 1;
    // loaded is set before messaging because Message answers 0 while unloaded. A missing proc or
    // an Init that answers 0 refuses the library.
    if (!info.proc || Message(nullptr, EffectMsgInit) == 0) {
      Unload();
      return 0;
    }
    // The message-protocol processing routine is taken from the library's answer to GetProcess.
    process = reinterpret_cast<EffectProcessFn>(Message(nullptr, EffectMsgGetProcess, 0));
    if (!process) {
      Unload();
      return 0;
    }
  } else {
    // Export libraries are opened on their own, outside the cache.
    Unload();
    // The cached handle was released by Unload above; the library is reopened through the system
    // loader.
    LibraryBinding own(module, SystemLibraries());
    if (!own.Open(path)) return 0;
    libraries = &SystemLibraries();
    // Bind fails unless Effect and EffectSt are found, and only then is the record read, at the
    // export size alone.
    record = own.Bind(ExportEntries(*this)) ? own.ReadRecord(getInfo, {EffectExportInfoSize}) : nullptr;
    if (!record) {
      Unload();
      return 0;
    }
    std::memcpy(&exportInfo, record, sizeof exportInfo);
    for (int i = 0; i < EffectExportParamCount; ++i) {
      // Each fixed-size name is copied whole and terminated at EffectExportNameSize, so
      // GetParamName always returns a terminated string.
      std::memcpy(exportParamNames[i], exportInfo.paramNames[i], EffectExportNameSize);
      exportParamNames[i][EffectExportNameSize] = 0;
    }
    // info mirrors the export record so names are read the same way for both protocols; proc stays
    // null because IsExport routes messages to EmulateMessage.
    info.size = EffectExportInfoSize;
    info.reserved0 = exportInfo.reserved0;
    info.reserved1 = exportInfo.reserved1;
    info.name = exportInfo.name;
    info.author = exportInfo.author;
    info.description = exportInfo.description;
    info.proc = nullptr;
    loaded = 1;
  }
  CopyText(displayName, sizeof displayName, info.name);
  // fileName holds only the base name, whatever separator the path uses.
  CopyText(fileName, sizeof fileName, GetFileName(path, PathSeparators::AnyByte));
  return 1;
}

void CEffectPlugin::Unload() {
  // Every instance is destroyed while its library is still loaded.
  UnbindUsers();
  // The entries are bound only while a library is held.
  if (module) LibraryBinding(module, *libraries).Close(ExportEntries(*this));
  libraries = nullptr;
  loaded = 0;
  displayName[0] = 0;
  fileName[0] = 0;
  std::memset(&info, 0, sizeof info);
  std::memset(&exportInfo, 0, sizeof exportInfo);
  std::memset(exportParamNames, 0, sizeof exportParamNames);
  process = nullptr;
}

void CEffectPlugin::Bind(int32_t tag, CEffectSlot& slot) {
  if (!loaded) return;
  slot.Unbind();
  // For export libraries the Create message calls the library's Create, or yields null when it has
  // none.
  void* handle = reinterpret_cast<void*>(Message(nullptr, EffectMsgCreate));
  if (!handle) return;  // no instance: the slot stays unbound
  slot.handle = handle;
  slot.Attach(this);
  slot.tag = tag;
}

void CEffectPlugin::Process(void* handle, int32_t* dst, int32_t* src, int32_t frames, CEffectSlot* slot) {
  if (!loaded || !handle || !dst || !src || frames <= 0) return;
  if (IsExport()) {
    // The export routine receives the slot's three stored values, so a null slot processes
    // nothing.
    if (slot && effectSt)
      effectSt(handle, dst, src, frames, slot->values[0], slot->values[1], slot->values[2]);
  } else if (process) {
    process(handle, dst, src, frames);
  }
}

intptr_t CEffectPlugin::Message(void* handle, int32_t message, intptr_t a, intptr_t b, CEffectSlot* slot) {
  if (!loaded) return 0;
  // An index outside 0..ParamCount()-1 answers 0 without reaching the library.
  if (IsIndexedMessage(message) && (a < 0 || a >= ParamCount())) return 0;
  // which must lie between EffectBoundMin and EffectBoundDefault.
  if (message == EffectMsgGetBound && (b < EffectBoundMin || b > EffectBoundDefault)) return 0;
  if (IsExport()) return EmulateMessage(handle, message, a, b, slot);
  return info.proc ? info.proc(handle, message, a, b) : 0;
}

intptr_t CEffectPlugin::EmulateMessage(void* handle, int32_t message, intptr_t a, intptr_t b,
                                       CEffectSlot* slot) {
  switch (message) {
    case EffectMsgCreate:
      return create ? reinterpret_cast<intptr_t>(create()) : 0;
    case EffectMsgDestroy:
      if (destroy && handle) destroy(handle);
      return 0;
    case EffectMsgGetParam:
      return slot && ValidExportIndex(a) ? slot->values[a] : 0;
    case EffectMsgSetParam: {
      if (!slot || !ValidExportIndex(a)) return 0;
      const EffectParamBounds& bound = exportInfo.params[a];
      intptr_t v = b;
      // Example: bounds 0..100 and b = 150 store 100 and return 1.
      if (v < bound.min) v = bound.min;
      if (v > bound.max) v = bound.max;
      slot->values[a] = static_cast<int32_t>(v);
      return 1;
    }
    // Emulated initialisation always succeeds.
    case EffectMsgInit:
    case 2:
      return 1;
    case EffectMsgGetBound: {
      if (!ValidExportIndex(a)) return 0;
      const EffectParamBounds& bound = exportInfo.params[a];
      if (b == EffectBoundMin) return bound.min;
      if (b == EffectBoundMax) return bound.max;
      if (b == EffectBoundDefault) return bound.def;
      return 0;
    }
    case EffectMsgGetParamName:
      return ValidExportIndex(a) ? reinterpret_cast<intptr_t>(exportParamNames[a]) : 0;
    case EffectMsgGetParamCount:
      return EffectExportParamCount;
    default:
      return 0;
  }
}

void CEffectPlugin::DestroyInstance(void* handle) { Message(handle, EffectMsgDestroy); }

int32_t CEffectPlugin::ParamCount() {
  if (!loaded) return 0;
  intptr_t count = EffectExportParamCount;
  // The library's count is clamped, e.g. a negative count gives 0 and a count above
  // EffectMaxParams gives EffectMaxParams.
  if (!IsExport()) count = info.proc ? info.proc(nullptr, EffectMsgGetParamCount, 0, 0) : 0;
  return static_cast<int32_t>(std::clamp<intptr_t>(count, 0, EffectMaxParams));
}

int32_t CEffectPlugin::GetParamBound(int32_t index, int32_t which) {
  return static_cast<int32_t>(Message(nullptr, EffectMsgGetBound, index, which));
}

const char* CEffectPlugin::GetParamName(int32_t index) {
  return reinterpret_cast<const char*>(Message(nullptr, EffectMsgGetParamName, index));
}

void CEffectPlugin::AddUser(CEffectSlot* slot) {
  if (!users) users = new EffectSlotUsers;
  // A slot already listed is not added twice.
  if (std::find(users->slots.begin(), users->slots.end(), slot) == users->slots.end())
    users->slots.push_back(slot);
}

void CEffectPlugin::RemoveUser(CEffectSlot* slot) {
  if (!users) return;
  auto& slots = users->slots;
  slots.erase(std::remove(slots.begin(), slots.end(), slot), slots.end());
}

void CEffectPlugin::UnbindUsers() {
  while (users && !users->slots.empty()) {
    CEffectSlot* slot = users->slots.back();
    // Unbind destroys the instance through this plug-in while its code is still loaded. The extra
    // RemoveUser keeps the loop finite even when the slot no longer names this plug-in.
    slot->Unbind();  // removes itself
    RemoveUser(slot);
  }
}
