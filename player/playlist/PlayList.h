#pragma once
// The player's playlist: file names, each with eight integer user values
// and a played mark, chosen in order or at random so that every entry
// plays once before any repeats. Names stay whole in the list, and a name
// the file cannot hold whole (over 255 bytes) is never added.
//
// The playlist file: two comment lines (see PlayListFile.cpp), then one
// line per entry: the escaped name (at most 255 bytes), then, when
// any user value is not 0, all eight as TAB and decimal; lines end in LF
// (CR LF is read too) and ';' in the first column makes a comment. Bytes
// below 0x20 and '%' are written as '%' and two lower-case hex digits, and
// so is a Shift-JIS lead byte that does not begin a two-byte character.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

enum : int32_t { PlayListFlagRandom = 0x01 };
enum : int32_t { EntryPlayed = 0x01, EntryFailed = 0x02 };

struct PlayListEntry {
  int32_t flags;       // EntryPlayed: chosen since the marks were last reset;
                       // EntryFailed: did not load since the last success
  int32_t nameOffset;  // into the name pool
  int32_t user[8];
};

// The random source Next draws from: the C library's generator in the
// program (seeded from the time), a fixed sequence in tests.
using PlayListRandom = std::function<uint32_t()>;

class CPlayList {
 public:
  static constexpr int32_t UserValues = 8;
  static constexpr size_t NameField = 255;  // the longest name: what a file line holds
  // Each name takes its length and 16 bytes (terminator and spare) of the
  // pool.
  static constexpr int32_t NameSlack = 16;
  // The bounds of a list: a small file of very many short names would
  // otherwise take memory far beyond its size.
  static constexpr int32_t MaxEntries = 65536;
  static constexpr int32_t MaxPoolBytes = 16 << 20;

  CPlayList();

  // Random order for any value but 0 (the player hands option 33 on as it
  // is): flags := PlayListFlagRandom, else 0.
  void SetRandom(int32_t value) { flags_ = value != 0 ? PlayListFlagRandom : 0; }
  // Empties the list and gives its names' room back (the pool keeps its
  // size); current := -1.
  void Clear();
  // The new entry's index; -1 when name is null, longer than NameField
  // bytes (a file line could not hold it whole), or the list is at its
  // bounds (MaxEntries entries, MaxPoolBytes of names). A name refused is
  // said in one line on standard error ("tolv: NAME: not added to the
  // playlist: why").
  int32_t Add(const char* name);
  // 1 and at most size - 1 bytes of entry i's name (never half a two-byte
  // character), or 0 when i is not an entry.
  int32_t GetName(int32_t i, char* out, int32_t size) const;
  // Entry i's whole name, or null; valid until the next Add.
  const char* Name(int32_t i) const;
  // 1, or 0 when i is not an entry or k is outside 0..7.
  int32_t SetUserData(int32_t i, int32_t k, int32_t value);
  int32_t GetUserData(int32_t i, int32_t k, int32_t* out) const;
  // The entry to play next (and marks it), -1 for an empty list. Every
  // entry comes once before the marks are reset; with two or more entries
  // the same one never comes twice in a row; a single entry comes again.
  int32_t Next(const PlayListRandom& random);

  // Entry i did not load. The mark stays until ClearFailed; entries added
  // later start without it.
  void MarkFailed(int32_t i);
  void ClearFailed();
  // True when the list has entries and every one of them is marked failed.
  bool AllFailed() const { return count_ > 0 && failedCount_ >= count_; }

  // How Save treats a symbolic link under the name: a name the user picked
  // writes the file the link names; a name the program chose itself is
  // never written through a link (one may have been planted there), and
  // the save is refused.
  enum class Link { Follow, Refuse };
  // 1 written; 0 for an empty list (no file is made) or a file that cannot
  // be written, said in one line on standard error ("tolv: PATH: playlist
  // not saved: why"). The file is replaced whole or not at all, and only a
  // regular file is replaced.
  int32_t Save(const char* path, Link link = Link::Follow) const;
  // Reads a playlist file, appending unless append is 0 (then the list is
  // cleared first). A file that cannot be read, or whose entries would take
  // the list past its bounds (or that is larger than FileLimit::PlayList),
  // leaves the list unchanged; the latter is said in one line on standard
  // error. 0 in every case.
  int32_t Load(const char* path, int32_t append);

  int32_t Flags() const { return flags_; }
  int32_t Current() const { return current_; }
  int32_t Count() const { return count_; }
  int32_t Capacity() const { return capacity_; }
  int32_t PoolUsed() const { return poolUsed_; }
  int32_t PoolCapacity() const { return poolCapacity_; }
  // Entry i, or null.
  const PlayListEntry* Entry(int32_t i) const;

 private:
  bool IsEntry(int32_t i) const { return i >= 0 && i < count_; }
  // Every line the list says on standard error: "tolv: NAME: what", a
  // member path ("\n" archive "\n" member) named archive/member and any
  // other byte below 0x20 shown as '?', so that it stays one line.
  static void Say(const char* name, const std::string& what);
  // The bounds as the lines name them.
  static std::string Bounds();

  int32_t flags_ = 0;
  int32_t current_ = -1;
  int32_t count_ = 0;
  int32_t capacity_ = 32;
  int32_t poolUsed_ = 0;
  int32_t poolCapacity_ = 4096;
  int32_t failedCount_ = 0;  // entries marked EntryFailed
  std::vector<PlayListEntry> entries_;
  std::vector<char> pool_;
};
