// What becomes of an extracted archive member after its load: deleted at
// once, or kept for a streaming loader until the next open begins.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>

#include "player/archive/ArchiveFixtures.h"
#include "player/archive/ExtractedMember.h"
#include "player/archive/TempFolder.h"

namespace {

// lstat rather than stat, so a symbolic link counts as existing even if its target does not.
bool Exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

class ExtractedMember : public testing::Test {
 protected:
  // Members are made inside this private folder because Settle only deletes files inside it.
  void SetUp() override { ASSERT_NE(CreateTempFolder(scratch.Path().c_str()), nullptr); }
  void TearDown() override {
    // Release goes first so a kept member is deleted before the folder is removed.
    extracted.Release();
    RemoveTempFolder();
  }
  std::string Member(const std::string& name) {
    const std::string path = std::string(TempFolder()) + name;
    std::ofstream(path) << "song";
    return path;
  }
  archivetest::ScratchFolder scratch{"extracted"};
  CExtractedMember extracted;
};

TEST_F(ExtractedMember, DeletedAfterAConvertingLoad) {
  const std::string song = Member("a.mod");
  // false deletes the member at once and keeps nothing.
  extracted.Settle(song.c_str(), false);
  EXPECT_FALSE(Exists(song));
  EXPECT_EQ(extracted.Kept(), "");
}

TEST_F(ExtractedMember, KeptForAStreamingLoaderUntilTheNextOpen) {
  const std::string song = Member("a.mdx");
  // true keeps the file until Release or the next Settle.
  extracted.Settle(song.c_str(), true);
  EXPECT_TRUE(Exists(song)) << "the driver is only starting to read it";
  EXPECT_EQ(extracted.Kept(), song);
  extracted.Release();  // the next open begins
  EXPECT_FALSE(Exists(song));
  EXPECT_EQ(extracted.Kept(), "");
}

TEST_F(ExtractedMember, OnlyOneFileIsKept) {
  const std::string first = Member("a.mdx"), second = Member("b.zms"), third = Member("c.mod");
  extracted.Settle(first.c_str(), true);
  // Keeping a second file deletes the first.
  extracted.Settle(second.c_str(), true);  // an open that did not release first
  EXPECT_FALSE(Exists(first));
  EXPECT_TRUE(Exists(second));
  // Settling without keeping deletes both the file kept earlier and the new one.
  extracted.Settle(third.c_str(), false);
  EXPECT_FALSE(Exists(second));
  EXPECT_FALSE(Exists(third));
  // The same member extracted again and kept again stays.
  const std::string again = Member("a.mdx");
  extracted.Settle(again.c_str(), true);
  // Settling the path that is already kept does not delete it.
  extracted.Settle(again.c_str(), true);
  EXPECT_TRUE(Exists(again));
}

TEST_F(ExtractedMember, NothingOutsideThePrivateFolderIsDeleted) {
  const std::string outside = scratch.Path() + "/outside.mdx";
  std::ofstream(outside) << "song";
  // A path outside the private folder is never deleted, by Settle or by Release.
  extracted.Settle(outside.c_str(), false);
  EXPECT_TRUE(Exists(outside));
  extracted.Settle(outside.c_str(), true);
  extracted.Release();
  EXPECT_TRUE(Exists(outside));
  // A null path leaves nothing kept.
  extracted.Settle(nullptr, false);
  EXPECT_EQ(extracted.Kept(), "");
}

}  // namespace
