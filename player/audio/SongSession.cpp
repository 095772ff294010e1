#include "player/audio/SongSession.h"

#include "engine/song/Song.h"
#include "loading/LoaderList.h"
#include "player/audio/SongLoad.h"

CSongSession::CSongSession() : loaders_(std::make_unique<CLoaderList>()), services_(loaders_->Services()) {}

CSongSession::~CSongSession() {
  DropSong();
  loaders_.reset();
}

// CSong's table of virtual operations is part of its fixed layout and holds
// no destructor; no class derives from it.
void CSongSession::DropSong() {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdelete-non-virtual-dtor"
  delete song_;
#pragma GCC diagnostic pop
  song_ = nullptr;
}

bool CSongSession::Load(const char* settingsFile, const char* path, int32_t wavemix, double mixingAmp) {
  DropSong();
  // Only the loader libraries that may take this song are loaded.
  loaders_->AddExtensionsForFile(settingsFile, path);
  // The kernel before the song makes its mixers.
  SelectMixMode(wavemix);
  // As in the player: the registry's services, with the player's mixingamp.
  services_.mixingAmp = mixingAmp;
  song_ = new CSong(services_);
  song_->waveMix = wavemix;
  path_ = path ? path : "";
  failure_.clear();
  notes_.clear();
  if (!LoadSongFile(*loaders_, song_, path, 0)) {
    failure_ = loaders_->LoadFailure();
    DropSong();
    return false;
  }
  notes_ = LoadNotes(*loaders_, path);
  BindMasterEffect(song_, nullptr);
  return true;
}

bool CSongSession::Audible() {
  if (!song_) return false;
  const std::string why = SilentSongReason(*loaders_, *song_, path_.c_str());
  if (why.empty()) return true;
  failure_ = why;
  return false;
}

void CSongSession::Adopt(std::unique_ptr<CSong> song) {
  DropSong();
  song_ = song.release();
}

int32_t CSongSession::BindEffect(const char* name) { return song_ ? BindMasterEffect(song_, name) : 0; }

bool CSongSession::InFirstPass() const { return song_ && song_->playState == 1; }

void CSongSession::Render(int32_t* mix, int16_t* pcm, int32_t frames) {
  song_->RenderClipped(mix, pcm, frames);
}

int32_t CSongSession::RenderPass(int32_t* mix, int16_t* pcm, int32_t frames) {
  if (!InFirstPass()) return 0;
  return song_->RenderClipped(mix, pcm, frames, true);
}
