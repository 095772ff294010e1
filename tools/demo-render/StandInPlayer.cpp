/*
 * Loads a song into the session or takes a tone frequency, then renders one block per RenderBlock
 * call. Each block comes from the song's first pass, from a sine at 44100 Hz, or is silence. Every
 * rendered frame is also copied into a stereo ring of 65536 frames, which ReadScope reads back
 * newest first. The 64 options are a plain array.
 */
#include "StandInPlayer.h"

#include <chrono>
#include <cmath>
#include <cstdio>

#include "RenderSettings.h"
#include "ToolSupport.h"

// The queue is given this object's own faces, so it reaches the current song through the view
// declared beside it.
CStandInPlayer::CStandInPlayer() { queue_.Init(Faces()); }
CStandInPlayer::~CStandInPlayer() = default;

bool CStandInPlayer::LoadSong(const std::string& path, const std::string& settingsFile, std::string& error) {
  const RenderSettings settings = ReadRenderSettings(settingsFile);
  const bool loaded = session_.Load(settingsFile.c_str(), path.c_str(), settings.wavemix, settings.mixingAmp);
  for (const std::string& note : session_.Notes())
    std::fprintf(stderr, "tolv-demo-render: %s\n", note.c_str());
  // The session's notes are printed even on failure, and a song that loads but is not audible also
  // fails.
  if (!loaded || !session_.Audible()) {
    error = CannotLoad(path, session_.Failure());
    return false;
  }
  return true;
}

void CStandInPlayer::RenderBlock(int32_t frames) {
  block_.assign(size_t(frames) * 2, 0);
  blockFrames_ = 0;
  const auto t0 = std::chrono::steady_clock::now();
  if (session_.Song()) {
    // Past the first pass nothing is rendered and blockFrames_ stays 0, so GetPlayingBlock answers
    // null and nothing enters the history.
    if (session_.InFirstPass()) {
      mix_.assign(size_t(frames) * 2, 0);
      blockFrames_ = session_.RenderPass(mix_.data(), block_.data(), frames);
    }
  } else if (toneHz_ > 0) {
    for (int32_t f = 0; f < frames; ++f, ++toneFrame_) {
      const int16_t s =
          int16_t(std::lround(16000 * std::sin(2 * M_PI * toneHz_ * double(toneFrame_) / 44100.0)));
      block_[size_t(f) * 2] = block_[size_t(f) * 2 + 1] = s;
    }
    blockFrames_ = frames;
  } else {
    blockFrames_ = frames;  // silence, still playing
  }
  renderMs_ += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  // newest_ wraps at 2^32, a multiple of 65536, so newest_ % HistoryFrames keeps stepping through
  // the ring in order across the wrap.
  for (int32_t f = 0; f < blockFrames_; ++f, ++newest_) {
    const size_t at = size_t(newest_ % HistoryFrames) * 2;
    history_[at] = block_[size_t(f) * 2];
    history_[at + 1] = block_[size_t(f) * 2 + 1];
  }
}

int32_t CStandInPlayer::ReadScope(int16_t* dst, int32_t count, int32_t step, int32_t channel) {
  if (!dst || count <= 0 || (channel != 0 && channel != 1)) return 0;
  // Newest first, stepping back by step (16.16) an entry.
  for (int32_t i = 0; i < count; ++i) {
    // step is 16.16 fixed point and the fraction is floored: step 0x18000 gives entry 3 a back of
    // 0x48000 >> 16 = 4 frames.
    const uint64_t back = (uint64_t(i) * uint32_t(step)) >> 16;
    const uint32_t frame = uint32_t(newest_ - 1 - uint32_t(back % HistoryFrames));
    dst[i] = history_[size_t(frame % HistoryFrames) * 2 + size_t(channel)];
  }
  return 1;
}

int32_t CStandInPlayer::GetOption(int32_t index, int32_t* value) const {
  // Indexes outside 0..63 or a null value return 0 and write nothing.
  if (index < 0 || index >= 64 || !value) return 0;
  *value = options_[index];
  return 1;
}

int32_t CStandInPlayer::SetOption(int32_t index, int32_t value) {
  if (index < 0 || index >= 64) return 0;
  options_[index] = value;
  return 1;
}
