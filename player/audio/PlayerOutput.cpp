// The wave output of the player: the buffer ring, its opening with lead
// buffers, the render steps of the three cadences, the device's done
// callback, the stop modes, pause, the scope read-back, capture and the
// output lock.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "CSong.h"
#include "LoaderInfo.h"
#include "engine/devices/CMidiOut.h"
#include "engine/mix/MixerKernel.h"
#include "platform/clock/Clock.h"
#include "player/audio/Player.h"
#include "player/audio/WaveIn.h"

namespace {
constexpr int kRate = 44100;

int32_t FramesForMs(int32_t ms) {
  const int64_t frames = (int64_t(ms) * kRate / 1000 + 15) & ~int64_t(15);
  return frames < 16 ? 16 : int32_t(frames);
}
}  // namespace

// --- opening and closing the device ---

bool CPlayer::OpenOutput() {
  const MixerKernel* kernel = CurrentMixerKernel.load();
  WaveFormat f;
  f.formatTag = WaveFormatPcm;
  f.channels = uint16_t(kernel->channels);
  f.samplesPerSec = kRate;
  f.bitsPerSample = uint16_t(std::min(kernel->bits, 16));
  f.blockAlign = uint16_t(f.bitsPerSample * f.channels / 8);
  f.avgBytesPerSec = f.blockAlign * uint32_t(kRate);
  f.extraSize = 0;
  waveFormat_ = f;

  std::unique_ptr<IWaveOut> out = AudioSystem().OpenOut(waveDevice_, waveFormat_, &DoneProc, this);
  if (!out) {
    // Another program may be letting go of the device.
    Clock::SleepMs(100);
    out = AudioSystem().OpenOut(waveDevice_, waveFormat_, &DoneProc, this);
  }
  if (!out) return false;
  CaptureOpen();

  const int32_t count = std::clamp(mixbufnum_, 3, MaxBuffers);
  const int32_t frames = FramesForMs(mixbufsize_);
  bufferCount_.store(count);
  bufferFrames_.store(frames);
  // Room for the 32-bit mix of a whole buffer; the 16-bit samples land in
  // place at its start.
  const size_t bytes = size_t(f.channels) * size_t(frames) * 4;
  for (int32_t i = 0; i < count; ++i) {
    buffers_[size_t(i)] = static_cast<uint8_t*>(std::aligned_alloc(64, (bytes + 63) & ~size_t(63)));
    std::memset(buffers_[size_t(i)], 0, bytes);
    headers_[size_t(i)] =
        WaveBuffer{buffers_[size_t(i)], uint32_t(f.channels * (f.bitsPerSample * frames / 8)), 0, i};
  }
  rendered_.store(0);
  written_.store(0);
  waveOut_ = std::move(out);
  waveOutPtr_.store(waveOut_.get());
  return true;
}

bool CPlayer::StartOutput() {
  IWaveOut* out = waveOutPtr_.load();
  // No other render step may run while the lead buffers are made.
  renderCall_.Take(0);
  rendcntInForce_.store(rendcnt_);
  out->Pause();
  const int32_t count = bufferCount_.load();
  for (int32_t i = 0; i < MaxBuffers; ++i) bufferState_[size_t(i)].store(BufferFree);
  returnIndex_.store(count > 1 ? 1 : 0);
  int32_t queued = std::min(leadBuffers_ + 1, count - 1);
  TakeSong();
  for (int32_t i = 1; i <= queued; ++i) {
    // A song shorter than the lead ends a tool's output early.
    if (WriteEnded()) {
      queued = i - 1;
      break;
    }
    RenderBuffer(i);
    bufferState_[size_t(i)].store(BufferQueued);
    out->Write(&headers_[size_t(i)]);
    written_.fetch_add(bufferFrames_.load());
  }
  queuedIndex_.store(queued);
  songBusy_.Release();
  fillIndex_.store(queued + 1 >= count ? 0 : queued + 1);
  fillPos_.store(0);
  playing_.store(1);
  renderCall_.Release();
  if (timer_ == 2) {
    renderStop_.store(0);
    if (!renderThread_.Start([this] { RenderThread(); }, CThread::DefaultStack)) return false;
  }
  out->Restart();
  return true;
}

// A whole lead buffer of the current song (the caller holds songBusy).
void CPlayer::RenderBuffer(int32_t index) {
  const int32_t frames = bufferFrames_.load();
  uint8_t* data = buffers_[size_t(index)];
  CSong* song = currentSong_.load();
  song->Render(reinterpret_cast<int32_t*>(data), frames);
  int16_t* pcm = reinterpret_cast<int16_t*>(data);
  if (CurrentMixerKernel.load()->bits == 32) ClipMixTo16(pcm, reinterpret_cast<int32_t*>(data), 2 * frames);
  scope_.Append(pcm, frames);
  AfterSongBlock(song, frames);
}

// After a block of the song: its pass, for the playlist and the tools. The
// pass ends where the song does within the block.
void CPlayer::AfterSongBlock(CSong* song, int32_t frames) {
  const int64_t start = rendered_.fetch_add(frames);
  const int32_t state = song->playState;
  playState_.store(state);
  if (state != 1 && passEnd_.load() < 0) passEnd_.store(start + std::clamp(song->passFrames, 0, frames));
}

bool CPlayer::WriteEnded() const {
  const int64_t written = written_.load();
  const int64_t limit = writeLimit_.load();
  if (limit >= 0 && written >= limit) return true;
  const int64_t passEnd = passEnd_.load();
  return writeToPassEnd_.load() && passEnd >= 0 && written >= passEnd;
}

void CPlayer::CloseDevice() {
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
  playing_.store(0);
  scope_.Clear();
  playingLength_ = 0;
  ResetCurrentChannels();
  FreeBuffers();
  closing_.store(0);
}

// Voices freed and channels set up again, MIDI output closed; never under a
// render step.
void CPlayer::ResetCurrentChannels() {
  TakeSong();
  CSong* song = currentSong_.load();
  song->ResetChannels();
  if (song->midiOut) song->midiOut->Close();
  songBusy_.Release();
}

void CPlayer::FreeBuffers() {
  for (size_t i = 0; i < buffers_.size(); ++i) {
    std::free(buffers_[i]);
    buffers_[i] = nullptr;
    headers_[i] = WaveBuffer{};
    bufferState_[i].store(BufferFree);
  }
}

WaveOutStats CPlayer::OutputStats() const {
  IWaveOut* out = waveOutPtr_.load();
  return out ? out->Stats() : closedStats_;
}

// --- render steps ---

// One render step; ms < 0 renders the rest of the buffer being filled.
// The caller holds renderCall.
void CPlayer::Render(int32_t ms) {
  if (!waveOutPtr_.load() || closing_.load()) return;
  if (outputLock_.load() || bufferState_[size_t(fillIndex_.load())].load() != BufferFree) return;
  songBusy_.Take(10);
  // The output lock may have been taken meanwhile: it wins.
  if (outputLock_.load() || closing_.load() || bufferState_[size_t(fillIndex_.load())].load() != BufferFree) {
    songBusy_.Release();
    return;
  }
  if (playerFlags_.load() & PlayerFlagLineIn)
    waveIn_->Start();
  else
    waveIn_->Stop();
  const int64_t start = Clock::NowUs();

  const int32_t frames = bufferFrames_.load();
  const int32_t pos = fillPos_.load();
  const int32_t index = fillIndex_.load();
  int64_t n = frames - pos;
  if (ms >= 0) n = std::min<int64_t>(n, (int64_t(ms) * kRate / rendcntInForce_.load() + 15) & ~int64_t(15));
  stepFrames_.store(int32_t(std::max<int64_t>(n, 0)));
  if (n > 0) {
    const int32_t bpf = bytesPerFrame_.load();
    const int32_t channels = waveFormat_.channels;
    uint8_t* data = buffers_[size_t(index)];
    int32_t* mix = reinterpret_cast<int32_t*>(data + size_t(pos) * size_t(bpf));
    CSong* song = currentSong_.load();
    const bool playing = playing_.load() != 0;
    if (playing)
      song->Render(mix, int(n));
    else
      std::memset(mix, 0, size_t(n) * size_t(bpf));
    int16_t* pcm = reinterpret_cast<int16_t*>(data) + size_t(pos) * size_t(channels);
    if (CurrentMixerKernel.load()->bits == 32) ClipMixTo16(pcm, mix, channels * int(n));
    if (channels == 2) scope_.Append(pcm, int(n));
    if (playing)
      AfterSongBlock(song, int32_t(n));
    else
      rendered_.fetch_add(n);
    if (pos + n >= frames) {
      fillPos_.store(0);
      fillIndex_.store(Following(index));
      bufferState_[size_t(index)].store(BufferRendered);
    } else {
      fillPos_.store(pos + int32_t(n));
    }
  }
  renderUs_.fetch_add(Clock::NowUs() - start);
  songBusy_.Release();
}

void CPlayer::RenderThread() {
  while (!renderStop_.load()) {
    if (!closing_.load() && renderCall_.TryTake()) {
      Render(timerperiod_);
      renderCall_.Release();
    }
    Clock::SleepUnless(timerperiod_, renderStop_);
  }
}

int32_t CPlayer::FrameRender(int32_t ms) {
  if (!renderCall_.TryTake()) return 0;
  Render(ms);
  renderCall_.Release();
  return 1;
}

void CPlayer::DoneProc(void* context, WaveBuffer*) { static_cast<CPlayer*>(context)->OnBufferDone(); }

// The device handed back its oldest buffer: queue the next one, rendering
// the rest of it first when it is not ready.
void CPlayer::OnBufferDone() {
  IWaveOut* out = waveOutPtr_.load();
  if (!out || closing_.load()) return;
  const int32_t returned = returnIndex_.load();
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
}

// --- stops, pause, locks ---

int32_t CPlayer::Stop(int32_t mode) {
  if (!waveOutPtr_.load()) return 0;
  currentSong_.load()->SendLoaderMessage(LoaderMsgHalt, 0, 0);
  switch (mode) {
    case StopFade:
      TakeSong();
      currentSong_.load()->SetFadeOut(1, 20);
      songBusy_.Release();
      return 1;
    case StopSong:
      playing_.store(0);
      TakeSong();
      currentSong_.load()->Rewind(1);
      songBusy_.Release();
      return 1;
    case StopHalt:
      playing_.store(0);
      songBusy_.WaitClear(50, 500, "halting the song waits for a render step to end");
      return 1;
    case StopClose:
      CloseDevice();
      CaptureClose();
      return 1;
    default:
      ResetCurrentChannels();
      CaptureClose();
      return 1;
  }
}

int32_t CPlayer::Pause() {
  IWaveOut* out = waveOutPtr_.load();
  if (!out) return 0;
  if (playing_.load()) {
    out->Pause();
    playing_.store(0);
  } else {
    out->Restart();
    playing_.store(1);
  }
  return 1;
}

int32_t CPlayer::TryLockOutput() {
  int32_t expected = 0;
  if (!outputLock_.compare_exchange_strong(expected, 1)) return 0;
  // A render step that holds the song keeps the lock from being taken.
  if (songBusy_.Held()) {
    outputLock_.store(0);
    return 0;
  }
  return 1;
}

int32_t CPlayer::UnlockOutput() {
  outputLock_.store(0);
  return 1;
}

void CPlayer::ProcessCommands() { commandQueue_.Process(); }

// --- scope read-back ---

const int16_t* CPlayer::GetPlayingBlock() {
  if (!waveOutPtr_.load() || !playing_.load()) return nullptr;
  playingLength_ = scope_.CopyNewest(playingCopy_.data());
  return playingLength_ > 0 ? playingCopy_.data() : nullptr;
}

int32_t CPlayer::ReadScope(int16_t* dst, int32_t count, int32_t step, int32_t channel) {
  if (!waveOutPtr_.load() || CurrentMixerKernel.load()->channels != 2) return 0;
  if (!dst || step < 0 || (channel != 0 && channel != 1)) return 0;
  if (count <= 0) return 1;
  return scope_.ReadBack(dst, count, step, channel) ? 1 : 0;
}

// --- capture ---

void CPlayer::CaptureOpen() {
  TakeSong();
  waveIn_->Open(waveDevice_, &waveFormat_, mixbufsize_);
  songBusy_.Release();
}

void CPlayer::CaptureClose() {
  TakeSong();
  waveIn_->Close();
  songBusy_.Release();
}

void CPlayer::StartCapture() {
  if (!playing_.load()) Open(NoNewFile, 0);
  CaptureOpen();
}

void CPlayer::StopCapture() { CaptureClose(); }
