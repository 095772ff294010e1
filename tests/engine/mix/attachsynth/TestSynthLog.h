#pragma once
// What the test synth library saw, read by the tests through its export
// TestSynthGetLog.
#include <cstdint>

struct TestSynthLog {
  int32_t attach, detach, noteOn, noteOff, pitch, control, amplify, render;
  int32_t lastControlA, lastControlB, lastAmplify, framesRendered;
  const void* lastVoice;
};

typedef TestSynthLog* (*TestSynthGetLogFn)();

// Every frame the synth adds outVolume x this to both sides.
constexpr int32_t TestSynthLevel = 100;
