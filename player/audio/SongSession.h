#pragma once
// One song loaded and rendered the way the player does it, for the programs
// and tests that play a single song without the player's output: the
// loaders the settings file names for the song's extension, the mixing
// kernel of the wavemix setting, the load through the registry with the
// load amplification, the player's master effect (none unless named) and
// the first pass rendered block by block, clipped to 16 bits. tolv-render,
// tolv-demo-render and the tests that compare with the player all use it,
// so they give the bytes the player gives.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/song/SongServices.h"

class CLoaderList;
class CSong;

class CSongSession {
 public:
  CSongSession();
  // Frees the song before the registry its streaming loader belongs to.
  ~CSongSession();
  CSongSession(const CSongSession&) = delete;
  CSongSession& operator=(const CSongSession&) = delete;

  // Registers the loaders settingsFile names for path's extension, selects
  // the kernel for wavemix (0 plain, 1 interpolating) program-wide, makes a
  // fresh song and loads path into it: the load amplification by mixingAmp
  // when the loader set none, the first pass, no master effect; the song's
  // services are the registry's with that mixingamp. False when
  // no loader took the file; the session then holds no song, and Failure
  // says why.
  bool Load(const char* settingsFile, const char* path, int32_t wavemix, double mixingAmp);
  // Why the last Load failed ("PATH: why", or "OTHER: why" for a file the
  // load needed; CLoaderList::LoadFailure), or why the song it loaded
  // cannot make a sound (Audible).
  const std::string& Failure() const { return failure_; }
  // After a Load that loaded: what it went on without, one line each
  // (SongLoad.h, LoadNotes), for standard error.
  const std::vector<std::string>& Notes() const { return notes_; }
  // False, with Failure set, when the song loaded cannot make a sound
  // (SongLoad.h, SilentSongReason). The player plays such a song; a tool
  // refuses it.
  bool Audible();
  // Takes a song built elsewhere, with its own services; it plays from
  // where it stands.
  void Adopt(std::unique_ptr<CSong> song);
  // Binds the named effect library as the song's master effect (none for a
  // null or empty name); the library's load result, 0 without a song.
  int32_t BindEffect(const char* name);

  CSong* Song() const { return song_; }
  CLoaderList& Loaders() { return *loaders_; }
  // True while the song plays its first pass.
  bool InFirstPass() const;

  // Renders frames of the song into mix (room for 2 x frames 32-bit
  // samples) and clips them to 16-bit stereo at pcm, which may be mix
  // itself: the samples land in place, ahead of their source.
  void Render(int32_t* mix, int16_t* pcm, int32_t frames);
  // The next block of the first pass, as Render: the frames of it in pcm,
  // all of them while the pass lasts, those up to where the song ended in
  // the block that ends it, 0 (nothing rendered) once it is over.
  int32_t RenderPass(int32_t* mix, int16_t* pcm, int32_t frames);

 private:
  void DropSong();

  std::unique_ptr<CLoaderList> loaders_;
  SongServices services_;  // the loaded song's
  CSong* song_ = nullptr;
  std::string path_;  // the song's file
  std::string failure_;
  std::vector<std::string> notes_;
};
