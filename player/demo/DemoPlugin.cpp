/*
 * Loads a demo library into one slot, binds whichever of its eight exports exist, and attaches the
 * info record its GetInfo returns; Attach also takes records given from elsewhere. Attaching
 * copies or converts the record by its size word, checks the player's structure sizes where the
 * flags ask, hands over the callback table, starts the class and reads its name. Any refusal goes
 * through Unload, which ends the class before closing the library. Calls into library code prefer
 * the direct export, fall back to the message procedure, and are counted on the owner slot by
 * ActiveCall.
 */
#include "player/demo/DemoPlugin.h"

#include <array>
#include <cstring>

#include "CallBackTable.h"
#include "engine/sequencer/Channel.h"
#include "engine/sequencer/Instrument.h"
#include "engine/sequencer/Sample.h"
#include "engine/sequencer/Voice.h"
#include "engine/song/Song.h"
#include "platform/library/LibraryBinding.h"
#include "player/demo/HostServices.h"

// Indexed by flag bit: bit k of a record's flags asks that recordSizes[k] equal entry k, so flags
// 0x5 check CSong and CVoice only.
const int32_t PlayerRecordSizes[5] = {int32_t(sizeof(CSong)), int32_t(sizeof(CChannel)),
                                      int32_t(sizeof(CVoice)), int32_t(sizeof(CInstrument)),
                                      int32_t(sizeof(CSample))};

namespace {

// Counts a call into the library's code while it runs.
class ActiveCall {
 public:
  // The count goes to Owner(), so a chained class's calls count against the slot whose library
  // holds the code; the destructor undoes it on every exit, early returns included.
  explicit ActiveCall(CDemoPlugin& plugin) : owner_(plugin.Owner()) { ++owner_.activeCalls; }
  ~ActiveCall() { --owner_.activeCalls; }
  ActiveCall(const ActiveCall&) = delete;
  ActiveCall& operator=(const ActiveCall&) = delete;

 private:
  CDemoPlugin& owner_;
};

// The older record, field by field into the current layout (its sixteen
// words from flags to the last default are 32-bit words only on the design's
// own target).
void ConvertOld(const OldDemoInfo& old, DemoInfo& info) {
  // Fields the older record lacks stay zero; recordSizes and messageProc are not copied, so any
  // flag bit set in an old record fails the size check in Attach.
  info = DemoInfo{};
  info.size = DemoInfoSize;
  info.flags = old.flags;
  info.kind = old.kind;
  info.title = old.title;
  info.author = old.author;
  info.description = old.description;
  info.width = old.width;
  info.height = old.height;
  for (int i = 0; i < 3; ++i) info.params[i] = old.params[i];
}

// The eight exports a library may have; none is required to bind.
std::array<LibraryEntry, 8> Entries(CDemoPlugin& p) {
  return {LibraryEntry(DEMO_EXPORT_GETINFO, p.getInfo),
          LibraryEntry(DEMO_EXPORT_STATICCREATE, p.staticCreate),
          LibraryEntry(DEMO_EXPORT_GETCALLBACK, p.getCallBack),
          LibraryEntry(DEMO_EXPORT_MESSAGEPROC, p.messageProc),
          LibraryEntry(DEMO_EXPORT_CREATE, p.create),
          LibraryEntry(DEMO_EXPORT_DRAW, p.draw),
          LibraryEntry(DEMO_EXPORT_DESTROY, p.destroy),
          LibraryEntry(DEMO_EXPORT_STATICDESTROY, p.staticDestroy)};
}

}  // namespace

CDemoPlugin::CDemoPlugin(IDynamicLibraries& libraries, CallBackTable* table)
    : libraries_(libraries), table_(table ? table : &HostCallBacks()) {}

CDemoPlugin::~CDemoPlugin() { Unload(); }

int32_t CDemoPlugin::Load(const char* path, const char* argument, const LibraryCheck& check) {
  Unload();
  if (!path || !*path) return 0;
  ModuleHandle module = nullptr;
  LibraryBinding binding(module, libraries_);
  if (!binding.Open(path)) return 0;
  if (check && !check(module)) {
    binding.Close();
    return 0;
  }
  // Stored before binding so that every later refusal closes the library through Unload.
  library = module;
  binding.Bind(Entries(*this));
  libraryBase = LibraryBaseOf(reinterpret_cast<const void*>(getInfo));
  if (!getInfo) return Refuse();
  const DemoInfo* record;
  {
    ActiveCall call(*this);
    record = static_cast<const DemoInfo*>(getInfo(0));
  }
  // unloadFirst is 0 here because unloading would close the library just opened.
  if (!Attach(record, argument, 0)) return Refuse();
  return 1;
}

int32_t CDemoPlugin::Attach(const DemoInfo* record, const char* argument, int32_t unloadFirst) {
  if (!record) return 0;
  if (unloadFirst) Unload();
  const int32_t size = record->size;
  if (size == DemoInfoSize) {
    std::memcpy(&info, record, sizeof info);
    if (!messageProc) messageProc = info.messageProc;
  } else if (size == OldDemoInfoSize) {
    ConvertOld(*reinterpret_cast<const OldDemoInfo*>(record), info);
  } else {
    // Any other layout is unknown: nothing of it is read.
    info = DemoInfo{};
  }
  // Checked before the size: an unknown layout has info zeroed, so only exports can pass here, and
  // the size test below refuses it anyway.
  if (!draw && !messageProc) return Refuse();
  if (size == OldDemoInfoSize) oldForm = 1;
  if (size != DemoInfoSize && size != OldDemoInfoSize) return Refuse();
  for (int k = 0; k < 5; ++k)
    if ((info.flags & (1u << k)) && info.recordSizes[k] != PlayerRecordSizes[k]) return Refuse();
  {
    ActiveCall call(*this);
    if (getCallBack)
      getCallBack(table_);
    else
      Send(nullptr, DemoMsgSetCallBack, reinterpret_cast<intptr_t>(table_), 0);
    // A class with neither StaticCreate nor a message procedure counts as started; StaticCreate
    // gets no argument, only the message form carries it.
    int32_t started = 1;
    if (staticCreate)
      started = staticCreate();
    else if (messageProc)
      started = Send(nullptr, DemoMsgStaticCreate, reinterpret_cast<intptr_t>(argument), 0) != 0;
    if (!started) return Refuse();
    // name has DemoNameSize + 1 bytes, so the forced terminator fits even when the class fills all
    // DemoNameSize; without a message procedure the name stays empty.
    std::memset(name, 0, sizeof name);
    Send(nullptr, DemoMsgGetName, reinterpret_cast<intptr_t>(name), DemoNameSize);
    name[DemoNameSize] = 0;
  }
  valid = 1;
  return 1;
}

int32_t CDemoPlugin::Refuse() {
  Unload();
  return 0;
}

void CDemoPlugin::Unload() {
  {
    ActiveCall call(*this);
    // The class is ended while its library is still open; in a slot never loaded every entry point
    // is null and nothing is called.
    if (staticDestroy)
      staticDestroy();
    else if (messageProc)
      Send(nullptr, DemoMsgStaticDestroy, 0, 0);
  }
  // Entries hands Close the same eight members that Bind filled.
  LibraryBinding(library, libraries_).Close(Entries(*this));
  libraryBase = nullptr;
  valid = 0;
  oldForm = 0;
  std::memset(name, 0, sizeof name);
}

void* CDemoPlugin::CreateInstance(void* argument) {
  ActiveCall call(*this);
  if (create) return create(argument, 0);
  if (messageProc)
    return reinterpret_cast<void*>(Send(nullptr, DemoMsgCreate, reinterpret_cast<intptr_t>(argument), 0));
  return nullptr;
}

void CDemoPlugin::DestroyInstance(void* handle) {
  ActiveCall call(*this);
  if (destroy)
    destroy(handle);
  else if (messageProc)
    Send(handle, DemoMsgDestroy, 0, 0);
}

void CDemoPlugin::Draw(void* handle, uint8_t* pixels, int32_t* rows) {
  // Drawing goes only through the message procedure, even when a draw export is bound; the surface
  // lives on the stack for this one call.
  if (!messageProc) return;
  DemoSurface surface{0, pixels, rows};
  Send(handle, DemoMsgDraw, reinterpret_cast<intptr_t>(&surface), 0);
}

intptr_t CDemoPlugin::Send(void* instance, int32_t message, intptr_t a, intptr_t b) {
  // Checked before ActiveCall, so no call is counted when there is no procedure.
  if (!messageProc) return 0;
  ActiveCall call(*this);
  return messageProc(instance, message, a, b);
}

int32_t CDemoPlugin::GetParam(int32_t index, int32_t which) const {
  // Example: GetParam(1, 2) returns info.params[1].def; index 3 or which 3 gives 0.
  if (index < 0 || index > 2) return 0;
  switch (which) {
    case 0:
      return info.params[index].min;
    case 1:
      return info.params[index].max;
    case 2:
      return info.params[index].def;
    default:
      return 0;
  }
}
