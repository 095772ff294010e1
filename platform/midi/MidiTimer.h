#pragma once
// Periodic timers on threads of their own, for the MIDI backends: each
// calls its routine at fixed deadlines every period (no drift) until it is
// stopped; stopping joins the thread.
#include <cstdint>

#include "platform/midi/MidiOutSystem.h"

int32_t StartMidiTimer(int periodMs, MidiTimerProc proc, void* context);
void StopMidiTimer(int32_t id);
