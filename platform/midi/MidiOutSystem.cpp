#include "platform/midi/MidiOutSystem.h"

#include "platform/midi/MidiTimer.h"

namespace {
class NullSystem final : public IMidiOutSystem {
 public:
  IMidiPort* OpenPort(int) override { return nullptr; }
  void ClosePort(IMidiPort*) override {}
  int32_t StartTimer(int periodMs, MidiTimerProc proc, void* context) override {
    return timers_.Start(periodMs, proc, context);
  }
  void StopTimer(int32_t id) override { timers_.Stop(id); }

 private:
  MidiTimers timers_;
};

}  // namespace

IMidiOutSystem& NullMidiOutSystem() {
  static NullSystem system;
  return system;
}
