#include "player/archive/ConsoleLine.h"

#include "base/TextLines.h"

namespace {

// Console output: LF or CR LF ends a line; a lead byte takes no line end
// along; control bytes and escape sequences go; a long line goes on.
constexpr LineRule ConsoleRule{LineEnd::LfOrCrLf, LeadPairs::NotLineEnd, LongLine::GoesOn, true, true};
// A field of a member path: up to the next line feed.
constexpr LineRule FieldRule{LineEnd::BeforeLf, LeadPairs::NotLineEnd, LongLine::PassOver, false, false};

}  // namespace

const char* ReadConsoleLine(const char* text, char* line) {
  if (text == nullptr) return nullptr;
  line[0] = 0;
  if (*text == 0) return nullptr;
  return ReadLine(text, nullptr, line, ConsoleLineLimit + 1, ConsoleRule);
}

const char* SplitArchiveSpec(const char* text, char* out, size_t outSize) {
  if (outSize > 0) out[0] = 0;
  if (text == nullptr) return nullptr;
  return ReadLine(text, nullptr, out, outSize, FieldRule);
}
