// The skin script's reader: each line's command and words, and what it
// asks of the demo manager.
#include "player/demo/SkinReader.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "WinNumbers.h"
#include "base/TextHelpers.h"
#include "base/TextLines.h"
#include "player/demo/DemoInstance.h"
#include "player/screen/CScreen.h"

namespace {

constexpr size_t SkinLineMax = 1023;
constexpr size_t WordSize = SkinLineMax + 2;  // the text, its terminator and the quote mark
constexpr const char* SkinErrorCaption = "ERROR";
constexpr const char* DemoLibraryExtension = "demoplug";

bool IsNumber(const char* word) { return word[0] >= '0' && word[0] <= '9'; }

// Decimal from the start of the word, trailing characters ignored, held to
// 32 bits.
int32_t ReadNumber(const char* word) {
  const long long value = std::strtoll(word, nullptr, 10);
  return value > INT32_MAX ? INT32_MAX : value < INT32_MIN ? INT32_MIN : int32_t(value);
}

bool WasQuoted(const char* word) { return word[std::strlen(word) + 1] == '"'; }

// A skin names libraries by bare file name with the library extension; a
// folder in the name would let a skin load any library on the system.
bool IsDemoLibraryName(const char* name) {
  return *name && !std::strchr(name, '/') && !std::strchr(name, '\\') &&
         MatchNoCase(GetExtension(name), DemoLibraryExtension);
}

class SkinReader {
 public:
  explicit SkinReader(ISkinTarget& target) : target_(target) {}

  void Line(char* line) {
    if (line[0] == ';' || line[0] == '.') return;
    // The error box shows the line as it stood; the tokenizer rewrites
    // escapes in place.
    const std::string original = line;
    char* rest = NextToken(line, command_);
    if (!command_[0]) return;
    Clear();
    const int words = rest ? SplitTokens(rest, word_[0], word_[1], word_[2]) : 0;
    const int present = CountWords(words);
    if (MatchNoCase(command_, "loaddemo")) {
      LoadDemo(present, original);
    } else if (MatchNoCase(command_, "putdemo")) {
      PutDemo(present, original);
    } else if (MatchNoCase(command_, "setsize")) {
      if (present >= 2 && Placed())
        last_->Message(WM_SIZE, 0, PackWords(ReadNumber(word_[0]), ReadNumber(word_[1])));
    } else if (MatchNoCase(command_, "setfiler")) {
      target_.SetFileSelector(Placed() ? last_ : nullptr);
    } else if (MatchNoCase(command_, "setscp")) {
      if (Placed()) target_.AddWaveView(last_);
    } else if (MatchNoCase(command_, "setdisplaysize")) {
      if (present >= 2) {
        const int32_t w = ReadNumber(word_[0]), h = ReadNumber(word_[1]);
        // Any other size has no screen: the line is ignored.
        if (CScreen::SizeAllowed(w, h)) width_ = w, height_ = h;
      }
    } else if (MatchNoCase(command_, "guestdemoplug")) {
      target_.SetGuestPlace(nextPlace_);
      nextPlace_ += 2;
    }
  }

  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }

 private:
  void Clear() {
    for (auto& word : word_) word[0] = word[1] = 0;
  }
  // Words actually given: SplitTokens may hand back an empty last one.
  int CountWords(int words) const {
    int n = 0;
    while (n < words && word_[n][0]) ++n;
    return n;
  }
  bool Placed() const { return last_ && !last_->removed; }

  void Fail(const std::string& line) const { target_.ErrorBox(line.c_str(), SkinErrorCaption); }

  void LoadDemo(int present, const std::string& line) {
    if (present >= 2 && IsNumber(word_[0])) {
      previous_ = LoadLibrary(ReadNumber(word_[0]), word_[1], present >= 3 ? word_[2] : nullptr);
    } else if (present == 1 && IsNumber(word_[0])) {
      // The next class record of the library (or chained class) that the
      // previous loaddemo line put into its slot.
      previous_ = previous_ < 0 ? -1 : target_.LoadChained(ReadNumber(word_[0]), previous_, nullptr);
    } else if (present == 1) {
      previous_ = LoadLibrary(-1, word_[0], nullptr);
    } else {
      // A line of no known shape: reported, and the previous result stays.
      Fail(line);
      return;
    }
    if (previous_ < 0) Fail(line);
  }

  int32_t LoadLibrary(int32_t slot, const char* file, const char* argument) {
    if (!IsDemoLibraryName(file)) return -1;
    return target_.LoadDemo(slot, file, argument);
  }

  void PutDemo(int present, const std::string& line) {
    if (present < 3) return;
    if (placed_ >= SkinInstanceLimit) {
      // Said once, at the first line past the bound; the later ones place
      // nothing either.
      last_ = nullptr;
      if (!overLimit_)
        Fail(line + ": a skin places at most " + std::to_string(SkinInstanceLimit) +
             " instances; this line and the later putdemo lines are skipped");
      overLimit_ = true;
      return;
    }
    const int32_t x = ReadNumber(word_[1]), y = ReadNumber(word_[2]);
    int32_t index = -1;
    if (WasQuoted(word_[0]))
      index = target_.PutDemoByName(word_[0], x, y, -1);
    else if (IsNumber(word_[0]))
      index = target_.PutDemo(ReadNumber(word_[0]), x, y, -1);
    last_ = target_.GetInstance(index);
    if (!last_) {
      Fail(line);
      return;
    }
    nextPlace_ = index + 1;
    ++placed_;
  }

  ISkinTarget& target_;
  char command_[WordSize] = {};
  char word_[3][WordSize] = {};
  int32_t previous_ = -1;
  CDemoInstance* last_ = nullptr;
  int32_t nextPlace_ = 0;
  int32_t placed_ = 0;  // instances this skin placed
  bool overLimit_ = false;
  int32_t width_ = 640;
  int32_t height_ = 480;
};

}  // namespace

SkinDisplaySize RunSkinScript(const uint8_t* script, size_t size, ISkinTarget& target) {
  SkinReader reader(target);
  ForEachTextLine(script, size, SkinLineMax, [&](char* line) {
    reader.Line(line);
    return true;
  });
  return {reader.Width(), reader.Height()};
}
