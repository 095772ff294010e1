// Starting, stopping, fading and amplifying a song, binding its tracks to
// its channels, and its effect and attachment libraries.
#include <algorithm>
#include <chrono>
#include <thread>

#include "AttachmentInfo.h"
#include "LoaderInfo.h"
#include "SharedWords.h"
#include "engine/mix/Attachment.h"
#include "engine/song/Song.h"

// Returns 1 when the song was started or stopped, and 0 when it has no channel or fewer tracks
// than its channels plus the conductor. With a streaming loader it returns 1 once the loader is
// told, even without enough tracks.
int CSong::Rewind(int stop) {
  // The channels' clocks start from samplesRendered; the song's position
  // counts from here.
  if (!stop) samplesAtStart = samplesRendered;
  if (HasStreamingLoader()) {
    if (stop) {
      LoaderSend(LoaderMsgStop, 0, 0);
    } else {
      ResetChannels();
      LoaderSend(LoaderMsgStart, 0, 0);
    }
    if (trackCount < channelCount + 1) return 1;
  }
  if (channelCount < 1 || trackCount < channelCount + 1) return 0;
  ResetChannels();
  CTrack* track = Tracks();
  // An unfinished track, or any stop, leaves the conductor with no stream and its channel on the
  // parked stream.
  conductor.stream = track[0].finished && !stop ? track[0].data : nullptr;
  for (int k = 0; k < channelCount; ++k)
    Channels()[k].stream = track[k + 1].finished && !stop ? track[k + 1].data : ParkedStream();
  return 1;
}

void CSong::ResetChannels() {
  for (int i = 0; i < voiceCount; ++i) StoreShared(Voices()[i].state, VoiceStateFree);
  Conductor().Setup(-1, 4);
  for (int k = 0; k < channelCount; ++k) {
    CTrack* track = GetTrack(k + 1);
    // Channels with a finished track are set up afresh; the others only drop the voices freed
    // above.
    if (track && track->finished)
      Channels()[k].Setup(-1, 4);
    else
      Channels()[k].ForgetVoices();  // their voices were just freed
  }
  AuxChannel().ForgetVoices();
}

int CSong::SetTrack(int channel, int track) {
  CTrack* t = GetTrack(track);
  CChannel* c = channel < 0 ? &Conductor() : GetChannel(channel);
  // A negative channel means the conductor. A bad index on either side changes nothing and returns
  // 0.
  if (!t || !c) return 0;
  c->stream = t->data;
  return 1;
}

int CSong::SetFadeOut(int on, int stepMs, int) {
  fadeOn = on;
  // A fade step every stepMs milliseconds, at least every frame.
  int64_t frames = int64_t(stepMs) * OutputRate / 1000;
  // The step is clamped to 1..INT32_MAX frames, so a stepMs of 0 or less fades on every frame.
  fadeStep = fadeCountdown = int32_t(std::clamp<int64_t>(frames, 1, INT32_MAX));
  return 1;
}

void CSong::FadeStep() {
  // Each step lowers the conductor's expression by one. At 0 the song is stopped and the fade
  // ends.
  if (conductor.expression > 0) {
    conductor.expression -= 1;
  } else {
    Rewind(1);
    fadeOn = 0;
  }
}

void CSong::SetAmplify(double value) {
  amplify = value;
  // A value of 1 gives 268435455. A value of 0 gives infinity, and a NaN fails the comparison;
  // both send INT32_MAX. A negative value sends 0.
  double v = 2147483647.0 / value * 0.125;
  // No amplification gives the loudest setting, never an undefined conversion.
  int32_t sent = !(v < 2147483647.0) ? INT32_MAX : v < 0 ? 0 : int32_t(v);
  for (int i = 0; i < attachmentCount; ++i)
    if (attachments[i].info.proc) attachments[i].Message(nullptr, AttachMsgAmplify, sent, 0);
  amplifySet = 1;
}

int CSong::LoadMasterEffect(const char* name, int) {
  if (!name) {
    MasterEffect().Unload();
    return 0;
  }
  int result = MasterEffect().Load(name, services->Libraries());
  MasterEffect().Bind(-1, MasterSlot());
  return result;
}

int CSong::LoadMasterEffectFile(const char* path) {
  int result = MasterEffect().LoadFile(path, services->Libraries());
  MasterEffect().Bind(-1, MasterSlot());
  return result;
}

int CSong::LoadEffect(int i, const char* path) {
  MasterSlot().Unbind();
  if (i < 0 || i >= effectCount || !Effects()[i].Load(path, services->Libraries())) return 0;
  Effects()[i].Bind(-1, MasterSlot());
  return 1;
}

int CSong::LoadAttachment(int i, const char* path) {
  if (i < 0 || i >= attachmentCount) return 0;
  return attachments[i].Load(path, services->Libraries());
}

// Polls the busy word, sleeping at least 1 ms between checks.
void CSong::WaitIdle(int ms) {
  while (busy.load()) std::this_thread::sleep_for(std::chrono::milliseconds(std::max(ms, 1)));
}

int CSong::SendLoaderMessage(int message, intptr_t a, intptr_t b) {
  return HasStreamingLoader() ? LoaderSend(message, a, b) : 0;
}
