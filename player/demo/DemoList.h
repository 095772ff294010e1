#pragma once
// The placed instances by list place: the place is the instance's list
// index, which plug-ins and the skin use to address it. Drawing goes from
// the highest place to place 0, so place 0 lies on top.
//
// Broadcasts reach each instance that was placed when they began at most
// once, never one removed meanwhile, and none placed meanwhile: a message
// may add, move and remove instances.
#include <cstdint>
#include <functional>
#include <vector>

class CDemoInstance;

class CDemoList {
 public:
  // What becomes of an instance taken off the list (the demo manager
  // destroys it, at once or once the messages running in it return). The
  // default destroys and deletes it at once.
  using Retire = std::function<void(CDemoInstance*)>;

  explicit CDemoList(Retire retire = {});
  ~CDemoList();  // retires every instance
  CDemoList(const CDemoList&) = delete;
  CDemoList& operator=(const CDemoList&) = delete;

  // Puts the instance at place: a free place inside the list takes it; a
  // taken one moves the instances from there on up by one place (the list
  // grows by 8 when its last place is taken); any other place means the
  // first free one. The list grows by 8 when full. -> the place.
  int32_t Add(CDemoInstance* instance, int32_t place);
  // Takes the instance at index off the list and retires it; -1 every
  // instance. A free place or one outside the list changes nothing.
  void Remove(int32_t index);
  // Every instance retired; then capacity free places.
  void Reset(int32_t capacity);
  // The instance at index, null outside the list or at a free place.
  CDemoInstance* Get(int32_t index) const;
  // The place of an instance, -1 when it is not in the list.
  int32_t IndexOf(const CDemoInstance* instance) const;
  // 1 when the instance exists and answers non-zero.
  int32_t SendTo(int32_t index, int32_t message, intptr_t a, intptr_t b);
  // An exact name, or '@' and a name prefix (an empty prefix finds
  // nothing); the first in list order, -1 when none or for null.
  int32_t Find(const char* name) const;
  // Every instance in list order; 1 when any answered non-zero.
  int32_t SendToAll(int32_t message, intptr_t a, intptr_t b) {
    return SendAll(Order::Forward, message, a, b);
  }
  // The same from the highest place down to 0.
  int32_t SendToAllReverse(int32_t message, intptr_t a, intptr_t b) {
    return SendAll(Order::Reverse, message, a, b);
  }
  // In list order until one answers non-zero (-> 1); else 0.
  int32_t SendUntilHandled(int32_t message, intptr_t a, intptr_t b);
  // Every instance whose rectangle holds (x, y), far edges included,
  // receives message with a and its local (x - its x) | (y - its y) << 16.
  // -> 1.
  int32_t HitTest(int32_t message, intptr_t a, int32_t x, int32_t y);

  int32_t Capacity() const { return int32_t(places_.size()); }
  int32_t Count() const { return count_; }

 private:
  enum class Order { Forward, Reverse };
  int32_t SendAll(Order order, int32_t message, intptr_t a, intptr_t b);
  // The instances in place now, in the order given, for one broadcast.
  std::vector<CDemoInstance*>& Snapshot(Order order);
  // Calls visit for each instance of a snapshot that is still placed, until
  // it answers true.
  template <typename Visit>
  void Walk(Order order, Visit visit);
  void Grow() { places_.resize(places_.size() + 8, nullptr); }

  Retire retire_;
  std::vector<CDemoInstance*> places_;
  int32_t count_ = 0;
  // One snapshot per nesting level of broadcasts, reused frame after frame.
  std::vector<std::vector<CDemoInstance*>> snapshots_;
  int32_t snapshotDepth_ = 0;
};
