// The effect records as designed for a 32-bit target.
#include <cstddef>

#include "EffectInfo.h"
#include "EffectPluginRecord.h"
#include "EffectSlotRecord.h"

// The offsets below assume four-byte pointers.
static_assert(sizeof(void*) == 4, "compiled for a 32-bit target");
// proc is the seventh four-byte word, and reserved fills the remaining 24 bytes, from 28 to 51.
static_assert(sizeof(EffectInfo) == 52);
static_assert(offsetof(EffectInfo, size) == 0);
static_assert(offsetof(EffectInfo, reserved0) == 4);
static_assert(offsetof(EffectInfo, reserved1) == 8);
static_assert(offsetof(EffectInfo, name) == 12);
static_assert(offsetof(EffectInfo, author) == 16);
static_assert(offsetof(EffectInfo, description) == 20);
static_assert(offsetof(EffectInfo, proc) == 24);
static_assert(offsetof(EffectInfo, reserved) == 28);

// params spans 36 bytes (24 to 59). reserved2 is the single final byte, at the odd offset 87.
static_assert(sizeof(EffectExportInfo) == 88);
static_assert(offsetof(EffectExportInfo, name) == 12);
static_assert(offsetof(EffectExportInfo, author) == 16);
static_assert(offsetof(EffectExportInfo, description) == 20);
static_assert(offsetof(EffectExportInfo, params) == 24);
static_assert(offsetof(EffectExportInfo, paramNames) == 60);
static_assert(offsetof(EffectExportInfo, reserved2) == 87);

// Only the totals are pinned here. SongRecord's masterSlot and masterEffect gaps match these two
// sizes, 32 and 820.
static_assert(sizeof(EffectSlotRecord) == 32);
static_assert(sizeof(EffectPluginRecord) == 820);
