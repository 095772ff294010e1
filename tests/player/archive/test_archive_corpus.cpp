// A real song inside an archive: a corpus MOD zipped by the test is
// extracted into the private folder, loads through the loader registry and
// is deleted afterwards; the deletion touches only extracted files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>
#include <string>

#include "LoaderInfo.h"
#include "engine/song/Song.h"
#include "loading/LoaderList.h"
#include "player/archive/ArchiveFixtures.h"

namespace {

using namespace archivetest;

class ArchiveCorpus : public PrivateFolderTest {};

TEST_F(ArchiveCorpus, ZippedModLoadsAndIsDeletedAfterwards) {
  const std::string song = ReadFile(tolvtest::CorpusDir() + "/mod/AnarchyMenu1.mod");
  ASSERT_GT(song.size(), 1000u);
  const std::string zip =
      WriteZipWithLibarchive(Src("songs.zip"), {{"readme.txt", "hello"}, {"music/Anarchy.MOD", song}});

  char out[ArchiveOutSize];
  ASSERT_EQ(ExtractArchiveMember(MemberSpec(zip, "music/Anarchy.MOD").c_str(), out), out);
  EXPECT_EQ(std::string(out), folder_ + "music/Anarchy.MOD");

  auto list = std::make_unique<CLoaderList>();
  ASSERT_EQ(list->AddExtension("mod", "loadmod"), 1);
  auto loaded = std::make_unique<CSong>();
  EXPECT_EQ(list->OpenSong(loaded.get(), out, 0, LoadFlagAll), 0);

  EXPECT_EQ(RemoveExtractedFile(out), 1);
  struct stat st;
  EXPECT_NE(lstat(out, &st), 0);
  EXPECT_EQ(RemoveExtractedFile(out), 0);  // already gone

  // A failed extraction leaves nothing to delete and the load fails.
  char failed[ArchiveOutSize];
  EXPECT_EQ(ExtractArchiveMember(MemberSpec(zip, "music/missing.mod").c_str(), failed), nullptr);
  EXPECT_EQ(list->OpenSong(loaded.get(), failed, 0, LoadFlagAll), 1);
}

TEST_F(ArchiveCorpus, OnlyRegularFilesInsideTheFolderAreDeleted) {
  const std::string outside = WriteFile(Src("keep.mod"), "keep");
  EXPECT_EQ(RemoveExtractedFile(outside.c_str()), 0);
  const std::string sneaky = folder_ + "../../src/keep.mod";
  EXPECT_EQ(RemoveExtractedFile(sneaky.c_str()), 0);
  EXPECT_EQ(ReadFile(outside), "keep");
  ASSERT_EQ(mkdir((folder_ + "sub").c_str(), 0700), 0);
  EXPECT_EQ(RemoveExtractedFile((folder_ + "sub").c_str()), 0);
  ASSERT_EQ(symlink(outside.c_str(), (folder_ + "link.mod").c_str()), 0);
  EXPECT_EQ(RemoveExtractedFile((folder_ + "link.mod").c_str()), 0);
  EXPECT_EQ(RemoveExtractedFile(folder_.c_str()), 0);
  EXPECT_EQ(RemoveExtractedFile(nullptr), 0);
  const std::string inside = WriteFile(folder_ + "sub/x.mod", "x");
  EXPECT_EQ(RemoveExtractedFile(inside.c_str()), 1);
  EXPECT_EQ(ReadFile(outside), "keep");
}

}  // namespace
