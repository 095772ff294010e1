/*
 * Keeps a fixed store of 32 blocks of 1000 events, but fills only the current write block, keeping
 * it sorted by time as each message arrives. Open only empties the queue and reports 0, Close
 * clears the timer and device handles, and OnTimer only advances the elapsed count.
 */
#include "engine/CMidiOut.h"

#include <cstring>

CMidiOut::CMidiOut() : blocks(new MidiEvent[BlockCount][BlockEvents]()) {}

CMidiOut::~CMidiOut() {
  Close();
  delete[] blocks;
}

void CMidiOut::Reset() {
  Close();
  period = 3;
  elapsed = 0;
  readIndex = writeCount = searchStart = readBlock = writeBlock = 0;
  std::memset(blockCount, 0, sizeof blockCount);
  std::memset(blocks, 0, sizeof(MidiEvent) * BlockCount * BlockEvents);
}

int CMidiOut::Open(int deviceId) {
  Reset();
  return 0;  // no MIDI output device yet
}

void CMidiOut::Close() {
  timer = 0;
  device = nullptr;
}

int CMidiOut::Queue(int32_t sampleTime, int status, int data1, int data2) {
  if (writeCount >= BlockEvents) return writeCount;  // full block: dropped
  MidiEvent* block = blocks[writeBlock];
  // Frames become the event's time by whole division: sampleTime 4410 gives 100, and anything from
  // 0 to 43 gives 0.
  const int32_t time = sampleTime / 44;
  const int32_t message = (status & 0xFF) | (data1 & 0xFF) << 8 | (data2 & 0xFF) << 16;
  // After the last event (from searchStart on) not later than this one.
  int at = writeCount;
  // Insertion sort from the end: with times 5, 9, 9 queued, a new 7 moves both 9s up and lands at
  // index 1, after the 5.
  while (at > searchStart && block[at - 1].time > time) {
    block[at] = block[at - 1];
    --at;
  }
  block[at] = MidiEvent{1, time, message};
  return ++writeCount;
}

void CMidiOut::OnTimer() { elapsed += period; }
