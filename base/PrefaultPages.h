#pragma once
// Faulting in at one go the pages of a block that is about to be written
// whole: one request costs the kernel much less than a fault at the first
// touch of each page, which on a virtual machine is tens of microseconds.
#include <cstddef>

// Asks for the whole pages inside [p, p + bytes) to be made present and
// writable; the contents are left as they are. Nothing when the kernel
// cannot (the pages are then faulted in at their first touch as usual).
void PrefaultPages(void* p, size_t bytes);
