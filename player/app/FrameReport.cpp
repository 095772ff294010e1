/*
 * Counts the frames the main loop presents and, when TOLV_FRAME_REPORT names a file, writes that
 * count with wall and thread-CPU seconds since construction to it, once.
 */
#include "player/app/FrameReport.h"

#include <cstdio>
#include <cstdlib>

#include "base/ReplaceFile.h"
#include "platform/clock/Clock.h"

CFrameReport::CFrameReport() {
  if (const char* path = std::getenv("TOLV_FRAME_REPORT"); path && *path) path_ = path;
  startUs_ = Clock::NowUs();
  startCpuUs_ = Clock::ThreadCpuUs();
}

void CFrameReport::Finish() {
  if (path_.empty()) return;
  const double wall = double(Clock::NowUs() - startUs_) / 1e6;
  const double cpu = double(Clock::ThreadCpuUs() - startCpuUs_) / 1e6;
  // A benchmark's own file: written whole or not at all.
  CReplaceFile file;
  if (file.Open(path_) && std::fprintf(file.Stream(), "frames=%lld seconds=%.3f window_cpu=%.3f\n",
                                       static_cast<long long>(frames_), wall, cpu) > 0)
    file.Commit();
  // With the path cleared, the destructor's later call does nothing after an explicit Finish.
  path_.clear();
}
