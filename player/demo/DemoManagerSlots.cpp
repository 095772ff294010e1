/*
 * Manages slots, instances, skin teardown and plug-in timers. Each entry that may run plug-in code
 * opens a CDemoDispatch. Removed instances and emptied slots are retired at once or queued in
 * pendingDestroy_ and pendingUnload_, and the outermost dispatch's Drain works off those queues
 * and then frees everything parked in deadInstances_ and deadPlugins_. A chained slot records the
 * slot holding its library in libraryOwner, and emptying a slot empties its chained slots first.
 * Plug-in timers are tagged with the slot whose library holds the callback, so they stop with it
 * and count as running code.
 */
#include "player/demo/DemoManager.h"

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>

#include "WinNumbers.h"
#include "base/BoundedFile.h"
#include "base/Folders.h"
#include "base/TextHelpers.h"
#include "player/demo/HostServices.h"

namespace {

// Answers empty when getcwd fails; callers then treat the directory as unknown: a demo-parts load
// is refused and the skin loader skips restoring.
std::string CurrentDirectory() {
  char buffer[PATH_MAX];
  return getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string();
}

bool IsBareName(const char* path) { return !std::strchr(path, '/') && !std::strchr(path, '\\'); }

}  // namespace

// Every removal from list_ routes to RetireInstance, which drops the registrations and decides
// whether the destroy waits.
CDemoManager::CDemoManager(IWindowHost* window, IDynamicLibraries& libraries)
    : window_(window),
      libraries_(libraries),
      list_([this](CDemoInstance* instance) { RetireInstance(instance); }) {
  // A slot always holds a CDemoPlugin object; an empty slot is one whose valid is false.
  for (auto& slot : slots_) slot = std::make_unique<CDemoPlugin>(libraries_);
  if (window_) tickTimer_ = window_->Timers().AddTimer(TickProc, TickMs, this);
}

CDemoManager::~CDemoManager() {
  if (window_ && tickTimer_) window_->Timers().KillTimer(tickTimer_);
  tickTimer_ = 0;
  {
    CDemoDispatch dispatch(*this);
    TearDownSkin();
  }
  const ITimerRunner* self = this;
  // Drops the plug-in timers still bound to this manager as runner, so none of them calls RunTimer
  // after it is gone.
  if (window_)
    window_->Timers().KillTimersIf([self](const CTimerTable::Timer& t) { return t.runner == self; });
  // Cleared only while it still points at these counters.
  if (HostCallBacks().frameStats == &stats_) HostCallBacks().frameStats = nullptr;
}

void CDemoManager::AttachPlayer(const PlayerFaces& player) {
  player_ = player;
  HostCallBacks().frameStats = &stats_;
}

void CDemoManager::RegisterBuiltin(int32_t slot, const DemoInfo* record) {
  builtins_.emplace_back(slot, record);
}

// --- slots ---

int32_t CDemoManager::SlotFor(int32_t slot) const {
  // Any negative slot means the first free one, which is itself -1 when all 64 are valid.
  if (slot >= SlotCount) return -1;
  return slot < 0 ? FindFreeSlot() : slot;
}

int32_t CDemoManager::FindFreeSlot() const {
  for (int32_t s = 0; s < SlotCount; ++s)
    if (!slots_[size_t(s)]->valid) return s;
  return -1;
}

CDemoPlugin* CDemoManager::GetPlugin(int32_t slot) const {
  return slot >= 0 && slot < SlotCount ? slots_[size_t(slot)].get() : nullptr;
}

int32_t CDemoManager::FindSlotByName(const char* name) const {
  if (!name) return -1;
  for (int32_t s = 0; s < SlotCount; ++s)
    if (slots_[size_t(s)]->valid && MatchName(slots_[size_t(s)]->name, name)) return s;
  return -1;
}

bool CDemoManager::PendingLibrary(ModuleHandle library) const {
  for (const auto& plugin : pendingUnload_)
    if (plugin->library == library) return true;
  return false;
}

int32_t CDemoManager::LoadLibraryInto(CDemoPlugin& plugin, const char* path, const char* argument) {
  // A library whose earlier class has not ended yet (its code is running)
  // cannot start another: its class-wide state still belongs to the old one.
  const CDemoPlugin::LibraryCheck check = [this](ModuleHandle library) { return !PendingLibrary(library); };
  // A bare name gets "./" so that the first attempt names the working directory: "fx.so" is tried
  // as "./fx.so".
  const std::string first = IsBareName(path) ? std::string("./") + path : std::string(path);
  if (plugin.Load(first.c_str(), argument, check)) return 1;
  if (demoParts_.empty()) {
    // Without a demo-parts folder, a bare name is still looked for beside
    // the program.
    if (!IsBareName(path)) return 0;
    const std::string program = ProgramDirectory();
    // The first attempt already looked in the working directory.
    if (program == CurrentDirectory()) return 0;
    return plugin.Load((program + "/" + path).c_str(), argument, check);
  }
  // The class starts inside the demo-parts folder, so that it finds the
  // files beside it. Nothing else resolves names meanwhile: loads block
  // the window thread.
  const std::string back = CurrentDirectory();
  // If the current directory cannot be recorded or the folder cannot be entered, the load is
  // refused, not tried elsewhere.
  if (back.empty() || chdir(demoParts_.c_str()) != 0) return 0;
  // path is tried as given, so a relative name resolves inside demoParts_.
  const int32_t loaded = plugin.Load(path, argument, check);
  if (chdir(back.c_str()) != 0) {
    // The folder the program started in vanished: nothing better to do.
  }
  return loaded;
}

int32_t CDemoManager::LoadDemo(int32_t slot, const char* path, const char* argument) {
  CDemoDispatch dispatch(*this);
  const int32_t s = SlotFor(slot);
  // A null or empty path is refused before anything in the slot is removed.
  if (s < 0 || !path || !*path) return -1;
  EmptySlot(s);
  return LoadLibraryInto(*slots_[size_t(s)], path, argument) ? s : -1;
}

int32_t CDemoManager::CreateSlot(int32_t slot, const DemoInfo* record, const char* argument) {
  CDemoDispatch dispatch(*this);
  const int32_t s = SlotFor(slot);
  if (s < 0) return -1;
  EmptySlot(s);
  return slots_[size_t(s)]->Attach(record, argument, 1) ? s : -1;
}

int32_t CDemoManager::LoadChained(int32_t slot, int32_t fromSlot, const char* argument) {
  CDemoDispatch dispatch(*this);
  // A negative slot is allowed and means the first free one; fromSlot must name a real slot.
  if (slot >= SlotCount || fromSlot >= SlotCount || fromSlot < 0) return -1;
  const int32_t s = SlotFor(slot);
  // Replacing the source slot, or the slot whose library holds the source's
  // record, would free the record before it is read.
  if (s < 0 || s == fromSlot) return -1;
  CDemoPlugin* source = slots_[size_t(fromSlot)].get();
  if (!source->valid) return -1;
  CDemoPlugin* owner = &source->Owner();
  if (owner == slots_[size_t(s)].get()) return -1;
  // next is read before EmptySlot(s) retires anything. The two checks above keep both the source
  // and its owner from being the slot that call empties.
  const DemoInfo* next = source->info.next;
  EmptySlot(s);
  CDemoPlugin& target = *slots_[size_t(s)];
  // Set before Attach, so that a later EmptySlot of the owner reaches this slot through its
  // chained loop. After a failed attach it is cleared again, so the owner no longer reaches it.
  target.libraryOwner = owner;
  if (!target.Attach(next, argument, 1)) {
    target.libraryOwner = nullptr;
    return -1;
  }
  return s;
}

void CDemoManager::EmptySlot(int32_t slot) {
  if (slot < 0 || slot >= SlotCount) return;
  CDemoDispatch dispatch(*this);
  CDemoPlugin* plugin = slots_[size_t(slot)].get();
  // Remove nulls the place without shifting, so this index loop sees each remaining place once.
  for (int32_t i = 0; i < list_.Capacity(); ++i) {
    CDemoInstance* instance = list_.Get(i);
    if (instance && instance->binding.Plugin() == plugin) list_.Remove(i);
  }
  // Chained slots are emptied first, recursively, so a class living in this slot's library ends
  // before the library is retired.
  for (int32_t s = 0; s < SlotCount; ++s)
    if (s != slot && slots_[size_t(s)]->libraryOwner == plugin) EmptySlot(s);
  // The slot has neither a class nor a library: only the chain link is dropped.
  if (!plugin->valid && !plugin->library) {
    plugin->libraryOwner = nullptr;
    return;
  }
  // Timers stop first, so no callback into this library fires while it is on its way out.
  StopTimersOf(*plugin);
  RetirePlugin(slot);
}

void CDemoManager::RetirePlugin(int32_t slot) {
  // The slot gets a fresh object at once, so lookups see it empty while old lives on in the
  // queues.
  std::unique_ptr<CDemoPlugin> old = std::move(slots_[size_t(slot)]);
  slots_[size_t(slot)] = std::make_unique<CDemoPlugin>(libraries_);
  // An empty slot still sizes the inert instances placed from it.
  slots_[size_t(slot)]->info = old->info;
  // Unloading waits while code of the library is running, while an instance of this class still
  // waits for its destroy, or while a class chained from it is queued. Drain destroys instances
  // before each unload and unloads in queue order, and chained slots were queued first.
  bool wait = old->Owner().activeCalls > 0;
  for (const CDemoInstance* instance : pendingDestroy_)
    if (instance->binding.Plugin() == old.get()) wait = true;
  for (const auto& pending : pendingUnload_)
    if (pending->libraryOwner == old.get()) wait = true;
  if (wait) {
    pendingUnload_.push_back(std::move(old));
    return;
  }
  // Unloaded now but freed only by Drain, so callers up the stack can still touch the object.
  old->Unload();
  deadPlugins_.push_back(std::move(old));
}

// --- instances ---

int32_t CDemoManager::PutDemo(int32_t slot, int32_t x, int32_t y, int32_t place) {
  CDemoDispatch dispatch(*this);
  if (slot < 0 || slot >= SlotCount) return -1;
  static_assert(SlotCount <= 64, "one bit per slot");
  // A set bit means an instance of this slot is handling DemoMsgInserted right now.
  const uint64_t bit = uint64_t(1) << slot;
  if (inserting_ & bit) return -1;
  // A fresh serial gives the instance its handle. WM_MOVE sets x and y before it is listed, so
  // DemoMsgInserted sees the final position.
  auto* instance = new CDemoInstance(slots_[size_t(slot)].get(), nullptr, nextSerial_++);
  instance->Message(WM_MOVE, 0, PackWords(x, y));
  const int32_t index = list_.Add(instance, place);
  inserting_ |= bit;
  instance->Message(DemoMsgInserted, index, 0);
  inserting_ &= ~bit;
  // An instance that removed itself during insertion reports -1 although it was placed.
  return instance->removed ? -1 : index;
}

int32_t CDemoManager::PutDemoByName(const char* name, int32_t x, int32_t y, int32_t place) {
  const int32_t slot = FindSlotByName(name);
  return slot < 0 ? -1 : PutDemo(slot, x, y, place);
}

int32_t CDemoManager::RemoveDemo(int32_t index) {
  CDemoDispatch dispatch(*this);
  list_.Remove(index);
  return 1;
}

CDemoInstance* CDemoManager::FromHandle(const CDemoInstance* handle) const {
  const uintptr_t token = reinterpret_cast<uintptr_t>(handle);
  // Handles are serials shifted left by four, so zero or any set low bit can never match: serial 3
  // is token 0x30.
  if (token == 0 || (token & 0xF)) return nullptr;
  // Only listed instances are searched, so a handle of a removed instance answers null.
  for (int32_t i = 0; i < list_.Capacity(); ++i) {
    CDemoInstance* instance = list_.Get(i);
    if (instance && instance->Handle() == handle) return instance;
  }
  return nullptr;
}

intptr_t CDemoManager::SendDemoMessage(CDemoInstance* handle, int32_t message, intptr_t a, intptr_t b) {
  CDemoDispatch dispatch(*this);
  CDemoInstance* instance = FromHandle(handle);
  return instance ? instance->Message(message, a, b) : 0;
}

void CDemoManager::ShowStatusMessage(const char* text) {
  CDemoDispatch dispatch(*this);
  // '@' makes Find match by prefix; Get(-1) gives null when nothing matches.
  if (CDemoInstance* line = list_.Get(list_.Find("@STATUSMESSAGE")))
    line->Message(DemoMsgStatusMessage, reinterpret_cast<intptr_t>(text), 0);
}

void CDemoManager::RetireInstance(CDemoInstance* instance) {
  // Registrations follow the instance, never the place it left.
  if (fileSelector_ == instance) fileSelector_ = nullptr;
  if (guest_ == instance) guest_ = nullptr;
  for (size_t i = waveViews_.size(); i-- > 0;)
    if (waveViews_[i] == instance) waveViews_.erase(waveViews_.begin() + std::ptrdiff_t(i));
  // Erasing a wave view can leave the index past the end; it falls back to the first view.
  if (currentWaveView_ >= int32_t(waveViews_.size())) currentWaveView_ = 0;
  // While the instance, or any code of its library, runs (it may be the
  // caller), its destroy waits for the outermost dispatch.
  CDemoPlugin* plugin = instance->binding.Plugin();
  // RunTimer raises the owner's activeCalls around each callback, so a removal made from a timer
  // also waits.
  if (instance->activeCalls > 0 || (plugin && plugin->Owner().activeCalls > 0)) {
    pendingDestroy_.push_back(instance);
    return;
  }
  instance->Destroy();
  // deadInstances_ owns the instance from here; it is freed when Drain next runs.
  deadInstances_.emplace_back(instance);
}

void CDemoManager::Drain() {
  // Raising depth_ keeps the dispatches opened by these destroys and unloads from entering Drain
  // again.
  ++depth_;
  // A destroy or unload may queue more, so the loop repeats until both queues stay empty. All
  // pending destroys run before each single unload.
  while (!pendingDestroy_.empty() || !pendingUnload_.empty()) {
    while (!pendingDestroy_.empty()) {
      CDemoInstance* instance = pendingDestroy_.front();
      pendingDestroy_.erase(pendingDestroy_.begin());
      instance->Destroy();
      deadInstances_.emplace_back(instance);
    }
    if (!pendingUnload_.empty()) {
      std::unique_ptr<CDemoPlugin> plugin = std::move(pendingUnload_.front());
      pendingUnload_.erase(pendingUnload_.begin());
      plugin->Unload();
      deadPlugins_.push_back(std::move(plugin));
    }
  }
  --depth_;
  // Memory is freed only once both queues are empty and depth_ is back where it was.
  deadInstances_.clear();
  deadPlugins_.clear();
}

int32_t CDemoManager::LoadGuestDemo(const char* path) {
  CDemoDispatch dispatch(*this);
  // guest_ is cleared even when it was no longer listed.
  const int32_t placed = list_.IndexOf(guest_);
  if (placed >= 0) list_.Remove(placed);
  guest_ = nullptr;
  if (LoadDemo(GuestSlot, path, nullptr) < 0) return 0;
  const DemoInfo& info = slots_[GuestSlot]->info;
  // A 640-wide class, or one with DemoFlagGuestAtEnd, goes to the last place, where it is drawn
  // first and so lies under the rest. Otherwise it goes to guestPlace_, where -1 means the first
  // free place.
  const bool underAll = info.width == 640 || (info.flags & DemoFlagGuestAtEnd);
  const int32_t index = PutDemo(GuestSlot, 0, 0, underAll ? list_.Capacity() - 1 : guestPlace_);
  // A failed or self-removed put gives index -1 and no guest, yet 1 is returned.
  guest_ = list_.Get(index);
  return 1;
}

void CDemoManager::SetFileSelector(CDemoInstance* instance) {
  fileSelector_ = instance && !instance->removed ? instance : nullptr;
}

void CDemoManager::AddWaveView(CDemoInstance* instance) {
  if (instance && !instance->removed && int32_t(waveViews_.size()) < MaxWaveViews)
    waveViews_.push_back(instance);
}

// --- the skin ---

void CDemoManager::TearDownSkin() {
  // Classes end with their instances gone; a chained class before the
  // library its code lies in. A class end may place instances again, so
  // this repeats (a few times at most).
  for (int pass = 0; pass < 4; ++pass) {
    // Instances go first, then chained slots from the highest down, then every slot, so each
    // chained class ends before the library it lies in.
    list_.Remove(-1);
    for (int32_t s = SlotCount; s-- > 0;)
      if (slots_[size_t(s)]->libraryOwner) EmptySlot(s);
    for (int32_t s = SlotCount; s-- > 0;) EmptySlot(s);
    // The loop stops early once no instance is listed and no slot is valid.
    bool empty = list_.Count() == 0;
    for (const auto& slot : slots_) empty = empty && !slot->valid;
    if (empty) break;
  }
}

int32_t CDemoManager::LoadSkin(const char* path) {
  if (!path || !*path) return 0;
  std::vector<uint8_t> script;
  // The file is read before the teardown, so an unreadable skin leaves the current one running.
  if (!ReadBoundedFile(path, FileLimit::Text, script)) return 0;
  // The working directory is saved here and restored after the script runs.
  const std::string back = CurrentDirectory();
  {
    // The old skin ends completely before the new one starts, so that a
    // library both use sees its class end before its next class start.
    CDemoDispatch dispatch(*this);
    TearDownSkin();
  }
  // A second dispatch covers the setup and the script; its Drain runs when LoadSkin returns.
  CDemoDispatch dispatch(*this);
  list_.Reset(SkinListCapacity);
  // RetirePlugin copies each old record into the fresh slot, so the sizes are cleared here before
  // the new skin starts.
  for (auto& slot : slots_) slot->info = DemoInfo{};
  waveViews_.clear();
  currentWaveView_ = 0;
  fileSelector_ = nullptr;
  guestPlace_ = -1;
  // Built-ins take their slots before any script line runs.
  for (const auto& [slot, record] : builtins_) CreateSlot(slot, record, nullptr);
  const SkinDisplaySize size = RunSkinScript(script.data(), script.size(), *this);
  if (!back.empty() && chdir(back.c_str()) != 0) {
    // Nowhere better to go back to.
  }
  // The views are hidden on a copy, since a view may remove others while it handles DemoMsgShow.
  const std::vector<CDemoInstance*> views = waveViews_;
  for (CDemoInstance* view : views)
    if (!view->removed) view->Message(DemoMsgShow, 0, 0);
  ResetDisplay(size.width, size.height);
  return 1;
}

void CDemoManager::ErrorBox(const char* text, const char* caption) {
  if (window_)
    window_->ErrorBox(text, caption);
  else
    std::fprintf(stderr, "%s: %s\n", caption, text);
}

// --- timers ---

int32_t CDemoManager::StartTimer(DemoTimerProc callback, int32_t ms, void* context) {
  if (!callback || !window_) return 0;
  // The owner is the slot whose library base matches the callback's address; with no match there
  // is no owner and RunTimer counts no library for it.
  const void* base = LibraryBaseOf(reinterpret_cast<const void*>(callback));
  CDemoPlugin* owner = nullptr;
  for (const auto& slot : slots_)
    if (slot->library && base && slot->libraryBase == base) {
      owner = slot.get();
      break;
    }
  return window_->Timers().AddTimer(callback, ms, context, this, owner);
}

int32_t CDemoManager::StopTimer(DemoTimerProc callback) {
  return callback && window_ ? window_->Timers().RemoveTimer(callback, this) : 0;
}

void CDemoManager::StopTimersOf(const CDemoPlugin& plugin) {
  if (!plugin.library || !plugin.libraryBase || !window_) return;
  const ITimerRunner* self = this;
  window_->Timers().KillTimersIf([self, &plugin](const CTimerTable::Timer& t) {
    // Matched by the library the callback lies in, recomputed for each timer, not by a stored
    // owner.
    return t.runner == self && LibraryBaseOf(reinterpret_cast<const void*>(t.callback)) == plugin.libraryBase;
  });
}

int32_t CDemoManager::RunTimer(WindowTimerProc callback, void* context, void* owner) {
  CDemoDispatch dispatch(*this);
  // Raising the owner's activeCalls makes RetirePlugin and RetireInstance defer while the callback
  // runs.
  CDemoPlugin* const library = owner ? &static_cast<CDemoPlugin*>(owner)->Owner() : nullptr;
  if (library) ++library->activeCalls;
  const int32_t keep = callback(context);
  if (library) --library->activeCalls;
  return keep;
}

int32_t CDemoManager::DeferOpenFile(const char* path) {
  if (!path) return 0;
  const size_t length = std::strlen(path);
  // The copy takes length + 1 bytes, so the terminator must fit in DeferOpenPathMax. A later call
  // overwrites a pending path.
  if (length >= size_t(DeferOpenPathMax)) return 0;
  std::memcpy(deferredPath_, path, length + 1);
  deferredOpen_ = true;
  return 1;
}

std::string CDemoManager::TakeDeferredOpen() {
  // Taking clears the flag, so each deferred path is handed out once; without one the answer is
  // empty.
  if (!deferredOpen_) return std::string();
  deferredOpen_ = false;
  return std::string(deferredPath_);
}
