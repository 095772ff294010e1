#include "engine/devices/MidiOut.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <thread>

#include "platform/midi/MidiOutSystem.h"

std::atomic<int32_t> CMidiOut::timerGuard{0};

namespace {
// Holds a queue's access word; the render side waits for the timer (which
// holds it for a few instructions only), the timer never waits.
class AccessLock {
 public:
  explicit AccessLock(std::atomic<int32_t>& word) : word_(word) {
    int32_t expected = 0;
    while (!word_.compare_exchange_weak(expected, 1, std::memory_order_acquire)) {
      expected = 0;
      std::this_thread::yield();
    }
  }
  ~AccessLock() { word_.store(0, std::memory_order_release); }

 private:
  std::atomic<int32_t>& word_;
};
}  // namespace

// calloc: the zeroed blocks cost no page until a song queues MIDI messages.
CMidiOut::CMidiOut()
    : blocks(
          static_cast<MidiEvent (*)[BlockEvents]>(std::calloc(BlockCount, sizeof(MidiEvent[BlockEvents])))) {
  if (!blocks) throw std::bad_alloc();
}

CMidiOut::~CMidiOut() {
  Close();
  std::free(blocks);
}

void CMidiOut::Reset() {
  Close();
  AccessLock lock(access);
  period = DefaultPeriod;
  elapsed = 0;
  readIndex = writeCount = searchStart = readBlock = writeBlock = 0;
  dropped = 0;
  std::memset(blockCount, 0, sizeof blockCount);
  std::memset(blocks, 0, sizeof(MidiEvent) * BlockCount * BlockEvents);
}

int CMidiOut::Open(IMidiOutSystem& on, int deviceId) {
  Reset();
  device = on.OpenPort(deviceId);
  if (!device) return 0;
  midiSystem = &on;
  timerGuard.store(0);
  timer = on.StartTimer(period, &CMidiOut::TimerProc, this);
  return 1;
}

void CMidiOut::Close() {
  if (!midiSystem) return;
  // The timer is stopped (and a call in progress has ended) before the
  // port goes away.
  if (timer) midiSystem->StopTimer(timer);
  timer = 0;
  if (device) midiSystem->ClosePort(device);
  device = nullptr;
  midiSystem = nullptr;
}

bool CMidiOut::CloseWriteBlock() {
  const int next = (writeBlock + 1) % BlockCount;
  if (writeCount == 0 || next == readBlock) return false;
  blockCount[writeBlock] = writeCount;
  writeBlock = next;
  writeCount = 0;
  searchStart = 0;
  blockCount[next] = 0;
  return true;
}

int CMidiOut::Queue(int32_t sampleTime, int status, int data1, int data2) {
  AccessLock lock(access);
  if (writeCount >= BlockEvents && !CloseWriteBlock()) {
    ++dropped;
    return writeCount;
  }
  MidiEvent* block = blocks[writeBlock];
  const int32_t time = sampleTime / 44;
  const int32_t message = (status & 0xFF) | (data1 & 0xFF) << 8 | (data2 & 0xFF) << 16;
  // After the last event (from searchStart on) not later than this one.
  int at = writeCount;
  while (at > searchStart && block[at - 1].time > time) {
    block[at] = block[at - 1];
    --at;
  }
  block[at] = MidiEvent{1, time, message};
  return ++writeCount;
}

void CMidiOut::TimerProc(void* queue) { static_cast<CMidiOut*>(queue)->OnTimer(); }

void CMidiOut::OnTimer() {
  // Only this queue's timer thread changes the time while it runs.
  elapsed += period;
  int32_t expected = 0;
  if (!timerGuard.compare_exchange_strong(expected, 1)) return;
  int32_t free = 0;
  if (!access.compare_exchange_strong(free, 1, std::memory_order_acquire)) {
    // The render side is queueing: only the time moves on this tick.
    timerGuard.store(0);
    return;
  }
  // Nothing handed over yet: take the write block once its first message
  // is due.
  if (readBlock == writeBlock && writeCount > 0 && blocks[writeBlock][0].time <= elapsed) CloseWriteBlock();
  uint32_t send = 0;
  bool due = false;
  if (readBlock != writeBlock) {
    const MidiEvent& e = blocks[readBlock][readIndex < BlockEvents ? readIndex : 0];
    if (readIndex < blockCount[readBlock] && e.time <= elapsed) {
      send = uint32_t(e.message);
      due = true;
      ++readIndex;
    }
    if (readIndex >= blockCount[readBlock]) {
      blockCount[readBlock] = 0;
      readBlock = (readBlock + 1) % BlockCount;
      readIndex = 0;
    }
  }
  IMidiPort* port = device;
  access.store(0, std::memory_order_release);
  if (due && port) port->SendShort(send);
  timerGuard.store(0);
}
