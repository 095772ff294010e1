#pragma once
// A CD audio backend for tests: a drive that records every call, keeps
// count of open devices and fails the step it is told to.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/cd/CdAudio.h"

class FakeCdAudio final : public ICdAudio {
 public:
  enum Step { None, AtOpen, AtSetTimeFormat, AtPlay };

  int32_t Open(const char* type, int32_t* device) override;
  int32_t SetTimeFormat(int32_t device, int32_t format) override;
  int32_t Play(int32_t device, intptr_t notifyWindow, uint32_t from, uint32_t to) override;
  int32_t Close(int32_t device) override;

  Step failAt = None;
  int32_t error = CdAudioNotReady;  // what the failing step answers
  int32_t openDevices = 0;
  std::vector<std::string> calls;  // "open cdaudio", "set 10", "play F T", "close"
  intptr_t lastNotify = 0;
};
