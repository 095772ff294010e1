/*
 * Walks one track's event stream byte by byte, checking that each code's argument bytes fit inside
 * the bound and counting notes, loop markers and the ticks of the deltas. It also checks a whole
 * song's finished tracks against their records. Walker keeps one read position that its small
 * readers advance and stop at the bound. AfterNote reports its fault through error_, which Run
 * copies into the result along with the event's offset. ValidateSongTracks runs ValidateStream on
 * each finished track and compares the bytes consumed, the ticks and the lengths across the tracks
 * and the song.
 */
#include "support/StreamValidator.h"

#include <cstdio>
#include <vector>

#include "engine/song/Song.h"
#include "engine/song/Track.h"

namespace tolvtest {
namespace {

// Reads forward once from offset 0; pos_ never passes n_, because Byte, Skip and VarLen each check
// the bound before moving.
class Walker {
 public:
  Walker(const uint8_t* d, size_t n) : d_(d), n_(n) {}

  StreamCheck Run() {
    StreamCheck r;
    int depth = 0;
    // Each pass reads one event: its code, its arguments, then a variable-length delta in ticks
    // that is added to r.ticks, except for loop markers and TrackEnd. Loop bodies are not
    // repeated, so ticks counts each body once.
    while (true) {
      if (pos_ >= n_) return Fail(r, "stream ends without TrackEnd");
      size_t at = pos_;
      uint8_t code = d_[pos_++];
      bool delta = true;
      // Codes below 0x80 are note-ons whose code is the note itself; a velocity or a voice-level
      // code must follow.
      if (code < 0x80) {
        ++r.notes;
        if (!AfterNote()) return Fail(r, error_, at);
      } else {
        switch (code) {
          case 0x80:
            if (depth != 0) return Fail(r, "loop start without loop end", at);
            // A second TrackEnd right after the first is taken as part of the end, so bytes covers
            // both.
            if (pos_ < n_ && d_[pos_] == 0x80) ++pos_;
            r.bytes = pos_;
            r.ok = true;
            return r;
          case 0x81: {
            int kind;
            // The kind byte must be 0..3; the four value bytes after it are skipped unread.
            if (!Byte(kind) || kind > 3) return Fail(r, "tempo kind outside 0..3", at);
            if (!Skip(4)) return Fail(r, "cut tempo value", at);
            break;
          }
          case 0x84: {
            int kind;
            if (!Byte(kind)) return Fail(r, "cut loop event", at);
            // Kind 0 opens a loop and carries a repeat count; kind 1 closes the innermost one.
            // depth below zero is an end with no open start, and depth above zero at TrackEnd is a
            // start never closed.
            if (kind == 0) {
              int64_t count;
              if (!VarLen(count)) return Fail(r, "cut loop count", at);
              ++depth;
              ++r.loopStarts;
            } else if (kind == 1) {
              if (--depth < 0) return Fail(r, "loop end without loop start", at);
              ++r.loopEnds;
            } else {
              return Fail(r, "unknown loop kind", at);
            }
            // Loop markers carry no delta, so the next event falls on the same tick.
            delta = false;
            break;
          }
          case 0x90:
          case 0x91:
          case 0x99:
          case 0x9E:
          case 0xA3:
          case 0xBD:
            break;
          case 0x92: {
            int note;
            if (!Byte(note) || note >= 0x80) return Fail(r, "SelectNote note >= 0x80", at);
            if (!AfterNote()) return Fail(r, error_, at);
            break;
          }
          case 0x9F:
            if (!AfterNote()) return Fail(r, error_, at);
            break;
          case 0x93: {
            int note;
            if (!Byte(note) || note >= 0x80) return Fail(r, "SlideNote note >= 0x80", at);
            break;
          }
          case 0x94:
          case 0x96:
          case 0x9C:
          case 0xC8:
          case 0xE0:
            if (!Skip(2)) return Fail(r, "cut arguments", at);
            break;
          case 0x95:
          case 0x97:
          case 0x98:
          case 0xA0:
          case 0xA1:
          case 0xA2:
          case 0xA8:
          case 0xA9:
          case 0xAA:
          case 0xAC:
          case 0xAD:
            if (!Skip(1)) return Fail(r, "cut argument", at);
            break;
          case 0xC0: {
            int64_t v;
            if (!VarLen(v)) return Fail(r, "cut polyphony", at);
            break;
          }
          case 0xE1:
            if (!Skip(6)) return Fail(r, "cut effect parameter", at);
            break;
          case 0xF0: {
            int64_t len;
            // The meta event's length comes first, then that many bytes are skipped; a length past
            // the bound fails.
            if (!VarLen(len) || !Skip(size_t(len))) return Fail(r, "cut meta event", at);
            break;
          }
          default:
            return Fail(r, "unknown code", at);
        }
      }
      if (delta) {
        int64_t d;
        if (!VarLen(d)) return Fail(r, "cut delta", at);
        r.ticks += d;
      }
    }
  }

 private:
  // The byte after a note, SelectNote or SelectFirstVoice: a velocity, or a
  // voice-level code with its arguments.
  bool AfterNote() {
    // Below 0x80 the byte is a velocity and ends the event; otherwise it must be a voice-level
    // code, with the same argument counts as at track level. Loop, tempo, TrackEnd and other
    // track-level codes are rejected here.
    int b;
    if (!Byte(b)) return Err("cut note event");
    if (b < 0x80) return true;
    switch (b) {
      case 0x90:
      case 0x91:
      case 0x9E:
      case 0xA3:
        return true;
      case 0x93: {
        int note;
        if (!Byte(note) || note >= 0x80) return Err("SlideNote note >= 0x80");
        return true;
      }
      case 0x94:
      case 0x96:
      case 0x9C:
      case 0xC8:
        // When Skip succeeds this yields true; on a cut, Err stores the message and the || yields
        // false.
        return Skip(2) || Err("cut voice arguments");
      case 0x95:
      case 0x97:
      case 0x98:
      case 0xA0:
      case 0xA1:
      case 0xA2:
      case 0xA8:
      case 0xA9:
      case 0xAA:
      case 0xAC:
      case 0xAD:
        return Skip(1) || Err("cut voice argument");
      default:
        return Err("not a voice-level code after a note");
    }
  }
  bool Byte(int& v) {
    if (pos_ >= n_) return false;
    v = d_[pos_++];
    return true;
  }
  bool Skip(size_t k) {
    // Written as k > n_ - pos_ so nothing can wrap: pos_ never exceeds n_, so the difference is
    // the bytes left.
    if (k > n_ - pos_) return false;
    pos_ += k;
    return true;
  }
  // Up to four bytes, high part first. Each of the first three gives 7 bits and the number goes on
  // while its top bit is set; a fourth byte adds all 8 bits. Example: 0x81 0x00 gives 1 << 7 | 0 =
  // 128, and 0x83 0x60 gives 3 * 128 + 96 = 480.
  bool VarLen(int64_t& v) {
    v = 0;
    for (int i = 0; i < 4; ++i) {
      if (pos_ >= n_) return false;
      uint8_t b = d_[pos_++];
      if (i == 3) {
        v = (v << 7) + b;
        return true;
      }
      v = (v << 7) | (b & 0x7F);
      if (!(b & 0x80)) return true;
    }
    return true;
  }
  bool Err(const char* e) {
    error_ = e;
    return false;
  }
  // at defaults to SIZE_MAX, which appends no offset; otherwise the message ends in " at byte N",
  // where N is the offset of the event's code.
  StreamCheck& Fail(StreamCheck& r, const std::string& e, size_t at = SIZE_MAX) {
    r.ok = false;
    r.error = e;
    if (at != SIZE_MAX) r.error += " at byte " + std::to_string(at);
    return r;
  }

  const uint8_t* d_;
  size_t n_;
  size_t pos_ = 0;
  std::string error_;
};

}  // namespace

// A null stream gives ok false (its default) with a message, without walking.
StreamCheck ValidateStream(const uint8_t* data, size_t size) {
  if (!data) {
    StreamCheck r;
    r.error = "no stream";
    return r;
  }
  return Walker(data, size).Run();
}

::testing::AssertionResult ValidateSongTracks(CSong& song, size_t limit) {
  // A song needs at least one track per channel plus one more; track 0 is checked further down as
  // the conductor.
  if (song.trackCount < song.channelCount + 1)
    return ::testing::AssertionFailure()
           << "song has " << song.trackCount << " tracks for " << song.channelCount << " channels";
  int64_t length = -1;
  int finished = 0;
  for (int i = 0; i < song.trackCount; ++i) {
    CTrack* t = song.GetTrack(i);
    // Absent or unfinished tracks are skipped and not counted.
    if (!t || !t->finished) continue;
    ++finished;
    // A track with no recorded byte count (zero or negative) is walked up to limit instead, and
    // then its trailing bytes cannot be checked.
    size_t bytes = t->dataBytes > 0 ? size_t(t->dataBytes) : 0;
    StreamCheck c = ValidateStream(t->data, bytes ? bytes : limit);
    if (!c.ok) return ::testing::AssertionFailure() << "track " << i << ": " << c.error;
    // With a recorded count the walk must end exactly there: if 100 bytes are recorded and
    // TrackEnd ends at 97, this reports 3 bytes after TrackEnd.
    if (bytes && c.bytes != bytes)
      return ::testing::AssertionFailure()
             << "track " << i << ": " << (bytes - c.bytes) << " bytes after TrackEnd";
    if (t->length != c.ticks)
      return ::testing::AssertionFailure()
             << "track " << i << ": record says " << t->length << " ticks, stream " << c.ticks;
    // Each finished track is compared with the finished track before it, so all finished tracks
    // must agree in ticks.
    if (length >= 0 && c.ticks != length)
      return ::testing::AssertionFailure()
             << "track " << i << " lasts " << c.ticks << " ticks, track 0 " << length;
    length = c.ticks;
  }
  // Fails when no track finished or when track 0 is not among the finished ones.
  if (!finished || !song.GetTrack(0)->finished)
    return ::testing::AssertionFailure() << "conductor track not finished";
  // length here is the common tick count of the finished tracks, since a song with none finished
  // has already failed.
  if (song.songLength != length)
    return ::testing::AssertionFailure() << "songLength " << song.songLength << ", tracks " << length;
  return ::testing::AssertionSuccess();
}

}  // namespace tolvtest
