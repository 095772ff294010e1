#pragma once
// The engine's effect plug-ins (include/EffectPluginRecord.h): loading an
// effect library of either protocol, binding instances to slots and the
// message protocol the host speaks to both kinds.
//
// Libraries are named by a bare file name ending in ".efctplug" and looked
// up in the working directory, then in the program's plug-in directory;
// names with a directory part are refused. Only a library the user chose
// is opened by its path (LoadFile). Unloading or reloading first
// unbinds every slot bound to this plug-in, so no instance outlives the code
// that made it.
#include <cstdint>

#include "EffectPluginRecord.h"

class CEffectSlot;
class CModuleCache;

class CEffectPlugin final : public EffectPluginRecord {
 public:
  CEffectPlugin();
  ~CEffectPlugin();
  CEffectPlugin(const CEffectPlugin&) = delete;
  CEffectPlugin& operator=(const CEffectPlugin&) = delete;

  // The record's operations (EffectOperations.cpp holds the table).
  int32_t GetParamBound(int32_t index, int32_t which);
  const char* GetParamName(int32_t index);
  static const EffectPluginOperations Operations;

  // 1 loaded, 0 refused (the plug-in is then unloaded). A message-protocol
  // library is counted in cache, which must outlive the plug-in's hold
  // on it (Unload, a reload or the destructor releases it there).
  int32_t Load(const char* name, CModuleCache& cache);
  // As Load, for a library the user chose: opened at path, wherever it
  // lies. The cache keys libraries by base name, so a library of the same
  // file name loaded before is the one bound.
  int32_t LoadFile(const char* path, CModuleCache& cache);
  void Unload();
  // Unbinds slot, creates an instance and attaches it; an instance that
  // cannot be created leaves the slot unbound.
  void Bind(int32_t tag, CEffectSlot& slot);
  void Process(void* handle, int32_t* dst, int32_t* src, int32_t frames, CEffectSlot* slot);
  intptr_t Message(void* handle, int32_t message, intptr_t a = 0, intptr_t b = 0,
                   CEffectSlot* slot = nullptr);
  void DestroyInstance(void* handle);
  // Number of parameters (message 36), 0..EffectMaxParams.
  int32_t ParamCount();
  bool IsExport() const { return exportInfo.size == EffectExportInfoSize; }

 private:
  friend class CEffectSlot;
  // Load's work once the library's path is known (the plug-in is unloaded).
  int32_t Open(const char* path, CModuleCache& cache);
  intptr_t EmulateMessage(void* handle, int32_t message, intptr_t a, intptr_t b, CEffectSlot* slot);
  void AddUser(CEffectSlot* slot);
  void RemoveUser(CEffectSlot* slot);
  void UnbindUsers();
};

static_assert(sizeof(CEffectPlugin) == sizeof(EffectPluginRecord));
