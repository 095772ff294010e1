#include "StandInPlayer.h"

#include <chrono>
#include <cmath>
#include <cstdio>

#include "IniValues.h"
#include "engine/mix/MixerKernel.h"
#include "loading/StandardReaders.h"
#include "player/audio/SongLoad.h"

CStandInPlayer::CStandInPlayer() { queue_.Init(&queueTarget_); }
CStandInPlayer::~CStandInPlayer() = default;

bool CStandInPlayer::LoadSong(const std::string& path, const std::string& settingsFile, std::string& error) {
  const RenderSettings settings = ReadRenderSettings(settingsFile);
  BindStandardReaders();
  loaders_ = std::make_unique<CLoaderList>();
  // Only the loader libraries that may take this song are loaded.
  loaders_->AddExtensionsForFile(settingsFile.c_str(), path.c_str());
  SelectMixMode(settings.wavemix);
  song_ = std::make_unique<CSong>();
  song_->SetLoaderList(loaders_.get());
  song_->waveMix = settings.wavemix;
  if (!LoadSongFile(*loaders_, song_.get(), path.c_str(), 0, settings.mixingAmp)) {
    song_.reset();
    error = "cannot load " + path;
    return false;
  }
  BindMasterEffect(song_.get(), nullptr);
  return true;
}

void CStandInPlayer::RenderBlock(int32_t frames) {
  block_.assign(size_t(frames) * 2, 0);
  blockFrames_ = 0;
  const auto t0 = std::chrono::steady_clock::now();
  if (song_) {
    if (song_->playState == 1) {
      mix_.assign(size_t(frames) * 2, 0);
      song_->Render(mix_.data(), frames);
      const int32_t n = song_->playState == 1 ? frames : std::min(frames, int32_t(song_->passFrames));
      ClipMixTo16(block_.data(), mix_.data(), n * 2);
      blockFrames_ = n;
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
    const uint64_t back = (uint64_t(i) * uint32_t(step)) >> 16;
    const uint32_t frame = uint32_t(newest_ - 1 - uint32_t(back % HistoryFrames));
    dst[i] = history_[size_t(frame % HistoryFrames) * 2 + size_t(channel)];
  }
  return 1;
}

int32_t CStandInPlayer::GetOption(int32_t index, int32_t* value) const {
  if (index < 0 || index >= 64 || !value) return 0;
  *value = options_[index];
  return 1;
}

int32_t CStandInPlayer::SetOption(int32_t index, int32_t value) {
  if (index < 0 || index >= 64) return 0;
  options_[index] = value;
  return 1;
}

void CStandInPlayer::GetStandbyTitle(char* out, size_t size) const {
  if (out && size) std::snprintf(out, size, "%s", "");
}
