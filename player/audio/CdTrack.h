#pragma once
// Starts a track of an audio CD (the key F10 plays track 1) on the CD
// backend given (the CD-ROM drive); without a drive the call fails as on a
// machine without one.
#include <cstdint>

class ICdAudio;

// Opens cd's "cdaudio" device, plays from the start of track (its low byte)
// to the start of the next track, telling notifyWindow when it ends, and
// closes the device again. 0, or the device's error code; no device is
// left open either way.
int32_t PlayCdTrack(ICdAudio& cd, intptr_t notifyWindow, int32_t track);
