/*
 * Records the capture device into a byte ring that the song renderer reads. Open allocates four
 * aligned blocks with their headers; Start queues two and starts the device; each block the device
 * returns passes through OnData, which queues the next block while recording and appends the
 * returned one at writePos_. Read hands out bytes from readPos_ up to the ring's end; Close waits
 * out a running callback before the device and blocks go.
 */
#include "player/audio/WaveIn.h"

#include <cstdlib>
#include <cstring>
#include <thread>

namespace {
int BlockFramesFor(int ms) {
  // Block length at 44100 Hz, rounded up to a multiple of 16 frames: 10 ms gives 441, rounded to
  // 448; never below 16.
  const int64_t frames = (int64_t(ms) * 44100 / 1000 + 15) & ~int64_t(15);
  return frames < 16 ? 16 : int(frames);
}
}  // namespace

CWaveIn::~CWaveIn() { Close(); }

int CWaveIn::ReadCapture(const int16_t** samples, int bytes) {
  int got = 0;
  const uint8_t* p = Read(bytes, &got);
  if (!p) return 0;
  *samples = reinterpret_cast<const int16_t*>(p);
  return got;
}

int CWaveIn::Open(int device, const WaveFormat* format, int ms) {
  if (open_.load() || !format) return 0;
  Stop();
  nextBuffer_ = 0;
  writePos_.store(0);
  readPos_.store(0);
  format_ = format;
  recording_.store(0);
  device_ = audio_.OpenIn(device, *format, &DoneProc, this);
  if (!device_) return 0;
  deviceOpen_.store(1);
  blockFrames_ = BlockFramesFor(ms);
  const size_t bytes = size_t(format->channels) * size_t(blockFrames_) * 4;
  for (int i = 0; i < BufferCount; ++i) {
    // aligned_alloc takes a size that is a multiple of the alignment, hence the rounding up to 64.
    buffers_[i] = static_cast<uint8_t*>(std::aligned_alloc(64, (bytes + 63) & ~size_t(63)));
    std::memset(buffers_[i], 0, bytes);
    headers_[i] = WaveBuffer{buffers_[i],
                             uint32_t(format->channels * (format->bitsPerSample * blockFrames_ / 8)), 0, i};
  }
  inCallback_.store(0);
  open_.store(1);
  return 1;
}

int CWaveIn::Start() {
  if (!open_.load()) return 0;
  if (recording_.load()) return 1;
  // The device hands back what it holds before recording is marked, so
  // none of those buffers is queued a second time.
  device_->Reset();
  nextBuffer_ = 0;
  writePos_.store(0);
  readPos_.store(0);
  recording_.store(1);
  // Two blocks go ahead; each returned block queues the next of the four in turn, so the device
  // keeps two while recording.
  QueueNext();
  QueueNext();
  device_->Start();
  return 1;
}

void CWaveIn::QueueNext() {
  if (!deviceOpen_.load()) return;
  if (nextBuffer_ > BufferCount - 1) nextBuffer_ = 0;
  WaveBuffer& h = headers_[nextBuffer_];
  h.recorded = 0;
  device_->AddBuffer(&h);
  nextBuffer_ += 1;
}

int CWaveIn::Stop() {
  if (!open_.load() || !device_) return 0;
  if (recording_.load()) {
    device_->Stop();
    recording_.store(0);
  }
  return 1;
}

void CWaveIn::Close() {
  if (!open_.load()) return;
  // Recording is cleared first so a callback that starts now queues nothing; Close then waits for
  // one already running.
  recording_.store(0);
  while (inCallback_.load()) std::this_thread::yield();
  device_->Stop();
  device_->Reset();
  device_->Close();
  deviceOpen_.store(0);
  device_.reset();
  // The device has handed every buffer back and calls no more.
  FreeBuffers();
  open_.store(0);
}

void CWaveIn::FreeBuffers() {
  for (int i = 0; i < BufferCount; ++i) {
    std::free(buffers_[i]);
    buffers_[i] = nullptr;
    headers_[i] = WaveBuffer{};
  }
}

void CWaveIn::DoneProc(void* context, WaveBuffer* buffer) { static_cast<CWaveIn*>(context)->OnData(buffer); }

void CWaveIn::OnData(WaveBuffer* buffer) {
  // A callback arriving while another runs, or after Close cleared deviceOpen_, is dropped.
  if (inCallback_.load() || !deviceOpen_.load()) return;
  inCallback_.store(1);
  if (recording_.load()) QueueNext();
  // The block is taken as 16-bit stereo whatever was recorded.
  Append(buffer->data, blockFrames_ * 4);
  inCallback_.store(0);
}

void CWaveIn::Append(const uint8_t* bytes, int n) {
  int w = writePos_.load();
  // A block that passes the ring's end fills the tail, continues from the start, and writePos_
  // ends just past it.
  if (w + n > RingBytes) {
    int part = RingBytes - w;
    std::memcpy(ring_ + w, bytes, size_t(part));
    bytes += part;
    n -= part;
    w = 0;
    while (n > RingBytes) {
      std::memcpy(ring_, bytes, RingBytes);
      bytes += RingBytes;
      n -= RingBytes;
    }
  }
  std::memcpy(ring_ + w, bytes, size_t(n));
  writePos_.store(w + n);
}

const uint8_t* CWaveIn::Read(int bytes, int* got) {
  if (!open_.load() || !got) return nullptr;
  const int w = writePos_.load();
  const int r = readPos_.load();
  if (w >= r && r + bytes >= w) return nullptr;
  if (bytes < RingBytes - r) {
    *got = bytes;
    readPos_.store(r + bytes);
  } else {
    *got = RingBytes - r;
    readPos_.store(0);
  }
  return ring_ + r;
}
