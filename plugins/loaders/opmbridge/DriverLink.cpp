/*
 * Runs one client's exchange with a driver's mapped shared block. A lock word is owned by whoever
 * brings it from -1 to 0, and the request word is set to the client id and counts as answered once
 * it holds the id negated. A sequence word read before posting decides afterwards whether the lock
 * is still the client's to release. SendCommand parses a copy of the answered block into table_
 * and copies its status word into the atomic status_, so GetStatus can read it on any thread. Each
 * send maps the block on demand.
 */
#include "plugins/loaders/opmbridge/DriverLink.h"

#include <chrono>
#include <cstring>
#include <thread>

#include "platform/driver/DriverWindow.h"

namespace {
// Used by both polling loops below.
void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
}  // namespace

// Table() reads zeros before the first reply.
DriverLink::DriverLink() { ClearStatusTable(table_); }

// Closing first makes the next send map the block afresh; status_ 0 makes GetStatus report 1.
void DriverLink::Reset() {
  Close();
  clientId_ = DriverClientId;
  ClearStatusTable(table_);
  status_.store(0);
}

bool DriverLink::Open() { return block_.IsOpen() || block_.Open(DriverBlockName); }

void DriverLink::Close() { block_.Close(); }

// The offset must be 4-aligned and inside the mapped block; the block must be open.
std::atomic_ref<int32_t> DriverLink::Word(size_t offset) const {
  return std::atomic_ref<int32_t>(*reinterpret_cast<int32_t*>(block_.Data() + offset));
}

// The owner is the one whose increment makes -1 into 0.
bool DriverLink::TakeLockOnce() {
  // From -1, fetch_add returns -1 and -1 + 1 is 0, so the caller owns the lock; from 0 (held) the
  // result is 1, and the increment is undone.
  if (Word(DriverBlock::Lock).fetch_add(1) + 1 == 0) return true;
  Word(DriverBlock::Lock).fetch_sub(1);
  return false;
}

// The driver answers a request by negating the client id in the request word.
bool DriverLink::Answered() const {
  // With client id 8, the request is answered once the word reads -8.
  return Word(DriverBlock::Request).load(std::memory_order_acquire) == -clientId_;
}

void DriverLink::ReleaseLock() { Word(DriverBlock::Lock).fetch_sub(1); }

// The table copy and the atomic are kept equal, as after a parsed reply.
void DriverLink::SetStatusWord(int32_t status) {
  table_.status.status = status;
  status_.store(status);
}

int32_t DriverLink::SendPlay(const char* path) {
  // These checks return before the lock is touched.
  if (path == nullptr || !Open() || !block_.StillValid()) return 0;
  const size_t length = std::strlen(path);
  // The path, its NUL and the zero word after it must fit in the block.
  if (length + 1 + 4 > block_.Size() - DriverBlock::Argument1) return 0;
  for (int waited = 0;; waited += 100) {
    if (TakeLockOnce()) break;
    // waited reaches 600 on the seventh failed try, after six 100 ms sleeps; storing 0 marks the
    // lock as held by this client.
    if (waited > 500) {
      // Taken over as held: the release below frees it again.
      Word(DriverBlock::Lock).store(0);
      break;
    }
    SleepMs(100);
  }
  uint8_t* data = block_.Data();
  // This snapshot is compared after the answer to decide whether to release the lock.
  const int32_t sequence = Word(DriverBlock::Sequence).load(std::memory_order_acquire);
  const int32_t load = DriverCmdLoad, zero = 0;
  std::memcpy(data + DriverBlock::Command, &load, 4);
  std::memcpy(data + DriverBlock::Argument1, path, length + 1);
  std::memcpy(data + DriverBlock::Argument1 + length + 1, &zero, 4);
  // The request word is written last, with release, so the driver sees the command and path before
  // it.
  Word(DriverBlock::Request).store(clientId_, std::memory_order_release);

  bool done = Answered();
  // Polls every 10 ms for up to 1000 ms and stops early when the sequence word moves; done then
  // stays false.
  for (int waited = 0; !done && waited < 1000;) {
    if (Word(DriverBlock::Sequence).load(std::memory_order_acquire) != sequence) break;
    SleepMs(10);
    waited += 10;
    done = Answered();
  }
  if (done && block_.StillValid()) {
    int32_t head[2];
    std::memcpy(head, block_.Data() + DriverBlock::Command, sizeof head);
    // The acknowledgement is sent only when the command word still reads load and the word after
    // it is 1.
    if (head[0] == DriverCmdLoad && head[1] == 1) {
      const int32_t ack = DriverCmdLoadAck;
      std::memcpy(block_.Data() + DriverBlock::Command, &ack, 4);
      std::memcpy(block_.Data() + DriverBlock::Argument1, &zero, 4);
      Word(DriverBlock::Request).store(clientId_, std::memory_order_release);
    }
  }
  // When the sequence word moved, the lock word is left alone.
  if (block_.IsOpen() && Word(DriverBlock::Sequence).load(std::memory_order_acquire) == sequence)
    ReleaseLock();
  // Returns 1 whether or not the driver answered.
  return 1;
}

int32_t DriverLink::SendCommand(int32_t command, int32_t argument1, int32_t argument2) {
  if (!Open() || !block_.StillValid()) return 0;
  // A busy lock fails at once and unmaps the block.
  if (!TakeLockOnce()) {
    Close();
    return 0;
  }
  uint8_t* data = block_.Data();
  const int32_t sequence = Word(DriverBlock::Sequence).load(std::memory_order_acquire);
  std::memcpy(data + DriverBlock::Command, &command, 4);
  std::memcpy(data + DriverBlock::Argument1, &argument1, 4);
  std::memcpy(data + DriverBlock::Argument2, &argument2, 4);
  Word(DriverBlock::Request).store(clientId_, std::memory_order_release);

  // At waits 21, 21 × 5 = 105 > 100, so this gives up after 21 sleeps (about 105 ms).
  for (int waits = 0; !Answered(); ++waits) {
    if (waits * 5 > 100) {
      ReleaseLock();
      Close();
      return 0;
    }
    SleepMs(5);
  }
  // The reply is read once, from a copy: the driver may write on.
  if (!block_.StillValid()) return 0;
  // The copy runs from the command word to the end of the block.
  copy_.assign(block_.Data() + DriverBlock::Command, block_.Data() + block_.Size());
  const bool fits = ParseDriverReply(copy_.data(), copy_.size(), table_);
  if (fits) {
    status_.store(table_.status.status);
    // The request word is cleared only for a fitting reply.
    Word(DriverBlock::Request).store(0, std::memory_order_release);
  }
  if (Word(DriverBlock::Sequence).load(std::memory_order_acquire) == sequence) ReleaseLock();
  return fits ? 1 : 0;
}

void DriverLink::CheckDriverWindow() {
  // Status -1 makes GetStatus return 0.
  if (!FindDriverWindow(MdxDriverWindowClass)) SetStatusWord(-1);
}

int32_t DriverLink::GetStatus() const {
  // Adding in 64 bits keeps status INT32_MAX from overflowing: it clamps to INT32_MAX, and -1
  // becomes 0.
  const int64_t state = int64_t(status_.load()) + 1;
  return state > INT32_MAX ? INT32_MAX : int32_t(state);
}
