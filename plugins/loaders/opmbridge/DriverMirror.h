#pragma once
// The MDX driver's channel state copied into the song's live device, so
// that meters and the song status viewer show what the driver plays. The
// song's channels are suspended: nothing of this is rendered.
#include <cstdint>

#include "plugins/loaders/opmbridge/DriverReply.h"

class ILiveDevice;

// The key-on counters last seen per channel.
struct MirrorMemory {
  int32_t keyOnCounter[MdxDriverChannels] = {};
};

// The pitch offset of a voice: (semitone of the OPM key code - note) x
// 8192 / 12 + fine x 10, clamped to 32 bits.
int32_t OpmPitchOffset(int32_t keyCode, int32_t note, int32_t fine);
// The channel volume a record shows, 0..255.
int32_t MirrorLevel(const MdxDriverChannel& record);

// The song the driver's state is mirrored into: 16 channels of one voice,
// 99 placeholder instruments "OPM INST.", channels suspended, amplification 1.
void SetupOpmDevice(ILiveDevice* device);

// Channels 0 .. table.channelCount - 1 of device take the records' state.
void MirrorDriverState(ILiveDevice* device, const DriverStatusTable& table, MirrorMemory& memory);
