#pragma once
// A record device for loader tests: it logs every call made on it as a
// text such as "KeyOn(1,48,-1)" and hands the call on to a real record
// device, so that the song is built as well. A loader core given this
// device calls it exactly as it calls the song's own.
//
//   RecordingDevice rec(song.recordDevice);
//   CompileSomething(&rec, ...);
//   EXPECT_EQ(rec.Calls(), (std::vector<std::string>{"CreateSong(1,1,8,8,9,0)", ...}));
//
// Arguments are written as decimal numbers, texts as written (null as
// "null"), SetSampleData's block as its 32-bit words in braces, SampleDesc
// as its bits/channels/length, SetAmplify's value with %g.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "CSoundDevice.h"

namespace tolvtest {

class RecordingDevice final : public IRecordDevice {
 public:
  // target is the device every call reaches.
  explicit RecordingDevice(IRecordDevice* target);

  // Every call so far, in order; Clear forgets them.
  const std::vector<std::string>& Calls() const { return calls; }
  void Clear() { calls.clear(); }
  // The calls whose operation name is one of names.
  std::vector<std::string> Only(const std::vector<std::string>& names) const;
  // The calls from the first one equal to `from` (exclusive) on.
  std::vector<std::string> After(const std::string& from) const;
  // How many calls the slot's operation received.
  int Count(int slot) const;
  // From now on the slot answers `answer` without reaching the target.
  void Refuse(int slot, intptr_t answer) { refused[slot] = answer; }

  TOLV_SOUND_DEVICE_OPERATIONS(TOLV_DEVICE_OVERRIDE)
  TOLV_RECORD_DEVICE_OPERATIONS(TOLV_DEVICE_OVERRIDE)

 private:
  void Log(int slot, const std::string& args);
  bool Refused(int slot, intptr_t& answer) const;

  IRecordDevice* target;
  std::vector<std::string> calls;
  std::vector<int> slots;
  std::map<int, intptr_t> refused;
};

}  // namespace tolvtest
