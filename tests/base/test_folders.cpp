// The folder of a path, a name in a folder and the program's own folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "base/Folders.h"
#include "support/TestPaths.h"

namespace {

// Each case pairs a path with the folder FolderOf must give: a trailing slash is dropped but the
// root stays "/", a bare name or an empty path gives ".", and a backslash is read as part of a
// name rather than as a separator.
TEST(Folders, FolderOfAPath) {
  const struct {
    const char* path;
    const char* folder;
  } cases[] = {
      {"a/b/c.txt", "a/b"}, {"/c.txt", "/"}, {"c.txt", "."},    {"/a/b/", "/a/b"},
      {"/", "/"},           {"", "."},       {"a\\b.txt", "."},  // '\' is part of a name here
  };
  for (const auto& c : cases) EXPECT_EQ(FolderOf(c.path), c.folder) << c.path;
}

// Joining adds a slash only when the folder does not already end in one, so "/" with "x" gives
// "/x", not "//x". The last two cases feed FolderOf's result straight into InFolder, so the two
// must agree on the root.
TEST(Folders, NameInAFolderTakesOneSlash) {
  const struct {
    std::string folder;
    const char* name;
    const char* path;
  } cases[] = {
      {".", "x", "./x"},
      {"/", "x", "/x"},
      {"/a", "x", "/a/x"},
      {"/a/", "x", "/a/x"},
      {FolderOf("/a/b.txt"), "c.txt", "/a/c.txt"},
      {FolderOf("/b.txt"), "c.txt", "/c.txt"},
  };
  for (const auto& c : cases) EXPECT_EQ(InFolder(c.folder, c.name), c.path) << c.folder << " " << c.name;
}

TEST(Folders, TheProgramsOwnFolderHoldsTheTestProgram) {
  const std::string folder = ProgramDirectory();
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder[0], '/');
  EXPECT_NE(folder.back(), '/');
  // std::filesystem::equivalent compares the two folders by file identity, so another spelling of
  // the same folder still passes; it throws if either name does not exist.
  EXPECT_TRUE(std::filesystem::equivalent(folder, tolvtest::TestDir())) << folder;
}

}  // namespace
