/*
 * Lists a track's event stream as text, each event with the tick it falls on, for tests that
 * compare what a reader wrote. Lister reads the bytes in one pass without checking them: a read
 * past the end gives 0, so a cut stream still yields a list. An event's tick is the sum of the
 * deltas before it, and the helpers pick the events at one tick or join them into one line.
 */
#include "support/TrackerEvents.h"

#include "engine/song/Song.h"
#include "engine/song/Track.h"

namespace tolvtest {
namespace {

class Lister {
 public:
  Lister(const uint8_t* d, size_t n) : d_(d), n_(n) {}

  // Each event's delta is read after its text, the event is listed at the current tick, and only
  // then is the delta added. A note with delta 96 at tick 0 is listed at 0, and the next event at
  // 96.
  std::vector<TrackEvent> Run() {
    std::vector<TrackEvent> out;
    while (pos_ < n_) {
      const uint8_t code = d_[pos_++];
      std::string text;
      bool delta = true;
      if (code < 0x80) {
        text = "Note " + std::to_string(code) + After();
      } else if (code == 0x92) {
        text = "Sel " + std::to_string(U8());
        text += After();
      } else if (code == 0x9F) {
        text = "First" + After();
      } else if (code == 0x80) {
        // TrackEnd stops the listing, so a second TrackEnd or anything after it is not shown.
        out.push_back({tick_, "End"});
        break;
      } else if (code == 0x84) {
        const int kind = U8();
        // The loop count is read only to step past it and is not shown; any nonzero kind is listed
        // as LoopEnd.
        if (kind == 0) VarLen();
        text = kind == 0 ? "LoopStart" : "LoopEnd";
        delta = false;
      } else if (code == 0x81) {
        static const char* kNames[4] = {"Tempo", "TempoBase", "EnvelopeTempo", "EnvelopeBase"};
        const int kind = U8();
        // The value is four little-endian bytes read as signed; kinds above 3 show as TempoKind?.
        text = std::string(kind < 4 ? kNames[kind] : "TempoKind?") + " " + std::to_string(I32());
      } else if (code == 0x90) {
        // The empty text keeps this event out of the list, while its delta still moves the tick.
        text.clear();
      } else {
        text = Op(code);
      }
      if (delta) {
        const int64_t d = VarLen();
        if (!text.empty()) out.push_back({tick_, text});
        tick_ += d;
      } else {
        out.push_back({tick_, text});
      }
    }
    return out;
  }

 private:
  int U8() { return pos_ < n_ ? d_[pos_++] : 0; }
  int I8() { return int8_t(U8()); }
  int I16() {
    // The low byte is read in its own statement because the order of two reads inside one
    // expression would be unspecified. Example: 0xFF 0xFF gives -1 here and 65535 in U16.
    int lo = U8();
    return int16_t(lo | U8() << 8);
  }
  int U16() {
    int lo = U8();
    return lo | U8() << 8;
  }
  int32_t I32() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= uint32_t(U8()) << (8 * i);
    return int32_t(v);
  }
  // Same layout as the validator's: three bytes of 7 bits with a continuation bit, then a fourth
  // of 8 bits, so 0x81 0x00 gives 128.
  int64_t VarLen() {
    int64_t v = 0;
    for (int i = 0; i < 3; ++i) {
      int b = U8();
      v = (v << 7) | (b & 0x7F);
      if (!(b & 0x80)) return v;
    }
    return (v << 7) + U8();
  }
  // The byte after a note or a selection: a velocity or one opcode.
  std::string After() {
    const int b = U8();
    if (b < 0x80) return " Vel " + std::to_string(b);
    // 0x90 after a note adds nothing, so the event reads just "Note n".
    if (b == 0x90) return "";
    return " " + Op(b);
  }
  std::string Op(int code) {
    auto n = [](const char* s, int v) { return std::string(s) + " " + std::to_string(v); };
    // Each named code reads its own argument here; any other code is listed as "Code n" and no
    // argument bytes are read for it.
    switch (code) {
      case 0x91:
        return "KeyOff";
      case 0x93:
        return n("SlideNote", U8());
      case 0x94:
        return n("SetPitchW", I16());
      case 0x95:
        return n("SetPitchB", I8());
      case 0x96:
        return n("SlidePitchW", I16());
      case 0x97:
        return n("SlidePitchB", I8());
      case 0x9C:
        return n("SampleOffset", U16());
      case 0x9E:
        return "NoteCut";
      case 0xA0:
        return n("SetVolume", U8());
      case 0xA1:
        return n("SlideVolume", I8());
      case 0xA2:
        return n("Expression", U8());
      case 0xA3:
        return "Release";
      case 0xA8:
        return n("Instrument", U8());
      case 0xAC:
        return n("Pan", I8());
      case 0xAD:
        return n("SlidePan", I8());
      case 0xC0:
        return n("Polyphony", int(VarLen()));
      default:
        return n("Code", code);
    }
  }

  const uint8_t* d_;
  size_t n_;
  size_t pos_ = 0;
  int64_t tick_ = 0;
};

}  // namespace

std::vector<TrackEvent> ListEvents(const uint8_t* data, size_t size) {
  if (!data) return {};
  return Lister(data, size).Run();
}

std::vector<TrackEvent> ListTrack(CSong& song, int t) {
  CTrack* track = song.GetTrack(t);
  // A missing track, or one without data, gives an empty list.
  if (!track || !track->data) return {};
  return ListEvents(track->data, size_t(track->dataBytes));
}

std::vector<std::string> EventsAt(const std::vector<TrackEvent>& events, int64_t tick) {
  std::vector<std::string> out;
  for (const TrackEvent& e : events)
    if (e.tick == tick) out.push_back(e.text);
  return out;
}

std::string Describe(const std::vector<TrackEvent>& events) {
  std::string s;
  // Every event ends in two spaces, the last one too, as in "0:Note 60 Vel 100  96:End  ".
  for (const TrackEvent& e : events) s += std::to_string(e.tick) + ":" + e.text + "  ";
  return s;
}

}  // namespace tolvtest
