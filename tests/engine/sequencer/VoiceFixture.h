#pragma once
// The voice tests' fixture: a song whose attachment slot records what the
// voice asks of its renderer (frames, volume and pan of every render call).
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "engine/mix/Attachment.h"
#include "engine/sequencer/Channel.h"
#include "engine/sequencer/Instrument.h"
#include "engine/sequencer/Sample.h"
#include "engine/sequencer/Voice.h"
#include "engine/song/Song.h"

namespace voicetest {

// A renderer that records what the voice asks of it.
struct Recorder {
  struct Call {
    int frames, volume, pan;
  };
  std::vector<Call> renders;
  std::vector<int> messages;
  std::vector<std::pair<int, int>> controls;
  int renderResult = 0;
  int pitchAnswer = 1;  // let the voice compute its step
};
inline Recorder* recorder = nullptr;

inline int RecordRender(VoiceRecord* v, int32_t*, int frames) {
  if (!recorder) return 0;
  recorder->renders.push_back({frames, v->outVolume, v->outPan});
  return recorder->renderResult;
}

inline int RecordProc(VoiceRecord*, int message, int a, int b) {
  if (!recorder) return 0;  // the song detaches its slots after the test
  recorder->messages.push_back(message);
  if (message == AttachMsgControl) recorder->controls.push_back({a, b});
  return message == AttachMsgPitch ? recorder->pitchAnswer : 0;
}

constexpr int kSlot = 2;
constexpr int kTick = 100;  // frames per envelope tick in these tests

class Voice : public ::testing::Test {
 protected:
  void SetUp() override {
    recorder = &rec;
    info.size = AttachmentInfoSize;
    info.render = RecordRender;
    info.proc = RecordProc;
    song.Create(4, 4, 4, 2, 3);
    song.samplesPerEnvelopeTick = kTick;
    song.GetAttachment(kSlot)->AttachInfo(&info);
    std::vector<int16_t> pcm(1000, 1000);
    sample = song.GetSample(0);
    sample->attachment = kSlot;
    sample->SetData16(pcm.data(), 1000, 48, 44100, 100, 1);
    instrument = song.GetInstrument(0, 0, 0);
    instrument->MapSample(0, -1, -1);
    channel = song.GetChannel(0);
    voice = song.GetPoolVoice(0);
    voice->Start(&song, channel);
    voice->SetInstrument(0);
    rec.messages.clear();  // the slot's attach message
  }
  void TearDown() override { recorder = nullptr; }

  int RenderFrames(int frames) { return voice->Render(buffer, frames); }

  Recorder rec;
  AttachmentInfo info{};
  CSong song;
  CSample* sample = nullptr;
  CInstrument* instrument = nullptr;
  CChannel* channel = nullptr;
  CVoice* voice = nullptr;
  int32_t buffer[2 * 4096] = {};
};

}  // namespace voicetest
