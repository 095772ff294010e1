// Starting, stopping, fading and amplifying a song, binding its tracks to
// its channels, and its effect and attachment libraries.
#include <algorithm>
#include <chrono>
#include <thread>

#include "AttachmentInfo.h"
#include "CSong.h"
#include "LoaderInfo.h"
#include "SharedWords.h"
#include "engine/mix/Attachment.h"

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
  conductor.stream = tracks[0].finished && !stop ? tracks[0].data : nullptr;
  for (int k = 0; k < channelCount; ++k)
    channels[k].stream = tracks[k + 1].finished && !stop ? tracks[k + 1].data : ParkedStream();
  return 1;
}

void CSong::ResetChannels() {
  for (int i = 0; i < voiceCount; ++i) StoreShared(voices[i].state, VoiceStateFree);
  conductor.Setup(-1, 4);
  for (int k = 0; k < channelCount; ++k) {
    TrackRecord* track = GetTrack(k + 1);
    if (track && track->finished)
      channels[k].Setup(-1, 4);
    else
      channels[k].ForgetVoices();  // their voices were just freed
  }
  auxChannel.ForgetVoices();
}

int CSong::SetTrack(int channel, int track) {
  TrackRecord* t = GetTrack(track);
  CChannel* c = channel < 0 ? &conductor : GetChannel(channel);
  if (!t || !c) return 0;
  c->stream = t->data;
  return 1;
}

int CSong::SetFadeOut(int on, int stepMs, int) {
  fadeOn = on;
  // A fade step every stepMs milliseconds, at least every frame.
  int64_t frames = int64_t(stepMs) * OutputRate / 1000;
  fadeStep = fadeCountdown = int32_t(std::clamp<int64_t>(frames, 1, INT32_MAX));
  return 1;
}

void CSong::FadeStep() {
  if (conductor.expression > 0) {
    conductor.expression -= 1;
  } else {
    Rewind(1);
    fadeOn = 0;
  }
}

void CSong::SetAmplify(double value) {
  amplify = value;
  double v = 2147483647.0 / value * 0.125;
  // No amplification gives the loudest setting, never an undefined conversion.
  int32_t sent = !(v < 2147483647.0) ? INT32_MAX : v < 0 ? 0 : int32_t(v);
  for (int i = 0; i < attachmentCount; ++i)
    if (attachments[i].info.proc) attachments[i].Message(nullptr, AttachMsgAmplify, sent, 0);
  amplifySet = 1;
}

int CSong::LoadMasterEffect(const char* name, int) {
  if (!name) {
    masterEffect.Unload();
    return 0;
  }
  int result = masterEffect.Load(name);
  masterEffect.Bind(-1, masterSlot);
  return result;
}

int CSong::LoadEffect(int i, const char* path) {
  masterSlot.Unbind();
  if (i < 0 || i >= effectCount || !effects[i].Load(path)) return 0;
  effects[i].Bind(-1, masterSlot);
  return 1;
}

int CSong::LoadAttachment(int i, const char* path) {
  if (i < 0 || i >= attachmentCount) return 0;
  return attachments[i].Load(path);
}

void CSong::WaitIdle(int ms) {
  while (busy.load()) std::this_thread::sleep_for(std::chrono::milliseconds(std::max(ms, 1)));
}

int CSong::SendLoaderMessage(int message, intptr_t a, intptr_t b) {
  return HasStreamingLoader() ? LoaderSend(message, a, b) : 0;
}
