#pragma once
// The song's time-sorted queue of MIDI short messages. Minimal form: the
// render side queues into the write block; opening a device and the timer
// that sends the messages are not built yet.
#include <cstdint>

struct MidiEvent {
  int32_t used;     // 1 once written
  int32_t time;     // milliseconds
  int32_t message;  // status | data1 << 8 | data2 << 16
};

class CMidiOut {
 public:
  static constexpr int BlockCount = 32;
  static constexpr int BlockEvents = 1000;

  CMidiOut();
  ~CMidiOut();
  CMidiOut(const CMidiOut&) = delete;
  CMidiOut& operator=(const CMidiOut&) = delete;

  void Reset();
  int Open(int deviceId);  // 1 opened, 0 failed
  void Close();
  // Queues one message at sampleTime (output frames); the new writeCount.
  int Queue(int32_t sampleTime, int status, int data1, int data2);
  void OnTimer();

  // The write block's events in time order, for inspection.
  const MidiEvent* WriteBlock() const { return blocks[writeBlock]; }

  void* device = nullptr;
  int32_t timer = 0;
  int32_t elapsed = 0;
  int32_t period = 3;
  MidiEvent (*blocks)[BlockEvents] = nullptr;
  int32_t blockCount[BlockCount] = {};
  int32_t reserved[32] = {};
  int32_t readIndex = 0;
  int32_t writeCount = 0;
  int32_t searchStart = 0;
  int32_t readBlock = 0;
  int32_t writeBlock = 0;
};
