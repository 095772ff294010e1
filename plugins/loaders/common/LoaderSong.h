#pragma once
// The song a loader plug-in serves: LoaderMsgAttach stores it, and each
// load captures it once at its start and works on that song alone. The
// pointer is atomic because probes re-attach from the window thread while
// a load runs on the loader thread.
#include <atomic>

#include "SongRecord.h"

class LoaderSong {
 public:
  void Attach(SongRecord* song) { current.store(song, std::memory_order_release); }
  SongRecord* Capture() const { return current.load(std::memory_order_acquire); }

 private:
  std::atomic<SongRecord*> current{nullptr};
};
