/*
 * Keeps instances in a vector of places, where null is a free place and count_ counts the taken
 * ones; every removal goes through retire_. Broadcasts copy the taken places into a snapshot kept
 * per nesting depth and walk that copy, skipping instances flagged removed, so a message may add
 * or remove instances mid-walk.
 */
#include "player/demo/DemoList.h"

#include <cstring>

#include "WinNumbers.h"
#include "base/TextHelpers.h"
#include "player/demo/DemoInstance.h"

CDemoList::CDemoList(Retire retire) : retire_(std::move(retire)) {
  if (!retire_)
    retire_ = [](CDemoInstance* instance) {
      instance->Destroy();
      delete instance;
    };
}

CDemoList::~CDemoList() { Remove(-1); }

int32_t CDemoList::Add(CDemoInstance* instance, int32_t place) {
  if (!instance) return -1;
  // Growing when full guarantees that the first-free search below stops inside the vector.
  if (count_ >= Capacity()) Grow();
  if (place >= 0 && place < Capacity()) {
    if (places_[size_t(place)]) {
      // Shifting overwrites the last place, so it must be free first. With capacity 8, places 2 to
      // 7 taken and Add at 2, the list grows to 16, places 2 to 7 move to 3 to 8, and place 2 is
      // left for the new instance.
      if (places_.back()) Grow();
      for (size_t i = places_.size() - 1; i > size_t(place); --i) places_[i] = places_[i - 1];
    }
  } else {
    // Any negative or too-large place means the first free place, scanning from 0.
    place = 0;
    while (places_[size_t(place)]) ++place;
  }
  places_[size_t(place)] = instance;
  ++count_;
  return place;
}

void CDemoList::Remove(int32_t index) {
  if (index == -1) {
    for (int32_t i = 0; i < Capacity(); ++i) Remove(i);
    return;
  }
  if (index < 0 || index >= Capacity() || !places_[size_t(index)]) return;
  CDemoInstance* instance = places_[size_t(index)];
  places_[size_t(index)] = nullptr;
  --count_;
  // The instance is flagged before it is retired, so running snapshots skip it and its Message
  // answers 0 while the retire function still keeps it alive.
  instance->removed = true;
  retire_(instance);
}

void CDemoList::Reset(int32_t capacity) {
  Remove(-1);
  places_.assign(size_t(capacity > 0 ? capacity : 0), nullptr);
  count_ = 0;
}

CDemoInstance* CDemoList::Get(int32_t index) const {
  return index >= 0 && index < Capacity() ? places_[size_t(index)] : nullptr;
}

int32_t CDemoList::IndexOf(const CDemoInstance* instance) const {
  if (!instance) return -1;
  for (int32_t i = 0; i < Capacity(); ++i)
    if (places_[size_t(i)] == instance) return i;
  return -1;
}

int32_t CDemoList::SendTo(int32_t index, int32_t message, intptr_t a, intptr_t b) {
  CDemoInstance* instance = Get(index);
  return instance && instance->Message(message, a, b) != 0 ? 1 : 0;
}

int32_t CDemoList::Find(const char* name) const {
  if (!name) return -1;
  const bool prefix = name[0] == '@';
  if (prefix && name[1] == 0) return -1;
  for (int32_t i = 0; i < Capacity(); ++i) {
    const CDemoInstance* instance = places_[size_t(i)];
    if (!instance) continue;
    if (prefix ? MatchPrefix(instance->name, name + 1) > 0 : MatchName(instance->name, name)) return i;
  }
  return -1;
}

std::vector<CDemoInstance*>& CDemoList::Snapshot(Order order) {
  // snapshotDepth_ picks this broadcast's vector. A deeper nesting level appends a new one, and
  // the others are reused.
  if (size_t(snapshotDepth_) >= snapshots_.size()) snapshots_.emplace_back();
  std::vector<CDemoInstance*>& taken = snapshots_[size_t(snapshotDepth_++)];
  taken.clear();
  if (order == Order::Forward) {
    for (CDemoInstance* instance : places_)
      if (instance) taken.push_back(instance);
  } else {
    for (size_t i = places_.size(); i-- > 0;)
      if (places_[i]) taken.push_back(places_[i]);
  }
  return taken;
}

template <typename Visit>
void CDemoList::Walk(Order order, Visit visit) {
  // Indexed: a nested broadcast may add a snapshot level, moving the vectors.
  const size_t level = size_t(snapshotDepth_);
  // n is fixed on entry, so instances placed during the walk are never visited.
  const size_t n = Snapshot(order).size();
  for (size_t i = 0; i < n; ++i) {
    CDemoInstance* instance = snapshots_[level][i];
    if (!instance->removed && visit(instance)) break;
  }
  --snapshotDepth_;
}

int32_t CDemoList::SendAll(Order order, int32_t message, intptr_t a, intptr_t b) {
  int32_t any = 0;
  Walk(order, [&](CDemoInstance* instance) {
    if (instance->Message(message, a, b) != 0) any = 1;
    return false;
  });
  return any;
}

int32_t CDemoList::SendUntilHandled(int32_t message, intptr_t a, intptr_t b) {
  int32_t handled = 0;
  Walk(Order::Forward, [&](CDemoInstance* instance) {
    // Each answer overwrites handled, so the result is non-zero only when an instance stopped the
    // walk.
    handled = instance->Message(message, a, b) != 0;
    return handled != 0;
  });
  return handled;
}

int32_t CDemoList::HitTest(int32_t message, intptr_t a, int32_t x, int32_t y) {
  Walk(Order::Forward, [&](CDemoInstance* instance) {
    // The differences are 64-bit, so extreme coordinates cannot overflow. An instance at (10, 20)
    // sized 30 by 40 with a point at (40, 60) gives dx 30 and dy 40, which still hits.
    const int64_t dx = int64_t(x) - instance->x, dy = int64_t(y) - instance->y;
    // The far edges belong to the instance: its hit area is one column and
    // one row larger than its size.
    if (dx >= 0 && dy >= 0 && dx <= instance->width && dy <= instance->height)
      instance->Message(message, a, PackWords(int32_t(dx), int32_t(dy)));
    return false;
  });
  return 1;
}
