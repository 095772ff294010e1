/*
 * Plays a scripted drive: each call is logged to calls, the step named by failAt returns error,
 * and openDevices rises on a successful Open and falls on every Close.
 */
#include "support/platform/FakeCdAudio.h"

int32_t FakeCdAudio::Open(const char* type, int32_t* device) {
  calls.push_back(std::string("open ") + (type ? type : ""));
  if (failAt == AtOpen) return error;
  ++openDevices;
  *device = 1;
  return CdAudioOk;
}

int32_t FakeCdAudio::SetTimeFormat(int32_t, int32_t format) {
  calls.push_back("set " + std::to_string(format));
  return failAt == AtSetTimeFormat ? error : CdAudioOk;
}

int32_t FakeCdAudio::Play(int32_t, intptr_t notifyWindow, uint32_t from, uint32_t to) {
  calls.push_back("play " + std::to_string(from) + " " + std::to_string(to));
  lastNotify = notifyWindow;
  return failAt == AtPlay ? error : CdAudioOk;
}

int32_t FakeCdAudio::Close(int32_t) {
  calls.push_back("close");
  --openDevices;
  return CdAudioOk;
}
