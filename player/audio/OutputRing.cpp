// The output ring: opening with lead buffers, the render steps of the three
// cadences, the device's done callback and the close.
#include "player/audio/OutputRing.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/clock/Clock.h"

COutputRing::~COutputRing() {
  if (IsOpen()) Close();
  FreeBuffers();
}

void COutputRing::Reset(int32_t bytesPerFrame) {
  fillPos_.store(0);
  stepFrames_.store(0);
  renderUs_.store(0);
  bytesPerFrame_.store(bytesPerFrame);
  closing_.store(0);
}

// --- opening and closing the device ---

bool COutputRing::Open(int32_t device, const WaveFormat& format, int32_t count, int32_t frames) {
  waveFormat_ = format;
  std::unique_ptr<IWaveOut> out = audio_.OpenOut(device, waveFormat_, &DoneProc, this);
  if (!out) {
    // Another program may be letting go of the device.
    Clock::SleepMs(100);
    out = audio_.OpenOut(device, waveFormat_, &DoneProc, this);
  }
  openError_ = out ? std::string() : audio_.OpenOutError();
  if (!out) return false;

  count = std::clamp(count, 1, MaxBuffers);
  bufferCount_.store(count);
  bufferFrames_.store(frames);
  // Room for the 32-bit mix of a whole buffer; the 16-bit samples land in
  // place at its start.
  const size_t bytes = size_t(format.channels) * size_t(frames) * 4;
  for (int32_t i = 0; i < count; ++i) {
    buffers_[size_t(i)] = static_cast<uint8_t*>(std::aligned_alloc(64, (bytes + 63) & ~size_t(63)));
    std::memset(buffers_[size_t(i)], 0, bytes);
    headers_[size_t(i)] = WaveBuffer{buffers_[size_t(i)],
                                     uint32_t(format.channels * (format.bitsPerSample * frames / 8)), 0, i};
  }
  rendered_.store(0);
  written_.store(0);
  played_.store(0);
  waveOut_ = std::move(out);
  waveOutPtr_.store(waveOut_.get());
  return true;
}

bool COutputRing::Start(int32_t leadBuffers, int32_t timerMode, int32_t timerPeriod, int32_t rendcnt) {
  IWaveOut* out = waveOutPtr_.load();
  timerperiod_ = timerPeriod;
  // No other render step may run while the lead buffers are made.
  renderCall_.Take(0);
  rendcntInForce_.store(rendcnt);
  out->Pause();
  const int32_t count = bufferCount_.load();
  for (int32_t i = 0; i < MaxBuffers; ++i) bufferState_[size_t(i)].store(BufferFree);
  returnIndex_.store(count > 1 ? 1 : 0);
  // At most all buffers but the one filled first, whatever the lead asks.
  int32_t queued = std::min(leadBuffers, count - 2) + 1;
  source_.HoldSource(0);
  for (int32_t i = 1; i <= queued; ++i) {
    // A song shorter than the lead ends a tool's output early.
    if (WriteEnded()) {
      queued = i - 1;
      break;
    }
    source_.Fill(buffers_[size_t(i)], 0, bufferFrames_.load(), true);
    bufferState_[size_t(i)].store(BufferQueued);
    out->Write(&headers_[size_t(i)]);
    written_.fetch_add(bufferFrames_.load());
  }
  queuedIndex_.store(queued);
  if (WriteEnded()) out->EndStream();
  source_.ReleaseSource();
  fillIndex_.store(queued + 1 >= count ? 0 : queued + 1);
  fillPos_.store(0);
  source_.LeadQueued();
  renderCall_.Release();
  if (timerMode == 2) {
    renderStop_.store(0);
    if (!renderThread_.Start([this] { RenderThread(); }, Thread::DefaultStack)) return false;
  }
  out->Restart();
  return true;
}

bool COutputRing::WriteEnded() const {
  const int64_t written = written_.load();
  const int64_t limit = writeLimit_.load();
  if (limit >= 0 && written >= limit) return true;
  const int64_t passEnd = passEnd_.load();
  return writeToPassEnd_.load() && passEnd >= 0 && written >= passEnd;
}

void COutputRing::Close() {
  closing_.store(1);
  IWaveOut* out = waveOutPtr_.load();
  out->Pause();
  renderStop_.store(1);
  renderThread_.Join();
  // A render step that began before closing was set ends first; later ones
  // see closing and leave.
  renderCall_.WaitClear(0, 1000, "closing the output waits for a render step to end");
  out->Reset();
  out->Close();
  closedStats_ = out->Stats();
  waveOutPtr_.store(nullptr);
  waveOut_.reset();
  FreeBuffers();
  closing_.store(0);
}

void COutputRing::FreeBuffers() {
  for (size_t i = 0; i < buffers_.size(); ++i) {
    std::free(buffers_[i]);
    buffers_[i] = nullptr;
    headers_[i] = WaveBuffer{};
    bufferState_[i].store(BufferFree);
  }
}

COutputRing::Snapshot COutputRing::GetSnapshot() const {
  Snapshot s;
  s.bufferCount = bufferCount_.load();
  s.bufferFrames = bufferFrames_.load();
  s.fillIndex = fillIndex_.load();
  s.fillPos = fillPos_.load();
  s.queuedIndex = queuedIndex_.load();
  s.returnIndex = returnIndex_.load();
  s.stepFrames = stepFrames_.load();
  for (size_t i = 0; i < s.bufferState.size(); ++i) s.bufferState[i] = bufferState_[i].load();
  s.renderThreadRunning = renderThread_.Started();
  return s;
}

WaveOutStats COutputRing::OutputStats() const {
  IWaveOut* out = waveOutPtr_.load();
  return out ? out->Stats() : closedStats_;
}

// --- render steps ---

// One render step; ms < 0 renders the rest of the buffer being filled.
// The caller holds renderCall.
void COutputRing::Render(int32_t ms) {
  if (!waveOutPtr_.load() || closing_.load()) return;
  if (outputLock_.load() || bufferState_[size_t(fillIndex_.load())].load() != BufferFree) return;
  source_.HoldSource(10);
  // The output lock may have been taken meanwhile: it wins.
  if (outputLock_.load() || closing_.load() || bufferState_[size_t(fillIndex_.load())].load() != BufferFree) {
    source_.ReleaseSource();
    return;
  }
  source_.StepBegins();
  const int64_t start = Clock::NowUs();

  const int32_t frames = bufferFrames_.load();
  const int32_t pos = fillPos_.load();
  const int32_t index = fillIndex_.load();
  int64_t n = frames - pos;
  if (ms >= 0) n = std::min<int64_t>(n, (int64_t(ms) * Rate / rendcntInForce_.load() + 15) & ~int64_t(15));
  stepFrames_.store(int32_t(std::max<int64_t>(n, 0)));
  if (n > 0) {
    source_.Fill(buffers_[size_t(index)], pos, int32_t(n), false);
    if (pos + n >= frames) {
      fillPos_.store(0);
      fillIndex_.store(Following(index));
      bufferState_[size_t(index)].store(BufferRendered);
    } else {
      fillPos_.store(pos + int32_t(n));
    }
  }
  renderUs_.fetch_add(Clock::NowUs() - start);
  source_.ReleaseSource();
}

void COutputRing::RenderThread() {
  while (!renderStop_.load()) {
    if (!closing_.load() && renderCall_.TryTake()) {
      Render(timerperiod_);
      renderCall_.Release();
    }
    Clock::SleepUnless(timerperiod_, renderStop_);
  }
}

int32_t COutputRing::FrameRender(int32_t ms) {
  if (!renderCall_.TryTake()) return 0;
  Render(ms);
  renderCall_.Release();
  return 1;
}

void COutputRing::DoneProc(void* context, WaveBuffer*) { static_cast<COutputRing*>(context)->OnBufferDone(); }

// The device handed back its oldest buffer: queue the next one, rendering
// the rest of it first when it is not ready.
void COutputRing::OnBufferDone() {
  IWaveOut* out = waveOutPtr_.load();
  if (!out || closing_.load()) return;
  const int32_t returned = returnIndex_.load();
  played_.fetch_add(bufferFrames_.load());
  bufferState_[size_t(returned)].store(BufferFree);
  returnIndex_.store(Following(returned));
  // A tool's end was written: nothing more is rendered or queued. (The
  // render thread may have filled the ring ahead; that stays unplayed.)
  if (WriteEnded()) return;
  const int32_t next = Following(queuedIndex_.load());
  queuedIndex_.store(next);
  while (bufferState_[size_t(next)].load() == BufferFree) {
    if (!renderCall_.TakeUnless(closing_, 100, 3200, "the output waits for a render step to end")) return;
    Render(-1);
    renderCall_.Release();
    if (closing_.load()) return;
    // The output lock holds render steps off: try again shortly.
    if (bufferState_[size_t(next)].load() == BufferFree && Clock::SleepUnless(2, closing_)) return;
  }
  bufferState_[size_t(next)].store(BufferQueued);
  out->Write(&headers_[size_t(next)]);
  // Counted once written: a tool that sees the count may close at once.
  written_.fetch_add(bufferFrames_.load());
  if (WriteEnded()) out->EndStream();
}
