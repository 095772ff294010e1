#pragma once
// The per-voice state of the synth: a fixed table of channels, each owned
// by the voice that started a note on it. A voice claims an entry at its
// note on and gives it back at its note off; the table is never freed, so
// a voice rendering on one thread never loses its entry to a song being
// attached or detached on another.
#include <atomic>
#include <cstdint>

#include "plugins/synths/ym2151/OpmChannel.h"

struct VoiceRecord;

namespace ym2151 {

class VoiceTable {
 public:
  static constexpr int Capacity = 256;

  // The voice's entry, reset to a silent chip channel; its old entry when
  // it has one. Null when every entry is taken (the voice stays silent).
  OpmChannel* Claim(const VoiceRecord* voice);
  // The voice's entry, or null.
  OpmChannel* Find(const VoiceRecord* voice);
  void Drop(const VoiceRecord* voice);
  void DropAll();
  int InUse() const;

 private:
  static int Home(const VoiceRecord* voice);
  struct Entry {
    std::atomic<const VoiceRecord*> owner{nullptr};
    OpmChannel channel;
  };
  Entry entries[Capacity];
};

}  // namespace ym2151
