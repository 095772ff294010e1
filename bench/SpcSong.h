#pragma once
// The benchmark's SPC song: a whole SPC file whose program is a small sound
// driver of the usual kind. It waits for timer 0 (MOV Y,$FD; BEQ, about 222
// counts a second), checks port 0 for a command, then steps eight voices
// through their note patterns, writing pitches, key-offs and key-ons to the
// DSP; the samples are BRR loops it carries (saw, square, sine, noise).
#include <cstdint>
#include <vector>

// The 66048-byte file.
std::vector<uint8_t> WriteSpcSong();
