// The playlist's text file: CPlayList::Save and CPlayList::Load.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/BoundedFile.h"
#include "base/ReplaceFile.h"
#include "base/TextHelpers.h"
#include "base/TextLines.h"
#include "player/playlist/PlayList.h"

namespace {

constexpr char kHeader1[] = "; PlayList File (CPlayList Tue Aug  3 23:26:06 1999)\n";
constexpr char kHeader2[] = ";  fmt : [filename] (tab userdata) (tab userdata) ...\n";
constexpr size_t kLongestLine = 1023;

inline unsigned char Byte(const char* p, size_t i) { return static_cast<unsigned char>(p[i]); }

// A lead byte pairs with the byte after it unless that byte is a control
// byte (the terminator, TAB, a line end): the reader splits fields there.
bool BeginsPair(const char* text, size_t i) { return IsLeadByte(Byte(text, i)) && Byte(text, i + 1) >= 0x20; }

void PutEscaped(std::string& out, unsigned char c) {
  static const char hex[] = "0123456789abcdef";
  out += '%';
  out += hex[c >> 4];
  out += hex[c & 15];
}

// The name as a file line holds it, whole (no entry holds more than the
// NameField bytes a line is read back with). A leading ';' is escaped too,
// or the line would read back as a comment.
std::string EscapeName(const char* name) {
  const size_t length = std::strlen(name);
  std::string out;
  for (size_t i = 0; i < length;) {
    const unsigned char c = Byte(name, i);
    if (BeginsPair(name, i)) {
      out.append(name + i, 2);
      i += 2;
      continue;
    }
    if (c < 0x20 || c == '%' || IsLeadByte(c) || (i == 0 && c == ';'))
      PutEscaped(out, c);
    else
      out += char(c);
    ++i;
  }
  return out;
}

int HexValue(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Decodes one field from line[pos] to the next TAB or the end of the line,
// at most NameField bytes of it; the rest of an over-long field is read as
// the next field. Returns the position where decoding stopped.
size_t DecodeField(const char* line, size_t pos, std::string& out) {
  out.clear();
  while (line[pos] && line[pos] != '\t') {
    const int hi = line[pos] == '%' ? HexValue(Byte(line, pos + 1)) : -1;
    const int lo = hi >= 0 ? HexValue(Byte(line, pos + 2)) : -1;
    const size_t in = lo >= 0 ? 3 : BeginsPair(line, pos) ? 2 : 1;
    const size_t produced = in == 3 ? 1 : in;
    if (out.size() + produced > CPlayList::NameField) break;
    if (in == 3)
      out += char(hi << 4 | lo);
    else
      out.append(line + pos, in);
    pos += in;
  }
  return pos;
}

int32_t ToUserValue(const std::string& field) {
  const long long v = std::strtoll(field.c_str(), nullptr, 10);
  return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : int32_t(v);
}

// Writes text to path in full or not at all: a file beside it first, then
// renamed over it. A path through a symbolic link writes the file it names
// when follow is set; otherwise the link is left as it is and nothing is
// written (the rename replaces only a regular file). "" when written, else
// why not.
std::string WriteWhole(const char* path, const std::string& text, bool follow) {
  char resolved[PATH_MAX];
  const std::string target = follow && realpath(path, resolved) ? resolved : path;
  CReplaceFile file;
  if (file.Open(target) && file.Write(text.data(), text.size()) && file.Commit()) return "";
  const int error = file.Error() ? file.Error() : EIO;
  // Commit refuses with EEXIST whatever is there but a regular file.
  struct stat st;
  if (error == EEXIST && lstat(target.c_str(), &st) == 0) {
    if (S_ISLNK(st.st_mode))
      return follow ? "a symbolic link that names no file is there"
                    : "a symbolic link is there (a name the player chose is never written through one)";
    if (!S_ISREG(st.st_mode)) return "not a regular file";
  }
  return std::strerror(error);
}

}  // namespace

int32_t CPlayList::Save(const char* path, Link link) const {
  if (!path || !*path) return 0;
  if (count_ <= 0) {
    Say(path, "playlist not saved: the playlist is empty");
    return 0;
  }
  std::string text = std::string(kHeader1) + kHeader2;
  char number[16];
  for (int32_t i = 0; i < count_; ++i) {
    const PlayListEntry& entry = entries_[size_t(i)];
    text += EscapeName(Name(i));
    bool any = false;
    for (int32_t v : entry.user) any = any || v != 0;
    if (any)
      for (int32_t v : entry.user) {
        std::snprintf(number, sizeof number, "\t%d", v);
        text += number;
      }
    text += '\n';
  }
  const std::string why = WriteWhole(path, text, link == Link::Follow);
  if (why.empty()) return 1;
  Say(path, "playlist not saved: " + why);
  return 0;
}

int32_t CPlayList::Load(const char* path, int32_t append) {
  auto sayTooLarge = [path] { Say(path, "more than " + Bounds() + ", not loaded"); };
  CBoundedFile file;
  if (!path || !file.Open(path, UINT64_MAX)) return 0;
  // A file larger than any list within the bounds is read from is refused
  // as one past them, unread.
  if (file.Size() > FileLimit::PlayList) {
    sayTooLarge();
    return 0;
  }
  std::vector<uint8_t> bytes;
  if (!file.ReadAll(bytes)) return 0;
  file.Close();
  // The file's entries are read aside first: a file that would take the
  // list past its bounds leaves it as it was.
  struct Read {
    std::string name;
    std::vector<int32_t> user;
  };
  std::vector<Read> read;
  int64_t entries = append ? count_ : 0;
  int64_t poolBytes = append ? poolUsed_ : 0;
  bool fits = true;
  std::string field;
  ForEachTextLine(bytes.data(), bytes.size(), kLongestLine, [&](char* line) {
    if (line[0] == ';') return true;
    size_t pos = DecodeField(line, 0, field);
    if (field.empty() && !line[pos]) return true;
    poolBytes += int64_t(field.size()) + NameSlack;
    if (++entries > MaxEntries || poolBytes >= MaxPoolBytes) {
      fits = false;
      return false;
    }
    Read entry{field, {}};
    for (int32_t k = 0; line[pos]; ++k) {
      if (line[pos] == '\t') ++pos;
      pos = DecodeField(line, pos, field);
      if (k < UserValues) entry.user.push_back(ToUserValue(field));
    }
    read.push_back(std::move(entry));
    return true;
  });
  if (!fits) {
    sayTooLarge();
    return 0;
  }
  if (!append) Clear();
  for (const Read& entry : read) {
    const int32_t i = Add(entry.name.c_str());
    for (size_t k = 0; k < entry.user.size(); ++k) SetUserData(i, int32_t(k), entry.user[k]);
  }
  return 0;
}
