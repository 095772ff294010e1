/*
 * Maps voices to OPM channels with open addressing on the VoiceRecord pointer. Home hashes the
 * address to a start slot, and lookups probe linearly from it over the whole table. Claim reuses
 * the voice's entry or takes the first free one with a compare-exchange, then resets the channel.
 * Drop and DropAll only release ownership; they never destroy a channel.
 */
#include "plugins/synths/ym2151/VoiceTable.h"

namespace ym2151 {

int VoiceTable::Home(const VoiceRecord* voice) {
  const uintptr_t p = reinterpret_cast<uintptr_t>(voice);
  // The low four address bits are dropped, and bits from 12 up are mixed in.
  return int((p >> 4 ^ p >> 12) % Capacity);
}

OpmChannel* VoiceTable::Find(const VoiceRecord* voice) {
  if (voice == nullptr) return nullptr;
  const int home = Home(voice);
  for (int n = 0; n < Capacity; ++n) {
    Entry& e = entries[(home + n) % Capacity];
    // The scan does not stop at an empty entry, because Drop leaves holes in probe runs.
    if (e.owner.load(std::memory_order_acquire) == voice) return &e.channel;
  }
  return nullptr;
}

OpmChannel* VoiceTable::Claim(const VoiceRecord* voice) {
  if (voice == nullptr) return nullptr;
  OpmChannel* channel = Find(voice);
  if (channel == nullptr) {
    const int home = Home(voice);
    for (int n = 0; n < Capacity && channel == nullptr; ++n) {
      Entry& e = entries[(home + n) % Capacity];
      const VoiceRecord* expected = nullptr;
      // When two voices race for one free entry, only one compare-exchange succeeds; the other
      // keeps probing.
      if (e.owner.compare_exchange_strong(expected, voice, std::memory_order_acq_rel)) channel = &e.channel;
    }
  }
  // Even a voice's existing entry is reset, so each note on starts from a silent channel.
  if (channel != nullptr) channel->Reset();
  return channel;
}

void VoiceTable::Drop(const VoiceRecord* voice) {
  if (voice == nullptr) return;
  for (Entry& e : entries) {
    const VoiceRecord* expected = voice;
    // Every entry is checked, and each one this voice owns is freed.
    e.owner.compare_exchange_strong(expected, nullptr, std::memory_order_acq_rel);
  }
}

void VoiceTable::DropAll() {
  for (Entry& e : entries) e.owner.store(nullptr, std::memory_order_release);
}

int VoiceTable::InUse() const {
  int n = 0;
  for (const Entry& e : entries) n += e.owner.load(std::memory_order_acquire) != nullptr;
  return n;
}

}  // namespace ym2151
