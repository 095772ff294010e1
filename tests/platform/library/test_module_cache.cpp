// The library cache: one load per base name, counted users, failures that
// leave no trace. Libraries come from an in-memory fake here; the plug-in
// test folder loads a real one.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/library/ModuleCache.h"
#include "support/platform/FakeLibraries.h"

namespace {

int EntryFunction() { return 7; }

class ModuleCacheTest : public testing::Test {
 protected:
  void SetUp() override {
    libs.Add("plugins/Surround.efctplug", {{"GetInfo", reinterpret_cast<void*>(&EntryFunction)}});
    libs.Add("other/SURROUND.EFCTPLUG");
    for (int i = 0; i < 5; ++i) libs.Add("lib" + std::to_string(i) + ".hsp");
  }
  FakeLibraries libs;
  CModuleCache cache{libs};
};

TEST_F(ModuleCacheTest, SameBaseNameIgnoringCaseIsLoadedOnce) {
  ModuleHandle a = cache.Load("plugins/Surround.efctplug");
  ASSERT_NE(a, nullptr);
  ModuleHandle b = cache.Load("other\\SURROUND.EFCTPLUG");
  EXPECT_EQ(a, b);
  EXPECT_EQ(cache.GetCount(), 1);
  EXPECT_EQ(cache.GetEntry(0)->refCount, 2);
  EXPECT_STREQ(cache.GetEntry(0)->baseName, "Surround.efctplug");
  EXPECT_EQ(libs.TotalOpens(), 1);
  EXPECT_EQ(cache.GetProc(a, "GetInfo"), reinterpret_cast<void*>(&EntryFunction));
  EXPECT_EQ(cache.GetProc(a, "Missing"), nullptr);
}

TEST_F(ModuleCacheTest, CapacityGrowsByFour) {
  EXPECT_EQ(cache.GetCapacity(), 0);
  for (int i = 0; i < 5; ++i) {
    ASSERT_NE(cache.Load(("lib" + std::to_string(i) + ".hsp").c_str()), nullptr);
    EXPECT_EQ(cache.GetCapacity(), i < 4 ? 4 : 8);
  }
  EXPECT_EQ(cache.GetCount(), 5);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(cache.GetEntry(i)->refCount, 1);
}

TEST_F(ModuleCacheTest, ReleaseKeepsTheLibraryLoaded) {
  ModuleHandle m = cache.Load("lib0.hsp");
  cache.Load("lib0.hsp");
  EXPECT_EQ(cache.Release(m), 1);
  EXPECT_EQ(cache.Release(m), 1);
  EXPECT_EQ(cache.GetEntry(0)->refCount, 0);
  EXPECT_EQ(libs.OpenCount("lib0.hsp"), 1);
  EXPECT_EQ(cache.Release(m), 1);  // never below zero
  EXPECT_EQ(cache.GetEntry(0)->refCount, 0);
  EXPECT_EQ(cache.Load("LIB0.HSP"), m);
  EXPECT_EQ(cache.GetEntry(0)->refCount, 1);
  int dummy;
  EXPECT_EQ(cache.Release(&dummy), 1);  // not cached: nothing changes
  EXPECT_EQ(cache.GetEntry(0)->refCount, 1);
}

TEST_F(ModuleCacheTest, FailedLoadsAddNothing) {
  EXPECT_EQ(cache.Load("missing.hsp"), nullptr);
  EXPECT_EQ(cache.Load(""), nullptr);
  EXPECT_EQ(cache.Load(nullptr), nullptr);
  EXPECT_EQ(cache.Load("dir/"), nullptr);
  const std::string longName(200, 'a');
  libs.Add(longName);
  EXPECT_EQ(cache.Load(longName.c_str()), nullptr);  // would not fit its entry
  EXPECT_EQ(cache.GetCount(), 0);
  EXPECT_EQ(cache.GetCapacity(), 0);
}

// baseName holds 127 bytes and the terminator: a longer base name is
// refused before the layer below is asked, whatever folder it is in. Past
// the field lie only the entry's padding and then its handle, where a
// terminator one byte too far would go unnoticed by the address sanitizer.
TEST_F(ModuleCacheTest, BaseNamesUpTo127BytesFitTheirEntry) {
  const struct {
    size_t bytes;
    bool taken;
  } cases[] = {{126, true}, {127, true}, {128, false}, {129, false}};
  ASSERT_NE(cache.Load("lib0.hsp"), nullptr);  // the table's first slots exist now
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    const std::string base(c.bytes, char('a' + c.bytes % 26));
    libs.Add("dir/" + base);
    const int opens = libs.TotalOpens(), count = cache.GetCount();
    // The slot it would take, while the table has one.
    const auto* slot = count < cache.GetCapacity() ? cache.GetEntry(count - 1) + 1 : nullptr;
    unsigned char next[sizeof(CModuleCache::Entry)] = {};
    if (slot) std::memcpy(next, slot, sizeof next);
    ModuleHandle m = cache.Load(("dir/" + base).c_str());
    if (!c.taken) {
      EXPECT_EQ(m, nullptr);
      EXPECT_EQ(libs.TotalOpens(), opens);
      EXPECT_EQ(cache.GetCount(), count);
      if (slot) {
        EXPECT_EQ(std::memcmp(next, slot, sizeof next), 0) << "nothing written";
      }
      continue;
    }
    ASSERT_NE(m, nullptr);
    const CModuleCache::Entry* e = cache.GetEntry(count);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(std::string(e->baseName, strnlen(e->baseName, sizeof e->baseName)), base);
    EXPECT_EQ(e->module, m);
    EXPECT_EQ(e->refCount, 1);
    // The whole name is compared: the same base name in capitals is this one.
    std::string upper = base;
    for (char& ch : upper) ch = char(ch - 'a' + 'A');
    EXPECT_EQ(cache.Load(("other/" + upper).c_str()), m);
    EXPECT_EQ(libs.TotalOpens(), opens + 1);
  }
}

TEST_F(ModuleCacheTest, FreeAllUnloadsEachLibraryOnceAndForgetsIt) {
  ModuleHandle m = cache.Load("lib1.hsp");
  cache.Load("lib1.hsp");
  cache.Load("lib2.hsp");
  cache.FreeAll();
  EXPECT_EQ(libs.TotalCloses(), 2);
  EXPECT_EQ(libs.OpenCount("lib1.hsp"), 0);
  EXPECT_EQ(cache.GetCount(), 0);
  // A load afterwards opens the library again instead of a freed handle.
  EXPECT_EQ(cache.Load("lib1.hsp"), m);
  EXPECT_EQ(libs.OpenCount("lib1.hsp"), 1);
}

}  // namespace
