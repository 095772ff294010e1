/*
 * Rounds a block inward to whole pages and asks the kernel to populate them writable, ignoring any
 * refusal.
 */
#include "PrefaultPages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23  // Linux 5.14
#endif

void PrefaultPages(void* p, size_t bytes) {
  static const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
  // Example, 4096-byte pages: p = 0x1010, bytes = 0x3000 gives begin 0x2000 and end 0x4000, so two
  // pages.
  const uintptr_t begin = (uintptr_t(p) + page - 1) & ~(page - 1);
  const uintptr_t end = (uintptr_t(p) + bytes) & ~(page - 1);
  if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
}
