// The wave output of the player: the output format, what the ring renders
// (the current song), the stop modes, pause, the scope read-back, capture
// and the output lock.
#include <algorithm>
#include <cstring>

#include "LoaderInfo.h"
#include "engine/devices/MidiOut.h"
#include "engine/mix/MixerKernel.h"
#include "engine/song/Song.h"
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
  if (!output_.Open(settings_.waveDevice, f, std::clamp(settings_.mixbufnum, 3, MaxBuffers),
                    FramesForMs(settings_.mixbufsize)))
    return false;
  CaptureOpen();
  return true;
}

bool CPlayer::StartOutput() {
  return output_.Start(settings_.leadBuffers, settings_.timer, settings_.timerperiod, settings_.rendcnt);
}

// A render step of the ring, holding songBusy: every step brings the
// capture device in line with the line-in flag.
void CPlayer::StepBegins() {
  if (playerFlags_.load() & PlayerFlagLineIn)
    waveIn_->Start();
  else
    waveIn_->Stop();
}

// frames of the current song (silence while not playing) from frame pos of
// a ring buffer, clipped to 16 bits in place; a lead buffer is always the
// song's.
void CPlayer::Fill(uint8_t* data, int32_t pos, int32_t n, bool lead) {
  CSong* song = currentSong_.load();
  if (lead) {
    int16_t* pcm = reinterpret_cast<int16_t*>(data);
    song->RenderClipped(reinterpret_cast<int32_t*>(data), pcm, n);
    scope_.Append(pcm, n);
    AfterSongBlock(song, n);
    return;
  }
  const int32_t bpf = output_.BytesPerFrame();
  const int32_t channels = output_.Format().channels;
  int32_t* mix = reinterpret_cast<int32_t*>(data + size_t(pos) * size_t(bpf));
  int16_t* pcm = reinterpret_cast<int16_t*>(data) + size_t(pos) * size_t(channels);
  const bool playing = playing_.load() != 0;
  if (playing) {
    song->RenderClipped(mix, pcm, n);
  } else {
    std::memset(mix, 0, size_t(n) * size_t(bpf));
    if (CurrentMixerKernel.load()->bits == 32) ClipMixTo16(pcm, mix, channels * n);
  }
  if (channels == 2) scope_.Append(pcm, n);
  if (playing)
    AfterSongBlock(song, n);
  else
    output_.AddRendered(n);
}

// After a block of the song: its pass, for the playlist and the tools. The
// pass ends where the song does within the block.
void CPlayer::AfterSongBlock(CSong* song, int32_t frames) {
  const int64_t start = output_.AddRendered(frames);
  const int32_t state = song->playState;
  playState_.store(state);
  if (state != 1) output_.NotePassEnd(start + std::clamp(song->passFrames, 0, frames));
}

void CPlayer::CloseDevice() {
  output_.Close();
  playing_.store(0);
  scope_.Clear();
  playingLength_ = 0;
  ResetCurrentChannels();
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

// --- stops, pause, locks ---

int32_t CPlayer::Stop(int32_t mode) {
  if (!output_.IsOpen()) return 0;
  currentSong_.load()->SendLoaderMessage(LoaderMsgHalt, 0, 0);
  switch (mode) {
    case StopFade:
      TakeSong();
      FadeOutCurrent(20);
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
  IWaveOut* out = output_.Device();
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
  if (!output_.TryLock()) return 0;
  // A render step that holds the song keeps the lock from being taken.
  if (songBusy_.Held()) {
    output_.Unlock();
    return 0;
  }
  return 1;
}

int32_t CPlayer::UnlockOutput() {
  output_.Unlock();
  return 1;
}

// --- scope read-back ---

const int16_t* CPlayer::GetPlayingBlock() {
  if (!output_.IsOpen() || !playing_.load()) return nullptr;
  playingLength_ = scope_.CopyNewest(playingCopy_.data());
  return playingLength_ > 0 ? playingCopy_.data() : nullptr;
}

int32_t CPlayer::ReadScope(int16_t* dst, int32_t count, int32_t step, int32_t channel) {
  if (!output_.IsOpen() || CurrentMixerKernel.load()->channels != 2) return 0;
  if (!dst || step < 0 || (channel != 0 && channel != 1)) return 0;
  if (count <= 0) return 1;
  return scope_.ReadBack(dst, count, step, channel) ? 1 : 0;
}

// --- capture ---

void CPlayer::CaptureOpen() {
  TakeSong();
  waveIn_->Open(settings_.waveDevice, &output_.Format(), settings_.mixbufsize);
  songBusy_.Release();
}

void CPlayer::CaptureClose() {
  TakeSong();
  waveIn_->Close();
  songBusy_.Release();
}

void CPlayer::StartCapture() {
  if (!playing_.load()) Open(OpenRequest::NoNewFile());
  CaptureOpen();
}

void CPlayer::StopCapture() { CaptureClose(); }
