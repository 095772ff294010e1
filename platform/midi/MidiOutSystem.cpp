/*
 * Supplies the null MIDI backend: no port ever opens, while its timers still run through the
 * inherited MidiTimers.
 */
#include "platform/midi/MidiOutSystem.h"

#include "platform/midi/MidiTimer.h"

namespace {
class NullSystem final : public TimedMidiOutSystem {
 public:
  IMidiPort* OpenPort(int) override { return nullptr; }
  void ClosePort(IMidiPort*) override {}
};

}  // namespace

IMidiOutSystem& NullMidiOutSystem() {
  static NullSystem system;
  return system;
}
