// Reaches a command queue through its operation table, by slot index and
// through the class, as a demo plug-in built from include/ alone does.
#include <cstdint>

#include "CCommandQueue.h"

// C linkage and default visibility let the exported functions be found by their plain names.
#define QUEUE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
// Takes the object's first pointer-sized word as its table of function pointers and casts the
// entry at index to Fn; each entry takes the queue as its first argument.
template <typename Fn>
Fn Slot(CCommandQueue* queue, int index) {
  void* const* table = *reinterpret_cast<void* const* const*>(queue);
  return reinterpret_cast<Fn>(table[index]);
}
}  // namespace

// Pointer results come back as intptr_t, a is narrowed to int32_t for Post, and any other slot
// returns -1.
QUEUE_EXPORT intptr_t QueueCallByIndex(CCommandQueue* q, int32_t slot, intptr_t a, intptr_t b, intptr_t c) {
  switch (slot) {
    case SlotQueueGetPlayer:
      return reinterpret_cast<intptr_t>(Slot<CPlayer* (*)(CCommandQueue*)>(q, slot)(q));
    case SlotQueueGetSong:
      return reinterpret_cast<intptr_t>(Slot<SongRecord* (*)(CCommandQueue*)>(q, slot)(q));
    case SlotQueueGetLiveDevice:
      return reinterpret_cast<intptr_t>(Slot<ILiveDevice* (*)(CCommandQueue*)>(q, slot)(q));
    case SlotQueueGetRecordDevice:
      return reinterpret_cast<intptr_t>(Slot<IRecordDevice* (*)(CCommandQueue*)>(q, slot)(q));
    case SlotQueuePost:
      return Slot<int32_t (*)(CCommandQueue*, int32_t, intptr_t, intptr_t)>(q, slot)(q, int32_t(a), b, c);
    case SlotQueuePostSetEffect:
      return Slot<int32_t (*)(CCommandQueue*, const char*)>(q, slot)(q, reinterpret_cast<const char*>(a));
    default:
      return -1;
  }
}

// The same operations through the class's own methods.
QUEUE_EXPORT int32_t QueuePostEffect(CCommandQueue* q, const char* name) { return q->PostSetEffect(name); }
QUEUE_EXPORT SongRecord* QueueSong(CCommandQueue* q) { return q->GetSong(); }
