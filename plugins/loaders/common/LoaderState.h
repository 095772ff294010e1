#pragma once
// The song a loader plug-in serves: LoaderMsgAttach stores it, and each
// load captures it once at its start and works on that song alone. The
// pointer is atomic because probes re-attach from the window thread while
// a load runs on the loader thread.
#include <atomic>

#include "CSong.h"

class LoaderSong {
 public:
  void Attach(CSong* song) { current.store(song, std::memory_order_release); }
  CSong* Capture() const { return current.load(std::memory_order_acquire); }

 private:
  std::atomic<CSong*> current{nullptr};
};
