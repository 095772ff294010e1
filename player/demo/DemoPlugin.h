#pragma once
// One slot of the demo manager: the class a demo library (or a record
// inside the player, or a chained record of another slot's library) gives,
// its entry points, and the calls into them. A slot is empty (valid 0) or
// holds a class (valid 1); the library belongs to the slot.
#include <cstdint>
#include <functional>

#include "DemoInfo.h"
#include "platform/library/DynamicLibrary.h"

struct CallBackTable;

// The player's sizes of CSong, CChannel, CVoice, CInstrument and CSample,
// which a class's recordSizes must equal where its flags ask.
extern const int32_t PlayerRecordSizes[5];

class CDemoPlugin {
 public:
  // Decides whether a library just opened may start a class; refused ones
  // are closed again before anything in them is called.
  using LibraryCheck = std::function<bool(ModuleHandle)>;

  // table: what classes receive at start (null: the host's one table).
  explicit CDemoPlugin(IDynamicLibraries& libraries = SystemLibraries(), CallBackTable* table = nullptr);
  ~CDemoPlugin();  // empties the slot
  CDemoPlugin(const CDemoPlugin&) = delete;
  CDemoPlugin& operator=(const CDemoPlugin&) = delete;

  // Empties the slot and loads the library path names (IDynamicLibraries
  // resolves it), looks up the exports and attaches GetInfo's record. 1, or
  // 0 with the slot empty.
  int32_t Load(const char* path, const char* argument, const LibraryCheck& check = {});
  // Takes the class of a record: 120-byte and 84-byte records only (the
  // size word is read first and only that layout is copied), the record
  // sizes compared as flags ask, the host services handed over and the
  // class started with argument. A refusal empties the slot (class end
  // included) and answers 0.
  int32_t Attach(const DemoInfo* record, const char* argument, int32_t unloadFirst);
  // Class end (StaticDestroy, else DemoMsgStaticDestroy), library released,
  // entry points cleared. The record copy stays.
  void Unload();

  const DemoInfo& GetInfoRecord() const { return info; }
  // Create (argument, 0), else DemoMsgCreate at class level; null without
  // either.
  void* CreateInstance(void* argument);
  // Destroy (handle), else DemoMsgDestroy to handle.
  void DestroyInstance(void* handle);
  // DemoMsgDraw with a DemoSurface {0, pixels, rows}; only with a message
  // procedure.
  void Draw(void* handle, uint8_t* pixels, int32_t* rows);
  // The message procedure's answer, 0 without one.
  intptr_t Send(void* instance, int32_t message, intptr_t a, intptr_t b);
  // min (which 0), max (1) or def (2) of parameter index 0 ... 2; else 0.
  int32_t GetParam(int32_t index, int32_t which) const;

  // Instances of the class can be bound (it creates them somehow).
  bool CanCreate() const { return create != nullptr || messageProc != nullptr; }
  // The slot that holds the library this class's code lives in: itself, or
  // for a chained class the slot it was chained from.
  CDemoPlugin& Owner() { return libraryOwner ? *libraryOwner : *this; }

  int32_t valid = 0;
  int32_t oldForm = 0;
  char name[DemoNameSize + 1] = {};  // class-level DemoMsgGetName, always terminated
  ModuleHandle library = nullptr;
  DemoInfo info = {};

  PluginGetInfoFn getInfo = nullptr;
  DemoGetCallBackFn getCallBack = nullptr;
  DemoStaticCreateFn staticCreate = nullptr;
  DemoDrawFn draw = nullptr;
  DemoMessageProc messageProc = nullptr;  // the export, else the record's
  DemoCreateFn create = nullptr;
  DemoDestroyFn destroy = nullptr;
  DemoStaticDestroyFn staticDestroy = nullptr;

  // Kept by the demo manager: the slot a chained class depends on, the
  // library's load address, and how many calls into this library's code
  // are running (a class whose code runs is not ended until they return).
  CDemoPlugin* libraryOwner = nullptr;
  const void* libraryBase = nullptr;
  int32_t activeCalls = 0;

 private:
  int32_t Refuse();

  IDynamicLibraries& libraries_;
  CallBackTable* table_;
};
