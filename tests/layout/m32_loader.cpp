// The loader records as designed for a 32-bit target: LoaderInfo 28,
// SampleDesc 44, LoaderFileInfo 520.
#include <cstddef>

#include "CSoundDevice.h"
#include "LoaderInfo.h"
#include "SampleDesc.h"

// Pointer fields below are counted as four bytes.
static_assert(sizeof(void*) == 4, "compiled for a 32-bit target");

// Seven consecutive four-byte words, version through streaming.
static_assert(sizeof(LoaderInfo) == 28);
static_assert(offsetof(LoaderInfo, version) == 0);
static_assert(offsetof(LoaderInfo, title) == 4);
static_assert(offsetof(LoaderInfo, name) == 8);
static_assert(offsetof(LoaderInfo, infoText) == 12);
static_assert(offsetof(LoaderInfo, extensions) == 16);
static_assert(offsetof(LoaderInfo, proc) == 20);
static_assert(offsetof(LoaderInfo, streaming) == 24);

// Eleven consecutive four-byte fields, with the data pointer last at 40.
static_assert(sizeof(SampleDesc) == 44);
static_assert(offsetof(SampleDesc, bits) == 0);
static_assert(offsetof(SampleDesc, channels) == 4);
static_assert(offsetof(SampleDesc, length) == 8);
static_assert(offsetof(SampleDesc, baseNote) == 12);
static_assert(offsetof(SampleDesc, rate) == 16);
static_assert(offsetof(SampleDesc, reserved1) == 20);
static_assert(offsetof(SampleDesc, reserved2) == 24);
static_assert(offsetof(SampleDesc, loopMode) == 28);
static_assert(offsetof(SampleDesc, loopStart) == 32);
static_assert(offsetof(SampleDesc, loopEnd) == 36);
static_assert(offsetof(SampleDesc, data) == 40);

// title spans 256 bytes (4 to 259). path runs from 264 to the end, which is another 256 bytes.
static_assert(sizeof(LoaderFileInfo) == 520);
static_assert(offsetof(LoaderFileInfo, formatId) == 0);
static_assert(offsetof(LoaderFileInfo, title) == 4);
static_assert(offsetof(LoaderFileInfo, channels) == 260);
static_assert(offsetof(LoaderFileInfo, path) == 264);

// The argument and result words of the loader procedure are 32 bits wide.
static_assert(sizeof(intptr_t) == 4);
// The device table has 60 slots, so SlotSetVoiceFrequency at 59 is the last index. The other three
// slot numbers are pinned alongside it.
static_assert(DeviceSlotCount == 60 && SlotSetAmplify == 48 && SlotSetVoiceFrequency == 59 &&
              SlotGetTrackLength == 54);
