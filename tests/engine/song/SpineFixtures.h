#pragma once
// Shared pieces of the engine tests: streams written as byte lists, songs
// with finished tracks, and a fake voice renderer that records which voice
// renders how many frames when.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "engine/sequencer/Channel.h"
#include "engine/song/Song.h"
#include "engine/song/Track.h"
#include "engine/song/TrackBuilder.h"

namespace spinetest {

using Bytes = std::vector<uint8_t>;

// Gives a track the bytes as its finished stream.
inline void SetTrackBytes(CSong& song, int track, const Bytes& bytes) {
  CTrack* t = song.GetTrack(track);
  ASSERT_NE(t, nullptr);
  uint8_t* data = new uint8_t[bytes.size() ? bytes.size() : 1];
  if (!bytes.empty()) std::memcpy(data, bytes.data(), bytes.size());
  t->Finish(data, int32_t(bytes.size()), 0);
}

inline Bytes BuilderBytes(const CTrackBuilder& b) { return Bytes(b.buffer, b.buffer + b.length); }

struct RenderCall {
  CVoice* voice;
  CChannel* channel;
  int32_t time;  // the channel's sample clock when the call began
  int frames;
  bool released;
};

struct NoteCall {
  CVoice* voice;
  int note;
  int volume;
  int32_t time;
};

// Stands in for the voices' renderers while it lives. Each voice adds a
// signal of its own (from its note, volume and the frames it has rendered)
// so that outputs can be compared.
class FakeVoices {
 public:
  FakeVoices() {
    current_ = this;
    CChannel::voiceHooks = &hooks_;
  }
  ~FakeVoices() {
    CChannel::voiceHooks = nullptr;
    current_ = nullptr;
  }

  std::vector<RenderCall> renders;
  std::vector<NoteCall> notes;
  // When set, replaces the signal a voice writes (frames already counted).
  std::function<void(CVoice*, int32_t*, int)> write;
  // A released voice finishes after this many frames (-1: never).
  int releaseFrames = -1;

  // Frames one voice rendered in total.
  int64_t FramesOf(const CVoice* v) const {
    int64_t n = 0;
    for (const RenderCall& r : renders)
      if (r.voice == v) n += r.frames;
    return n;
  }
  // Render calls of one channel's voices, in order.
  std::vector<int> PiecesOf(const CChannel* c) const {
    std::vector<int> out;
    for (const RenderCall& r : renders)
      if (r.channel == c && r.frames > 0) out.push_back(r.frames);
    return out;
  }

 private:
  static int Render(CVoice* v, int32_t* out, int frames) {
    if (v->state == 0) return 1;
    FakeVoices* f = current_;
    if (frames > 0)
      f->renders.push_back(
          {v, v->Channel(), v->channel ? v->channel->samplesPlayed : 0, frames, v->released != 0});
    int64_t& phase = f->phase_[v];
    int64_t& releasedFor = f->releasedFor_[v];
    // A released voice sounds for exactly releaseFrames frames, wherever the
    // calls are cut.
    int sounding = frames;
    if (v->released && f->releaseFrames >= 0)
      sounding = int(std::min<int64_t>(frames, std::max<int64_t>(0, f->releaseFrames - releasedFor)));
    if (f->write) {
      f->write(v, out, sounding);
    } else {
      for (int i = 0; i < sounding; ++i) {
        int64_t ph = phase + i;
        out[2 * i] += int32_t(v->note * 100 + ph % 61);
        out[2 * i + 1] += int32_t(v->volume * 3 + ph % 17 + (v->released ? 1000 : 0));
      }
    }
    phase += frames;
    if (v->released) {
      releasedFor += frames;
      if (f->releaseFrames >= 0 && releasedFor >= f->releaseFrames) return 1;
    }
    return 0;
  }
  static void NoteOn(CVoice* v, int note, int volume) {
    FakeVoices* f = current_;
    v->note = note;
    v->volume = volume < 0 ? 255 : volume;
    v->released = 0;
    f->phase_[v] = 0;
    f->releasedFor_[v] = 0;
    f->notes.push_back({v, note, volume, v->channel ? v->channel->samplesPlayed : 0});
  }

  CChannel::VoiceHooks hooks_{&Render, &NoteOn};
  std::map<const CVoice*, int64_t> phase_;
  std::map<const CVoice*, int64_t> releasedFor_;
  static inline FakeVoices* current_ = nullptr;
};

// A song of `channels` channels and channels + 1 tracks.
inline std::unique_ptr<CSong> MakeSong(int channels, int voices = 8) {
  auto song = std::make_unique<CSong>();
  song->Create(1, 1, voices, channels, channels + 1, 0);
  return song;
}

}  // namespace spinetest
