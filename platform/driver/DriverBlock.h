#pragma once
// The driver's shared block as POSIX shared memory ("/" name and the tag
// suffix, DriverNames.h). The driver makes it; a client maps it only when
// it is this user's, has no group or other permission bits and holds
// between DriverBlock::MinSize and DriverBlock::MaxSize bytes.
#include <cstddef>
#include <cstdint>

// The client's view of the block.
class DriverBlockView {
 public:
  DriverBlockView() = default;
  ~DriverBlockView() { Close(); }
  DriverBlockView(const DriverBlockView&) = delete;
  DriverBlockView& operator=(const DriverBlockView&) = delete;

  // Opens the block (never creating it), checks it and maps exactly its
  // size. False, holding nothing, when it is missing or refused.
  bool Open(const char* blockName);
  // Checked before each exchange: false, and closed, when the block shrank
  // below what is mapped or is no longer acceptable.
  bool StillValid();
  // Unmaps the view and closes the block.
  void Close();
  bool IsOpen() const { return view_ != nullptr; }
  uint8_t* Data() const { return view_; }
  size_t Size() const { return size_; }

 private:
  int fd_ = -1;
  uint8_t* view_ = nullptr;
  size_t size_ = 0;
};

// The driver's side: makes the block and removes it.
class DriverBlockHost {
 public:
  DriverBlockHost() = default;
  ~DriverBlockHost() { Remove(); }
  DriverBlockHost(const DriverBlockHost&) = delete;
  DriverBlockHost& operator=(const DriverBlockHost&) = delete;

  // Makes the block of size bytes (exclusively, mode 0600) with its lock
  // word free; a block of the name left by this user is replaced first.
  bool Create(const char* blockName, size_t size);
  // Removes the name and unmaps the block.
  void Remove();
  uint8_t* Data() const { return view_; }
  size_t Size() const { return size_; }
  int Fd() const { return fd_; }

 private:
  int fd_ = -1;
  uint8_t* view_ = nullptr;
  size_t size_ = 0;
  char name_[256] = {};
};
