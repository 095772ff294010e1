#pragma once
// One loaded effect library of either protocol. Embedded in CSong (the
// master effect) and held in its array of 32, so the layout is fixed:
// 820 bytes on 32-bit; the two operations keep their slot order.
//
// Libraries are named by a bare file name ending in ".efctplug" and looked
// up in the working directory, then in the program's plug-in directory;
// names with a directory part are refused. Unloading or reloading first
// unbinds every slot bound to this plug-in, so no instance outlives the code
// that made it.
#include <cstddef>
#include <cstdint>

#include "EffectInfo.h"

class CEffectSlot;
struct EffectSlotUsers;

// A plug-in that reports more parameters is held to this many, so that a
// hostile count cannot stall binding or overrun a description.
constexpr int32_t EffectMaxParams = 16;

class CEffectPlugin final {
 public:
  CEffectPlugin();
  ~CEffectPlugin();
  CEffectPlugin(const CEffectPlugin&) = delete;
  CEffectPlugin& operator=(const CEffectPlugin&) = delete;

  // Operation table, in this order.
  virtual int32_t GetParamBound(int32_t index, int32_t which);
  virtual const char* GetParamName(int32_t index);

  // 1 loaded, 0 refused (the plug-in is then unloaded).
  int32_t Load(const char* name);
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

  int32_t loaded = 0;
  char displayName[128];
  char fileName[260];  // base name
  void* module = nullptr;
  EffectInfo info;
  EffectExportInfo exportInfo;  // size word 0 for message libraries
  PluginGetInfoFn getInfo = nullptr;
  EffectRunFn effect = nullptr;
  EffectRunFn effectSt = nullptr;
  EffectCreateFn create = nullptr;
  EffectDestroyFn destroy = nullptr;
  EffectProcessFn process = nullptr;
  EffectSlotUsers* users = nullptr;  // slots bound to this plug-in
  // The export record's parameter names, always terminated.
  char exportParamNames[EffectExportParamCount][EffectExportNameSize + 1];
  char reserved[256 - 4 - EffectExportParamCount * (EffectExportNameSize + 1)];

 private:
  friend class CEffectSlot;
  intptr_t EmulateMessage(void* handle, int32_t message, intptr_t a, intptr_t b, CEffectSlot* slot);
  void AddUser(CEffectSlot* slot);
  void RemoveUser(CEffectSlot* slot);
  void UnbindUsers();
};

#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(CEffectPlugin) == 820);
#else
static_assert(sizeof(CEffectPlugin) == 896);
#endif
