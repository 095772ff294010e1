/*
 * Swaps three entries of the host callback table for recorders that add a Call to the active
 * HostTextRecorder and then forward to the entry they replaced. The replaced entries are kept
 * twice: in file-wide Real* pointers, which the recorder functions read, and in the object, which
 * writes them back when it is destroyed.
 */
#include "support/HostTextRecorder.h"

#include "player/demo/HostServices.h"
#include "player/screen/Frame.h"

namespace tolvtest {

namespace {
// The recorder receiving calls; it is null after destruction, when the recorder functions only
// forward.
HostTextRecorder* Active = nullptr;
decltype(CallBackTable::PutText) RealPutText = nullptr;
decltype(CallBackTable::PutKanjiText) RealPutKanjiText = nullptr;
decltype(CallBackTable::PutKanjiTextTo) RealPutKanjiTextTo = nullptr;

int32_t RecordPutText(int32_t x, int32_t y, const char* text, int32_t font) {
  // PutText has no colour, so it is recorded as -1, and a null text is recorded as an empty
  // string.
  if (Active) Active->calls.push_back({false, x, y, -1, font, text ? text : ""});
  // With no saved entry, the call answers 0 without drawing.
  return RealPutText ? RealPutText(x, y, text, font) : 0;
}
int32_t RecordPutKanjiText(int32_t x, int32_t y, const char* text, int32_t colour, int32_t font) {
  if (Active) Active->calls.push_back({true, x, y, colour, font, text ? text : ""});
  return RealPutKanjiText ? RealPutKanjiText(x, y, text, colour, font) : 0;
}
int32_t RecordPutKanjiTextTo(uint8_t* dst, const char* text, int32_t colour, int32_t font) {
  if (Active) {
    // The frame pixel at that address.
    int32_t x = -1, y = -1;
    // Maps the pixel address back to a position. For each row, the column is the offset past that
    // row's start, and a column in 0..pitch-1 sets x and y, with later rows overwriting earlier
    // ones. With a row start of 640 and an offset of 650, the column is 10 on that row. No match,
    // or no frame, leaves -1, -1.
    const int64_t offset = dst - Frame.pixels;
    for (int32_t row = 0; Frame.pixels && row < Frame.lines; ++row) {
      const int64_t column = offset - Frame.Rows()[row];
      if (column >= 0 && column < Frame.pitch) x = int32_t(column), y = row;
    }
    Active->calls.push_back({true, x, y, colour, font, text ? text : "", true});
  }
  return RealPutKanjiTextTo ? RealPutKanjiTextTo(dst, text, colour, font) : 0;
}
}  // namespace

HostTextRecorder::HostTextRecorder() {
  CallBackTable& table = HostCallBacks();
  savedPutText_ = table.PutText;
  savedPutKanjiText_ = table.PutKanjiText;
  // Real* are set before the table entries change, so a recorder is never reachable without an
  // entry to forward to.
  RealPutText = savedPutText_;
  savedPutKanjiTextTo_ = table.PutKanjiTextTo;
  RealPutKanjiText = savedPutKanjiText_;
  RealPutKanjiTextTo = savedPutKanjiTextTo_;
  table.PutText = RecordPutText;
  table.PutKanjiText = RecordPutKanjiText;
  table.PutKanjiTextTo = RecordPutKanjiTextTo;
  Active = this;
}

HostTextRecorder::~HostTextRecorder() {
  CallBackTable& table = HostCallBacks();
  table.PutText = savedPutText_;
  table.PutKanjiText = savedPutKanjiText_;
  table.PutKanjiTextTo = savedPutKanjiTextTo_;
  // Real* are left set, so a plug-in still holding a copied recorder entry keeps drawing.
  Active = nullptr;
}

bool HostTextRecorder::Has(const std::string& text) const {
  for (const Call& c : calls)
    if (c.text == text) return true;
  return false;
}

std::vector<HostTextRecorder::Call> HostTextRecorder::Starting(const std::string& prefix) const {
  std::vector<Call> out;
  // rfind from position 0 can only match at the start, which makes this a prefix test.
  for (const Call& c : calls)
    if (c.text.rfind(prefix, 0) == 0) out.push_back(c);
  return out;
}

}  // namespace tolvtest
