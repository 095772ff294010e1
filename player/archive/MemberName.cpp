/*
 * Checks archive member names before they are written, turns their separators into '/', and picks
 * each member's size limit by its extension; separators are found character by character so that a
 * lead byte's trail byte is never taken for one.
 */
#include "player/archive/MemberName.h"

#include "base/BoundedFile.h"
#include "base/TextHelpers.h"

namespace {

// Calls visit(position, isSeparator) for every byte that starts a
// character; a trail byte is never a separator.
template <typename Visit>
void ForEachCharacter(const std::string& name, Visit visit) {
  for (size_t i = 0; i < name.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    visit(i, c == '/' || c == '\\');
    // A lead byte's next byte is skipped, so it is never visited or treated as a separator; a lead
    // byte in the last position is visited alone.
    if (IsLeadByte(c) && i + 1 < name.size()) ++i;
  }
}

bool IsLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

bool IsSafeMemberName(const std::string& name) {
  if (name.empty() || name.size() > MaxMemberNameBytes) return false;
  for (unsigned char c : name) {
    // Control bytes, DEL and the double quote are refused; bytes of 0x80 and above pass.
    if (c < 0x20 || c == 0x7F || c == '"') return false;
  }
  // A drive prefix such as C: is refused.
  if (name.size() >= 2 && IsLetter(static_cast<unsigned char>(name[0])) && name[1] == ':') return false;
  bool safe = true;
  size_t componentStart = 0;
  auto endComponent = [&](size_t end) {
    // Only a component of exactly ".." is unsafe; "..." and empty components such as the one in
    // a//b pass.
    if (end - componentStart == 2 && name.compare(componentStart, 2, "..") == 0) safe = false;
  };
  ForEachCharacter(name, [&](size_t i, bool separator) {
    if (!separator) return;
    // A leading separator makes the name absolute and is refused.
    if (i == 0) safe = false;
    endComponent(i);
    componentStart = i + 1;
  });
  endComponent(name.size());
  return safe;
}

std::string MemberPath(const std::string& name) {
  std::string path = name;
  ForEachCharacter(path, [&](size_t i, bool separator) {
    if (separator) path[i] = '/';
  });
  return path;
}

uint64_t MemberFileLimit(const std::string& name) {
  // The readers whose limit is not the songs' one.
  static const struct {
    const char* extension;
    uint64_t limit;
  } readers[] = {
      {"txt", FileLimit::Text}, {"log", FileLimit::Text},  {"hpl", FileLimit::Text},
      {"hsk", FileLimit::Text}, {"skin", FileLimit::Text}, {"mid", FileLimit::Midi},
      {"hvm", FileLimit::Mml},  {"bms", FileLimit::Bms},   {"cym", FileLimit::Cym},
  };
  const char* ext = GetExtension(name.c_str());
  for (const auto& reader : readers) {
    if (MatchNoCase(ext, reader.extension)) return reader.limit;
  }
  // Every extension not listed gets the song limit.
  return FileLimit::Song;
}
