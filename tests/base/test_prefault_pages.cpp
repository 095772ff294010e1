// Faulting pages in ahead of their writes: what is in them stays.
#include <gtest/gtest.h>

#include <sys/mman.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "base/PrefaultPages.h"

namespace {

constexpr size_t kPage = 4096;

// Pages already written (on the heap and in a mapping of their own), a
// block that starts and ends inside a page, and untouched pages of a fresh
// mapping: each keeps its bytes, and the untouched ones read as zeros.
TEST(PrefaultPages, KeepsWhatThePagesHold) {
  struct Case {
    size_t offset;
    size_t bytes;
  };
  const Case cases[] = {{0, 16 * kPage}, {100, 10 * kPage + 7}, {kPage - 1, 2}, {3, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "offset " << c.offset << " bytes " << c.bytes);
    std::vector<uint8_t> heap(c.offset + c.bytes + kPage);
    for (size_t i = 0; i < heap.size(); ++i) heap[i] = uint8_t(i * 7 + 1);
    const std::vector<uint8_t> before = heap;
    PrefaultPages(heap.data() + c.offset, c.bytes);
    EXPECT_EQ(heap, before);

    const size_t mapped = 20 * kPage;
    void* map = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(map, MAP_FAILED);
    uint8_t* bytes = static_cast<uint8_t*>(map);
    for (size_t i = 0; i < mapped / 2; ++i) bytes[i] = uint8_t(i * 13 + 5);
    PrefaultPages(bytes + c.offset, mapped - c.offset);
    bool kept = true, zero = true;
    for (size_t i = 0; i < mapped / 2; ++i) kept = kept && bytes[i] == uint8_t(i * 13 + 5);
    for (size_t i = mapped / 2; i < mapped; ++i) zero = zero && bytes[i] == 0;
    EXPECT_TRUE(kept);
    EXPECT_TRUE(zero);
    ::munmap(map, mapped);
  }
}

}  // namespace
