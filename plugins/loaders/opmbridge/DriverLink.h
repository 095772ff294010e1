#pragma once
// The client side of the MDX driver's shared block: commands posted under
// the block's lock word, replies awaited and parsed, the status copy kept.
// One caller at a time (the loader's library lock); only GetStatus may be
// called from any thread.
#include <atomic>
#include <cstdint>
#include <vector>

#include "platform/driver/DriverBlock.h"
#include "plugins/loaders/opmbridge/DriverReply.h"

class DriverLink {
 public:
  DriverLink();
  DriverLink(const DriverLink&) = delete;
  DriverLink& operator=(const DriverLink&) = delete;

  // Unmaps the block (the next command maps it afresh), client id 8, the
  // status copy and the records cleared.
  void Reset();
  // Maps the block when it is not mapped; false when it is missing or
  // refused.
  bool Open();
  // Unmaps the block.
  void Close();
  bool IsOpen() const { return block_.IsOpen(); }

  // Posts the load command with the song path, waiting up to about 500 ms
  // for the lock (then taking it over) and up to 1 s for the answer; a
  // 3, 1 answer gets the acknowledgement. 1 when posted, 0 when the block
  // is missing or the path does not fit.
  int32_t SendPlay(const char* path);
  // One try for the lock, up to about 100 ms for the answer, the reply
  // parsed. Non-zero when answered with a reply that fits.
  int32_t SendCommand(int32_t command, int32_t argument1, int32_t argument2);
  int32_t QueryStatus() { return SendCommand(DriverCmdStatus, 0, 0); }
  int32_t SendStop() { return SendCommand(DriverCmdStop, -1, -1); }

  // The status word becomes -1 (ended) when the driver's window is gone.
  void CheckDriverWindow();
  // The status word + 1: the song's play state (0 ended).
  int32_t GetStatus() const;
  const DriverStatusTable& Table() const { return table_; }

 private:
  std::atomic_ref<int32_t> Word(size_t offset) const;
  bool TakeLockOnce();
  void ReleaseLock();
  bool Answered() const;
  void SetStatusWord(int32_t status);
  DriverBlockView block_;
  int32_t clientId_ = DriverClientId;
  DriverStatusTable table_;
  std::vector<uint8_t> copy_;
  std::atomic<int32_t> status_{0};
};
