#include "platform/midi/MidiOutSystem.h"

#include "platform/midi/MidiTimer.h"

namespace {
class NullSystem final : public IMidiOutSystem {
 public:
  IMidiPort* OpenPort(int) override { return nullptr; }
  void ClosePort(IMidiPort*) override {}
  int32_t StartTimer(int periodMs, MidiTimerProc proc, void* context) override {
    return StartMidiTimer(periodMs, proc, context);
  }
  void StopTimer(int32_t id) override { StopMidiTimer(id); }
};

}  // namespace

IMidiOutSystem& NullMidiOutSystem() {
  static NullSystem system;
  return system;
}
