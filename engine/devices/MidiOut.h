#pragma once
// The song's time-sorted queue of MIDI short messages and the player of
// that queue. The render side queues messages stamped with the channel's
// sample time into the write block; a 3 ms periodic timer sends them when
// their time has come, from blocks handed over to it.
//
// Hand-over: a block goes to the timer when it is full, or when the timer
// finds nothing else to send and the write block's first message is due.
// Both sides change the indexes only while holding `access` (a word the
// timer never waits on: it tries again at its next tick), so no message is
// lost or sent twice. A message that finds the write block full and no
// free block to move on to is dropped and counted in `dropped`.
#include <atomic>
#include <cstdint>

class IMidiPort;
class IMidiOutSystem;

struct MidiEvent {
  int32_t used;     // 1 once written
  int32_t time;     // milliseconds
  int32_t message;  // status | data1 << 8 | data2 << 16
};

class CMidiOut {
 public:
  static constexpr int BlockCount = 32;
  static constexpr int BlockEvents = 1000;
  static constexpr int DefaultPeriod = 3;  // milliseconds

  CMidiOut();
  ~CMidiOut();
  CMidiOut(const CMidiOut&) = delete;
  CMidiOut& operator=(const CMidiOut&) = delete;

  // Closes, then empties the queue.
  void Reset();
  // Opens MIDI output device deviceId of system and starts the timer there;
  // 1 opened, 0 failed (no timer then). system must outlive the open queue:
  // Close stops the timer and closes the port on it.
  int Open(IMidiOutSystem& system, int deviceId);
  void Close();
  // Queues one message at sampleTime (output frames since the start); the
  // write block's event count afterwards.
  int Queue(int32_t sampleTime, int status, int data1, int data2);
  // The timer routine: counts the time and sends at most one due message.
  void OnTimer();
  static void TimerProc(void* queue);

  // The write block's events in time order, for inspection.
  const MidiEvent* WriteBlock() const { return blocks[writeBlock]; }
  bool IsOpen() const { return device != nullptr; }

  IMidiPort* device = nullptr;
  IMidiOutSystem* midiSystem = nullptr;  // the one device and timer were opened on
  int32_t timer = 0;
  int32_t elapsed = 0;
  int32_t period = DefaultPeriod;
  MidiEvent (*blocks)[BlockEvents] = nullptr;
  int32_t blockCount[BlockCount] = {};
  int32_t reserved[32] = {};
  int32_t readIndex = 0;
  int32_t writeCount = 0;
  int32_t searchStart = 0;
  int32_t readBlock = 0;
  int32_t writeBlock = 0;
  int32_t dropped = 0;  // messages that found no room

 private:
  // Hands the write block to the timer when the next block is free; false
  // when it is not (the caller holds access).
  bool CloseWriteBlock();
  std::atomic<int32_t> access{0};
  // Keeps the timer routine of every queue from running twice at once.
  static std::atomic<int32_t> timerGuard;
};
