#pragma once
// Records the text calls demo plug-ins make through the host services
// table: while one exists, the table's PutText, PutKanjiText and
// PutKanjiTextTo entries are
// recorders that keep each call and then draw it as the host would. Create
// it before the plug-in's class starts (plug-ins may copy entries).
//
//   tolvtest::HostTextRecorder texts;
//   ... load, place and draw ...
//   EXPECT_TRUE(texts.Has("OSCILLO:44100HZ LEVEL X64"));
#include <cstdint>
#include <string>
#include <vector>

#include "CallBackTable.h"

namespace tolvtest {

class HostTextRecorder {
 public:
  HostTextRecorder();
  ~HostTextRecorder();
  HostTextRecorder(const HostTextRecorder&) = delete;
  HostTextRecorder& operator=(const HostTextRecorder&) = delete;

  struct Call {
    bool kanji;                  // PutKanjiText
    int32_t x, y, colour, font;  // colour -1 for PutText
    std::string text;
    bool to = false;  // PutKanjiTextTo: x and y found from the pixel address
  };
  std::vector<Call> calls;
  // A call with exactly this text was made.
  bool Has(const std::string& text) const;
  // The calls whose text begins with prefix.
  std::vector<Call> Starting(const std::string& prefix) const;
  void Clear() { calls.clear(); }

 private:
  decltype(CallBackTable::PutText) savedPutText_;
  decltype(CallBackTable::PutKanjiText) savedPutKanjiText_;
  decltype(CallBackTable::PutKanjiTextTo) savedPutKanjiTextTo_;
};

}  // namespace tolvtest
