/*
 * Keeps entries in a vector and their names in one char pool, both preallocated at 32 entries and
 * 4096 bytes and grown only by doubling. Entries hold offsets into the pool, so growth moves name
 * pointers but leaves entries valid. Failure marks are counted in failedCount_, so AllFailed needs
 * no scan.
 */
#include "player/playlist/PlayList.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "base/TextCopy.h"

namespace {
// Draws of the random order before Next walks on in order: the C library's
// generator never needs that many, a degenerate source would loop for ever.
constexpr int kMostDraws = 64;
}  // namespace

CPlayList::CPlayList() : entries_(size_t(capacity_)), pool_(size_t(poolCapacity_)) {}

void CPlayList::Clear() {
  count_ = 0;
  current_ = -1;
  failedCount_ = 0;
  // The names go with their entries: the bound is on what one list holds.
  poolUsed_ = 0;
}

int32_t CPlayList::Add(const char* name) {
  if (!name) return -1;
  const int64_t length = int64_t(std::strlen(name));
  // A longer name would be cut when the list is saved, and then read back
  // as another (or not at all).
  if (length > int64_t(NameField)) {
    Say(name,
        "not added to the playlist: a playlist name holds at most " + std::to_string(NameField) + " bytes");
    return -1;
  }
  if (count_ >= MaxEntries || poolUsed_ + length + NameSlack >= MaxPoolBytes) {
    Say(name, "not added to the playlist: it holds " + Bounds());
    return -1;
  }
  // Doubles from the current size until the name plus its 16 slack bytes fit: with 4000 used, a
  // 100-byte name needs 4116, so 4096 becomes 8192. The bound checked above keeps the result at
  // most 16 MiB, which is a power of two reached from 4096.
  int64_t pool = poolCapacity_;
  while (poolUsed_ + length + NameSlack >= pool) pool *= 2;
  if (count_ >= capacity_) {
    capacity_ *= 2;
    entries_.resize(size_t(capacity_));
  }
  if (pool != poolCapacity_) {
    poolCapacity_ = int32_t(pool);
    pool_.resize(size_t(poolCapacity_));
  }
  PlayListEntry& entry = entries_[size_t(count_)];
  entry = PlayListEntry{0, poolUsed_, {}};
  // Copies the terminator too, and the used count then moves on by length plus NameSlack.
  std::memcpy(pool_.data() + poolUsed_, name, size_t(length) + 1);
  poolUsed_ += int32_t(length + NameSlack);
  return count_++;
}

const char* CPlayList::Name(int32_t i) const {
  return IsEntry(i) ? pool_.data() + entries_[size_t(i)].nameOffset : nullptr;
}

const PlayListEntry* CPlayList::Entry(int32_t i) const { return IsEntry(i) ? &entries_[size_t(i)] : nullptr; }

int32_t CPlayList::GetName(int32_t i, char* out, int32_t size) const {
  const char* name = Name(i);
  if (!name || !out || size <= 0) return 0;
  CopyWholeChars(out, size_t(size), name);
  return 1;
}

int32_t CPlayList::SetUserData(int32_t i, int32_t k, int32_t value) {
  if (!IsEntry(i) || k < 0 || k >= UserValues) return 0;
  entries_[size_t(i)].user[k] = value;
  return 1;
}

int32_t CPlayList::GetUserData(int32_t i, int32_t k, int32_t* out) const {
  if (!IsEntry(i) || k < 0 || k >= UserValues || !out) return 0;
  *out = entries_[size_t(i)].user[k];
  return 1;
}

int32_t CPlayList::Next(const PlayListRandom& random) {
  if (count_ <= 0) return -1;
  const int32_t start = current_;
  int32_t remaining = count_;
  // Redraws when the walk lands back on the previous entry. With two entries, both played, and
  // current 1, a draw of 1 moves to 0; the walk then passes 1 and 0, both played, clears the marks
  // and stops on 1, which equals start, so it draws again. After 64 draws it walks on in order.
  for (int draw = 0;; ++draw) {
    // The remainder keeps the sign of the dividend: -1 stays -1.
    if ((flags_ & PlayListFlagRandom) && random && draw < kMostDraws)
      current_ = int32_t((int64_t(random()) + current_) % count_);
    do {
      // The marks are reset after a full circle of played entries, at most once a call, because
      // remaining passes zero only once.
      if (remaining == 0)
        for (int32_t i = 0; i < count_; ++i) entries_[size_t(i)].flags &= ~EntryPlayed;
      --remaining;
      current_ = current_ + 1 >= count_ ? 0 : current_ + 1;
    } while (entries_[size_t(current_)].flags & EntryPlayed);
    if (current_ != start || count_ == 1) break;
  }
  entries_[size_t(current_)].flags |= EntryPlayed;
  return current_;
}

void CPlayList::MarkFailed(int32_t i) {
  // A mark already set is not counted twice, so failedCount_ stays equal to the number of marked
  // entries.
  if (!IsEntry(i) || (entries_[size_t(i)].flags & EntryFailed)) return;
  entries_[size_t(i)].flags |= EntryFailed;
  ++failedCount_;
}

void CPlayList::ClearFailed() {
  if (failedCount_ == 0) return;
  for (int32_t i = 0; i < count_; ++i) entries_[size_t(i)].flags &= ~EntryFailed;
  failedCount_ = 0;
}

void CPlayList::Say(const char* name, const std::string& what) {
  std::string shown = name ? name : "";
  // A member path "\narchive\nmember" loses its leading newline, and the next newline becomes '/',
  // giving archive/member.
  if (shown.size() > 1 && shown[0] == '\n' && shown.find('\n', 1) != std::string::npos) {
    shown.erase(0, 1);
    shown[shown.find('\n')] = '/';
  }
  for (char& c : shown)
    if (static_cast<unsigned char>(c) < 0x20) c = '?';
  std::fprintf(stderr, "tolv: %s: %s\n", shown.c_str(), what.c_str());
}

std::string CPlayList::Bounds() {
  return std::to_string(MaxEntries) + " entries or " + std::to_string(MaxPoolBytes >> 20) + " MB of names";
}
