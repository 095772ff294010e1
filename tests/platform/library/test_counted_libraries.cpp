// The layer that opens a library once for all its users: each user owns it
// as if it had opened it alone (the last Close lets it go below), a name is
// looked up once, and misses are remembered only while asked to.
#include <gtest/gtest.h>

#include "platform/library/CountedLibraries.h"
#include "support/platform/FakeLibraries.h"

namespace {

int Entry() { return 1; }

TEST(CountedLibraries, OneOpenBelowForEveryUserAndTheLastCloseLetsItGo) {
  FakeLibraries below;
  below.Add("a.so", {{"GetInfo", reinterpret_cast<void*>(&Entry)}});
  below.Add("b.so");
  CountedLibraries layer(below);
  ModuleHandle a = layer.Open("a.so");
  ASSERT_NE(a, nullptr);
  for (int i = 0; i < 99; ++i) ASSERT_EQ(layer.Open("a.so"), a);
  EXPECT_EQ(below.TotalAsks(), 1);
  EXPECT_EQ(below.OpenCount("a.so"), 1);
  EXPECT_EQ(layer.Users(a), 100);
  EXPECT_EQ(layer.Symbol(a, "GetInfo"), reinterpret_cast<void*>(&Entry));
  // Other search folders may find another file: asked again.
  EXPECT_EQ(layer.Open("a.so", {"elsewhere"}), a);
  EXPECT_EQ(below.TotalAsks(), 2);
  EXPECT_EQ(below.OpenCount("a.so"), 2);
  for (int i = 0; i < 100; ++i) layer.Close(a);
  EXPECT_EQ(below.OpenCount("a.so"), 1) << "the user under the other name still holds it";
  layer.Close(a);
  EXPECT_EQ(below.OpenCount("a.so"), 0);
  EXPECT_EQ(layer.Users(a), 0);
  EXPECT_EQ(layer.Symbol(a, "GetInfo"), nullptr);
  layer.Close(a);  // not held: nothing happens
  EXPECT_EQ(below.TotalCloses(), 2);
  // Once let go, an Open opens it again; what is held at the end goes too.
  EXPECT_EQ(layer.Open("a.so"), a);
  ModuleHandle b = layer.Open("b.so");
  EXPECT_NE(b, nullptr);
  {
    CountedLibraries other(below);
    EXPECT_NE(other.Open("b.so"), nullptr);
  }
  EXPECT_EQ(below.OpenCount("b.so"), 1);
}

TEST(CountedLibraries, MissesAreRememberedOnlyWhileAskedTo) {
  FakeLibraries below;
  CountedLibraries layer(below);
  EXPECT_EQ(layer.Open("late.so"), nullptr);
  EXPECT_EQ(layer.Open("late.so"), nullptr);
  EXPECT_EQ(below.TotalAsks(), 2);
  layer.RememberMisses(true);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(layer.Open("late.so"), nullptr);
  EXPECT_EQ(below.TotalAsks(), 3);
  below.Add("late.so");
  EXPECT_EQ(layer.Open("late.so"), nullptr) << "still remembered";
  layer.RememberMisses(false);
  EXPECT_NE(layer.Open("late.so"), nullptr);
}

// Each library is looked up and let go in the layer it was opened through.
TEST(CountedLibraries, ALibraryStaysWithTheLayerBelowItCameFrom) {
  FakeLibraries first, second;
  first.Add("x.so", {{"GetInfo", reinterpret_cast<void*>(&Entry)}});
  second.Add("x.so");
  CountedLibraries layer(first);
  ModuleHandle one = layer.Open("x.so");
  layer.SetBelow(second);
  ModuleHandle two = layer.Open("x.so");
  ASSERT_NE(one, nullptr);
  ASSERT_NE(two, nullptr);
  EXPECT_NE(one, two);
  EXPECT_EQ(layer.Symbol(one, "GetInfo"), reinterpret_cast<void*>(&Entry));
  EXPECT_EQ(layer.Symbol(two, "GetInfo"), nullptr);
  layer.Close(one);
  EXPECT_EQ(first.OpenCount("x.so"), 0);
  EXPECT_EQ(second.OpenCount("x.so"), 1);
}

}  // namespace
