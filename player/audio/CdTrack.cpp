/*
 * Opens the CD device, switches it to track-based time, plays from track to track+1 and always
 * closes the device afterwards.
 */
#include "player/audio/CdTrack.h"

#include "platform/cd/CdAudio.h"

int32_t PlayCdTrack(ICdAudio& cd, intptr_t notifyWindow, int32_t track) {
  int32_t device = 0;
  int32_t error = cd.Open("cdaudio", &device);
  if (error) return error;
  error = cd.SetTimeFormat(device, CdTimeFormatTmsf);
  if (!error) error = cd.Play(device, notifyWindow, uint32_t(track) & 0xFF, uint32_t(track + 1) & 0xFF);
  cd.Close(device);
  return error;
}
