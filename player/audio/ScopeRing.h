#pragma once
// The newest rendered 16-bit stereo frames, for the scope displays: every
// render step appends what it rendered, and readers copy from here under a
// short spin flag, so no reader ever looks into a buffer being rendered.
#include <atomic>
#include <cstdint>
#include <memory>

class CScopeRing {
 public:
  static constexpr int Frames = 65536;

  CScopeRing();
  // One render step's frames (interleaved left, right).
  void Append(const int16_t* frames, int count);
  // Forgets everything: the readers find nothing until the next Append.
  void Clear();
  // count samples of channel (0 left, 1 right) from the newest frame
  // backwards, stepping by step frames in 16.16 fixed point; false when
  // nothing was appended since the last Clear.
  bool ReadBack(int16_t* dst, int count, int32_t step, int channel) const;
  // Copies the newest step (its last Frames frames at most) to dst, which
  // holds Frames stereo frames; its frame count, 0 when there is none.
  int CopyNewest(int16_t* dst) const;

 private:
  void Lock() const;
  void Unlock() const { lock_.clear(std::memory_order_release); }
  mutable std::atomic_flag lock_ = ATOMIC_FLAG_INIT;
  std::unique_ptr<int16_t[]> data_;
  int next_ = 0;      // frame the next Append writes
  int lastStep_ = 0;  // frames of the newest step
  bool any_ = false;
};
