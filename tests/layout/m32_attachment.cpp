// The voice-renderer record keeps its designed 32-bit layout.
#include <cstddef>

#include "AttachmentInfo.h"

// The record is 96 bytes; reserved28 runs from offset 28 to 87, and render and proc take the last
// two four-byte words.
static_assert(sizeof(AttachmentInfo) == 96);
static_assert(offsetof(AttachmentInfo, size) == 0);
static_assert(offsetof(AttachmentInfo, name) == 12);
static_assert(offsetof(AttachmentInfo, author) == 16);
static_assert(offsetof(AttachmentInfo, description) == 20);
static_assert(offsetof(AttachmentInfo, flags) == 24);
static_assert(offsetof(AttachmentInfo, reserved28) == 28);
static_assert(offsetof(AttachmentInfo, render) == 88);
static_assert(offsetof(AttachmentInfo, proc) == 92);
// The message codes are checked in the same build as the layout, so changing any of the three
// values fails compilation.
static_assert(AttachMsgControl == 256 && AttachMsgPitch == 48 && AttachMsgAmplify == 16);
