// The command record as designed for a 32-bit target: PlayerCommand 12,
// and the queue's operation table pointer as its first word.
#include <cstddef>

#include "CCommandQueue.h"

static_assert(sizeof(void*) == 4, "compiled for a 32-bit target");

static_assert(sizeof(PlayerCommand) == 12);
static_assert(offsetof(PlayerCommand, type) == 0);
static_assert(offsetof(PlayerCommand, param1) == 4);
static_assert(offsetof(PlayerCommand, param2) == 8);

static_assert(CommandQueueSlotCount == 6 && SlotQueuePost == 4 && SlotQueuePostSetEffect == 5);
static_assert(sizeof(CCommandQueue) == sizeof(void*), "only the table pointer");
