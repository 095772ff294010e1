// The live device's own operations (slots 49..59).
#include "engine/devices/LiveDevice.h"

#include <cstring>

#include "engine/sequencer/Channel.h"
#include "engine/sequencer/Voice.h"
#include "engine/song/Song.h"
#include "engine/song/SongLoaders.h"
#include "engine/song/Track.h"

namespace {
// The place of a channel in the shown-stream table: the conductor first.
int ShownIndex(int32_t ch) { return ch < 0 ? 0 : ch + 1; }
}  // namespace

CLiveDevice::CLiveDevice(CSong* owner) : CSharedDevice(owner) {
  std::memset(shownStream, 0, sizeof shownStream);
}

CLiveDevice::~CLiveDevice() = default;

int32_t CLiveDevice::SetSpeed(int32_t speed) {
  Song()->SetSpeed(speed);
  return 0;
}

int32_t CLiveDevice::GetSpeed() { return Song()->speed; }

int32_t CLiveDevice::GetEffectParam(int32_t ch, int32_t effectSlot, int32_t param) {
  CChannel* channel = Song()->GetChannel(ch);
  if (!channel) return -1;
  return channel->GetEffectParam(effectSlot, param);
}

// From inside the song's own render (a streaming loader's piece) the block
// in progress is the caller's: waiting for it would never end.
int32_t CLiveDevice::SuspendChannels(int32_t flag) {
  if (CLoaderRenderScope::Current() != Song()) Song()->WaitIdle(100);
  Song()->channelsSuspended = flag;
  return 0;
}

// The wait comes from another process (the external driver): a negative one
// would stall the channel's render loop.
ChannelRecord* CLiveDevice::SetChannelWait(int32_t ch, int32_t frames) {
  CChannel* channel = Song()->GetChannel(ch);
  if (!channel) return nullptr;
  channel->wait = frames < 0 ? 0 : frames;
  return channel;
}

// A position is read as events only when it lies inside one of this song's
// track streams; any other word (an address in the driver's process) parks
// the channel and is kept for display.
ChannelRecord* CLiveDevice::SetChannelStream(int32_t ch, intptr_t position) {
  CChannel* channel = Song()->GetChannel(ch);
  if (!channel) return nullptr;
  int shown = ShownIndex(ch);
  if (shown < ShownStreams) shownStream[shown] = position;
  const auto* p = reinterpret_cast<const uint8_t*>(position);
  if (position == 0) {
    channel->stream = nullptr;
    return channel;
  }
  if (p == ParkedStream()) {
    channel->stream = ParkedStream();
    return channel;
  }
  for (int32_t t = 0; t < Song()->trackCount; ++t) {
    const CTrack* track = Song()->GetTrack(t);
    if (track && track->finished && track->Contains(p)) {
      channel->stream = p;
      return channel;
    }
  }
  channel->stream = ParkedStream();
  return channel;
}

intptr_t CLiveDevice::GetShownStream(int32_t ch) const {
  int shown = ShownIndex(ch);
  return shown < ShownStreams ? shownStream[shown] : 0;
}

ChannelRecord* CLiveDevice::SetChannelPeak(int32_t ch, int32_t level) {
  CChannel* channel = Song()->GetChannel(ch);
  if (!channel) return nullptr;
  channel->peak = level;
  return channel;
}

namespace {
CVoice* ListedVoice(CSong* song, int32_t ch, int32_t i) {
  CChannel* channel = song->GetChannel(ch);
  return channel ? channel->GetVoice(i) : nullptr;
}
}  // namespace

VoiceRecord* CLiveDevice::SetVoiceVolume(int32_t ch, int32_t i, int32_t volume) {
  CVoice* voice = ListedVoice(Song(), ch, i);
  if (voice) voice->outVolume = volume;
  return voice;
}

VoiceRecord* CLiveDevice::SetVoicePitch(int32_t ch, int32_t i, int32_t pitch) {
  CVoice* voice = ListedVoice(Song(), ch, i);
  if (voice) voice->outPitch = pitch;
  return voice;
}

VoiceRecord* CLiveDevice::SetVoicePan(int32_t ch, int32_t i, int32_t pan) {
  CVoice* voice = ListedVoice(Song(), ch, i);
  if (voice) voice->outPan = pan;
  return voice;
}

// hz x 65536 overflows 32 bits from 32768 Hz on: the product is 64-bit.
int32_t CLiveDevice::SetVoiceFrequency(int32_t ch, int32_t i, int32_t hz) {
  CVoice* voice = ListedVoice(Song(), ch, i);
  if (!voice) return 0;
  int64_t step = int64_t(hz) * 65536 / 44100;
  if (step > INT32_MAX) step = INT32_MAX;
  if (step < INT32_MIN) step = INT32_MIN;
  voice->step = int32_t(step);
  return 0;
}
