// The bounded opener refuses every file that is not a regular file within
// its limit, before reading a byte, and never blocks.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/BoundedFile.h"
#include "base/LastError.h"
#include "support/TestPaths.h"

namespace {

// Each test has a folder of its own: ctest runs them side by side.
std::string Scratch() {
  std::string dir = tolvtest::TestDir() + "/bounded_file_" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name();
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

TEST(BoundedFile, ReadsARegularFileWhole) {
  const std::string path = Scratch() + "/a.bin";
  std::ofstream(path, std::ios::binary) << "hello";
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(ReadBoundedFile(path.c_str(), 5, bytes));
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "hello");
  FILE* f = OpenBoundedStream(path.c_str(), 5);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(std::fgetc(f), 'h');
  std::fclose(f);
}

// Reads at an offset leave the position where it was; one past the end is
// a short read that names the file.
TEST(BoundedFile, ReadsPiecesAtOffsets) {
  const std::string path = Scratch() + "/a.bin";
  std::ofstream(path, std::ios::binary) << "0123456789";
  CBoundedFile file;
  ASSERT_TRUE(file.Open(path.c_str(), 10));
  char piece[4] = {};
  ASSERT_TRUE(file.ReadAt(6, piece, 4));
  EXPECT_EQ(std::string(piece, 4), "6789");
  ASSERT_TRUE(file.Read(piece, 2));
  EXPECT_EQ(std::string(piece, 2), "01");
  EXPECT_TRUE(file.ReadAt(10, piece, 0));
  EXPECT_FALSE(file.ReadAt(8, piece, 4));
  EXPECT_NE(file.Error().find("a.bin"), std::string::npos) << file.Error();
}

TEST(BoundedFile, RefusesWhatIsNotAPlainFileWithinItsLimit) {
  const std::string dir = Scratch();
  const std::string fifo = dir + "/pipe.mod";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string sparse = dir + "/huge.it";
  {
    FILE* f = std::fopen(sparse.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(ftruncate(fileno(f), off_t(2) << 30), 0);
    std::fclose(f);
  }
  const std::string small = dir + "/six.txt";
  std::ofstream(small) << "sixsix";
  struct Case {
    std::string path;
    uint64_t limit;
    const char* why;
  } cases[] = {
      {fifo, FileLimit::Song, "not a regular file"},
      {"/dev/zero", FileLimit::Song, "not a regular file"},
      {dir, FileLimit::Song, "is a directory"},
      {sparse, FileLimit::Song, "too large"},
      {small, 5, "too large"},
      {dir + "/missing.xm", FileLimit::Song, "No such file"},
      {"", FileLimit::Song, "no file name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_FALSE(ReadBoundedFile(c.path.c_str(), c.limit, bytes, &error));
    EXPECT_TRUE(bytes.empty());
    EXPECT_NE(error.find(c.why), std::string::npos) << error;
    if (!c.path.empty()) {
      EXPECT_EQ(error.rfind(c.path, 0), 0u) << "names the file: " << error;
    }
    EXPECT_EQ(LastError(FailureSource::File), error);
    EXPECT_EQ(OpenBoundedStream(c.path.c_str(), c.limit), nullptr);
    // Only a name under which nothing exists sends a search on to the next folder.
    CBoundedFile file;
    EXPECT_FALSE(file.Open(c.path.c_str(), c.limit));
    EXPECT_EQ(file.NotFound(), std::string(c.why) == "No such file");
  }
}

}  // namespace
