#pragma once
// The skin script: a text file of commands that load demo libraries into
// slots, place instances, size them, register the file selector and the
// wave views, reserve the guest's place and set the display size. The
// reader runs the lines on what a skin builds in (the demo manager, behind
// ISkinTarget); the manager tears the old skin down before and shows the
// display size after.
#include <cstddef>
#include <cstdint>

class CDemoInstance;

// Instances one skin may place: every instance costs memory and a draw in
// every frame, so a skin of thousands of lines would stall the window.
constexpr int32_t SkinInstanceLimit = 64;

// What the lines of a skin do to the demo manager.
class ISkinTarget {
 public:
  // The slot, or -1 (as CDemoManager's operations of the same names).
  virtual int32_t LoadDemo(int32_t slot, const char* path, const char* argument) = 0;
  virtual int32_t LoadChained(int32_t slot, int32_t fromSlot, const char* argument) = 0;
  // The list index, or -1.
  virtual int32_t PutDemo(int32_t slot, int32_t x, int32_t y, int32_t place) = 0;
  virtual int32_t PutDemoByName(const char* name, int32_t x, int32_t y, int32_t place) = 0;
  virtual CDemoInstance* GetInstance(int32_t index) const = 0;
  virtual void SetFileSelector(CDemoInstance* instance) = 0;
  virtual void AddWaveView(CDemoInstance* instance) = 0;
  virtual void SetGuestPlace(int32_t place) = 0;
  // A line that failed, shown to the user (Shift-JIS texts).
  virtual void ErrorBox(const char* text, const char* caption) = 0;

 protected:
  ~ISkinTarget() = default;
};

// The display size a skin sets (640 x 480 unless it sets one).
struct SkinDisplaySize {
  int32_t width = 640;
  int32_t height = 480;
};

// Runs every line of the script (size bytes) on target, in order; a line
// that fails is shown and the next one runs.
SkinDisplaySize RunSkinScript(const uint8_t* script, size_t size, ISkinTarget& target);
