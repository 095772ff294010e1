#pragma once
// Words of the song records that the window thread writes while the song
// renders: a voice's state (the status viewer marks a new note 1 -> 2), a
// channel's flags (its mute bit) and the song's transpose. The engine and
// the viewer both go through these relaxed atomic operations on the plain
// record fields, so the record layout stays as plug-ins read it and no
// write of either side is lost to the other's read-modify-write.
#include <atomic>
#include <cstdint>

inline int32_t LoadShared(const int32_t& word) {
  return std::atomic_ref<int32_t>(const_cast<int32_t&>(word)).load(std::memory_order_relaxed);
}
inline void StoreShared(int32_t& word, int32_t value) {
  std::atomic_ref<int32_t>(word).store(value, std::memory_order_relaxed);
}
inline void SetSharedBits(int32_t& word, int32_t bits) {
  std::atomic_ref<int32_t>(word).fetch_or(bits, std::memory_order_relaxed);
}
inline void ClearSharedBits(int32_t& word, int32_t bits) {
  std::atomic_ref<int32_t>(word).fetch_and(~bits, std::memory_order_relaxed);
}
inline void AddShared(int32_t& word, int32_t delta) {
  std::atomic_ref<int32_t>(word).fetch_add(delta, std::memory_order_relaxed);
}
inline void ToggleSharedBits(int32_t& word, int32_t bits) {
  std::atomic_ref<int32_t>(word).fetch_xor(bits, std::memory_order_relaxed);
}
// Sets expected -> desired only while the word still holds expected; true
// when this call changed it.
inline bool ReplaceShared(int32_t& word, int32_t expected, int32_t desired) {
  return std::atomic_ref<int32_t>(word).compare_exchange_strong(expected, desired, std::memory_order_relaxed);
}
