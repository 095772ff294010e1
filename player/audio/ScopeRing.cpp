/*
 * Keeps the newest 65536 stereo frames in a circular buffer guarded by a yielding spin flag.
 * Append writes each step at next_, wrapping, and records its length; ReadBack walks backwards
 * from the newest frame, and CopyNewest copies the last step out in order. Clear only resets any_
 * and lastStep_, so the samples stay but readers see an empty ring.
 */
#include "player/audio/ScopeRing.h"

#include <algorithm>
#include <cstring>
#include <thread>

CScopeRing::CScopeRing() : data_(new int16_t[size_t(Frames) * 2]()) {}

void CScopeRing::Lock() const {
  while (lock_.test_and_set(std::memory_order_acquire)) std::this_thread::yield();
}

void CScopeRing::Append(const int16_t* frames, int count) {
  if (count <= 0) return;
  Lock();
  // The kept length is capped at Frames: a 70000-frame step records 65536, and src skips its first
  // 4464 frames.
  lastStep_ = std::min(count, Frames);
  // Only the last Frames frames of a longer step are kept.
  const int16_t* src = frames + 2 * size_t(count - lastStep_);
  int left = lastStep_;
  while (left > 0) {
    // Each copy runs at most to the ring's end, 4 bytes per frame: with next_ at 65000 and 1000
    // frames, 536 go at the end and 464 at the start.
    const int n = std::min(left, Frames - next_);
    std::memcpy(&data_[2 * size_t(next_)], src, size_t(n) * 4);
    src += 2 * size_t(n);
    left -= n;
    next_ = (next_ + n) % Frames;
  }
  any_ = true;
  Unlock();
}

void CScopeRing::Clear() {
  Lock();
  any_ = false;
  lastStep_ = 0;
  Unlock();
}

bool CScopeRing::ReadBack(int16_t* dst, int count, int32_t step, int channel) const {
  Lock();
  if (!any_) {
    Unlock();
    return false;
  }
  int frame = (next_ + Frames - 1) % Frames;
  const int whole = step >> 16;
  const int32_t part = step & 0xFFFF;
  int32_t fraction = 0;
  for (int j = 0; j < count; ++j) {
    dst[j] = data_[2 * size_t(frame) + size_t(channel)];
    int back = whole;
    fraction += part;
    if (fraction >= 0x10000) {
      fraction -= 0x10000;
      ++back;
    }
    // The double modulo keeps the index in range when stepping back past frame 0.
    frame = ((frame - back) % Frames + Frames) % Frames;
  }
  Unlock();
  return true;
}

int CScopeRing::CopyNewest(int16_t* dst) const {
  Lock();
  const int n = any_ ? lastStep_ : 0;
  int from = (next_ + Frames - n) % Frames;
  int left = n;
  int16_t* out = dst;
  while (left > 0) {
    const int m = std::min(left, Frames - from);
    std::memcpy(out, &data_[2 * size_t(from)], size_t(m) * 4);
    out += 2 * size_t(m);
    left -= m;
    from = (from + m) % Frames;
  }
  Unlock();
  return n;
}
