#pragma once
// What the main loop cost, for the benchmark: with TOLV_FRAME_REPORT set
// to a file name, the loop counts the frames it presents and, when it
// ends, writes one line to that file:
//   frames=N seconds=WALL window_cpu=SECONDS
// (wall and window-thread CPU time from the loop's start). Nothing is
// counted or written without the variable. Window thread only.
#include <cstdint>
#include <string>

class CFrameReport {
 public:
  // Reads the variable and starts the clocks.
  CFrameReport();
  // Writes the line (once; also when the loop ends early).
  ~CFrameReport() { Finish(); }
  CFrameReport(const CFrameReport&) = delete;
  CFrameReport& operator=(const CFrameReport&) = delete;

  void Frame() { ++frames_; }
  void Finish();

 private:
  std::string path_;
  int64_t frames_ = 0;
  int64_t startUs_ = 0;
  int64_t startCpuUs_ = 0;
};
