#pragma once
// The capture input (line in, microphone) mixed into the output: recorded
// in the output's format into a ring of two seconds, which the song
// renderer reads for every block. Recording follows the player's line-in
// flag; the device opens, on the audio backend given, with the output or
// by the capture command.
//
// Threads: Open, Start, Stop and Close run one at a time (the player holds
// its song-busy flag around them); Read runs in the song renderer; the
// device's done callback appends to the ring. The ring positions are one
// writer's and one reader's atomics.
#include <atomic>
#include <cstdint>
#include <memory>

#include "engine/song/SongServices.h"
#include "platform/audio/WaveDevice.h"

// The song renderer reads it as the capture of the songs' services.
class CWaveIn final : public ISongCapture {
 public:
  static constexpr int RingBytes = 352800;  // two seconds of 16-bit stereo
  static constexpr int BufferCount = 4;

  explicit CWaveIn(IAudioSystem& audio) : audio_(audio) {}
  ~CWaveIn();
  CWaveIn(const CWaveIn&) = delete;
  CWaveIn& operator=(const CWaveIn&) = delete;

  // 1 opened; 0 when already open or the device cannot be opened. format
  // is the player's and must outlive the open device; ms is the block
  // length (the mixbufsize setting).
  int Open(int device, const WaveFormat* format, int ms);
  // 0 when not open, else 1. Starting resets the ring.
  int Start();
  int Stop();
  // No effect when not open. Returns once the device has handed back
  // every buffer; only then are they freed.
  void Close();
  // A pointer to captured bytes in the ring and their count in *got, or
  // null when no more than `bytes` are waiting (the caller asks again for
  // the rest when the read stops at the ring's end).
  const uint8_t* Read(int bytes, int* got);

  bool IsOpen() const { return open_.load() != 0; }
  bool IsRecording() const { return recording_.load() != 0; }
  int BlockFrames() const { return blockFrames_; }
  int WritePos() const { return writePos_.load(); }
  int ReadPos() const { return readPos_.load(); }

  // Read as 16-bit samples, for the song renderer: the bytes got, 0 when
  // no more than bytes are waiting.
  int ReadCapture(const int16_t** samples, int bytes) override;

 private:
  static void DoneProc(void* context, WaveBuffer* buffer);
  void OnData(WaveBuffer* buffer);
  void QueueNext();
  void Append(const uint8_t* bytes, int n);
  void FreeBuffers();

  IAudioSystem& audio_;
  std::atomic<int32_t> open_{0};
  std::atomic<int32_t> recording_{0};
  std::atomic<int32_t> deviceOpen_{0};
  std::atomic<int32_t> inCallback_{0};
  std::unique_ptr<IWaveIn> device_;
  const WaveFormat* format_ = nullptr;
  uint8_t* buffers_[BufferCount] = {};
  WaveBuffer headers_[BufferCount];
  int blockFrames_ = 0;
  int nextBuffer_ = 0;
  std::atomic<int32_t> writePos_{0};
  std::atomic<int32_t> readPos_{0};
  alignas(16) uint8_t ring_[RingBytes] = {};
};
