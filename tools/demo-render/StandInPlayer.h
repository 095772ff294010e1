#pragma once
// The player tolv-demo-render stands beside the demo manager: it renders the
// song (or a sine, or silence) 40 ms at a time with the engine and answers
// the playing block, the scope read-back over the recent output, the song,
// options and the render time. Nothing is played out.
#include <memory>
#include <string>
#include <vector>

#include "engine/song/Song.h"
#include "player/audio/SongSession.h"
#include "player/commandqueue/PlayerCommandQueue.h"
#include "player/faces/PlayerFaces.h"

class CStandInPlayer final : public CNeutralPlayerControl, public CNeutralPlayerView {
 public:
  CStandInPlayer();
  ~CStandInPlayer();

  // Loads the song as the player does; false with error set.
  bool LoadSong(const std::string& path, const std::string& settingsFile, std::string& error);
  // Takes a song built elsewhere as the current one (it is played from
  // where it stands).
  void UseSong(std::unique_ptr<CSong> song) { session_.Adopt(std::move(song)); }
  void SetTone(double hz) { toneHz_ = hz; }
  // The next frames of sound become the playing block.
  void RenderBlock(int32_t frames);
  // The output is the neutral one: the tool renders each frame itself.
  PlayerFaces Faces() { return {.control = this, .view = this}; }

  // Nothing is played out: the options and the queue are kept; the view
  // answers the block rendered last and the output before it. The tool
  // renders each frame itself, so the frame renders nothing and runs no
  // commands. The song is never busy.
  int32_t GetOption(int32_t index, int32_t* value) const override;
  int32_t SetOption(int32_t index, int32_t value) override;
  CCommandQueue* GetCommandQueue() override { return &queue_; }
  CSong* GetCurrentSong() const override { return session_.Song(); }
  const int16_t* GetPlayingBlock() override { return blockFrames_ > 0 ? block_.data() : nullptr; }
  int32_t GetBlockLength() const override { return blockFrames_; }
  int32_t ReadScope(int16_t* dst, int32_t count, int32_t step, int32_t channel) override;
  int32_t GetRenderTime() const override { return int32_t(renderMs_); }

 private:
  static constexpr int32_t HistoryFrames = 1 << 16;  // what the scope reads back from
  CSongSession session_;
  double toneHz_ = 0;
  int64_t toneFrame_ = 0;
  std::vector<int32_t> mix_;
  std::vector<int16_t> block_;
  int32_t blockFrames_ = 0;
  std::vector<int16_t> history_ = std::vector<int16_t>(size_t(HistoryFrames) * 2, 0);
  uint32_t newest_ = 0;  // frames written to history_ so far
  double renderMs_ = 0;
  int32_t options_[64] = {};
  // Reaches the current song and its devices through the view.
  CPlayerCommandQueue queue_;
};
