// The apudeck library's entry and loader frame: GetInfo and the message
// procedure through the built library, the probe, the load's device calls,
// the frame pacing, restarts, and hostile files (a table of files that are
// not SPC files, short images, a mutation sweep over files from the builder).
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <random>
#include <string>

#include "FakeDevice.h"
#include "LoaderInfo.h"
#include "SpcFileBuilder.h"
#include "SpcTestMachine.h"
#include "plugins/apudeck/SpcMachine.h"
#include "support/TestPaths.h"

namespace apudeck::test {
namespace {

std::string TempPath(const std::string& name) { return tolvtest::TestDir() + "/spc2_" + name; }

// A file whose program keys voice 0 on (a looping square wave) and then
// spins; `extra` runs before the spin.
SpcFileBuilder ToneFile(const std::vector<uint8_t>& extra = {}) {
  SpcFileBuilder f;
  f.Source(0x03, 0, 0x0400, 0x0400).SquareBlock(0x0400).Voice(0, 0x0384);
  std::vector<uint8_t> code;
  WriteDsp(code, 0x00, 127);
  WriteDsp(code, 0x01, 127);
  WriteDsp(code, 0x02, 0x84);
  WriteDsp(code, 0x03, 0x03);
  WriteDsp(code, 0x05, 0x8F);
  WriteDsp(code, 0x06, 0xE0);
  WriteDsp(code, RegKon, 0x01);
  code.insert(code.end(), extra.begin(), extra.end());
  code.insert(code.end(), {0x2F, 0xFE});  // BRA $
  f.Code(0x0200, code);
  f.Dsp(0x00) = f.Dsp(0x01) = 0;  // the voice is set up by the program only
  return f;
}

struct Library : ::testing::Test {
  void* handle = nullptr;
  const LoaderInfo* info = nullptr;
  void SetUp() override {
    handle = dlopen((tolvtest::BinDir() + "/apudeck.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    auto getInfo = reinterpret_cast<PluginGetInfoFn>(dlsym(handle, "GetInfo"));
    ASSERT_NE(getInfo, nullptr);
    info = static_cast<const LoaderInfo*>(getInfo(0));
  }
  void TearDown() override {
    if (handle) dlclose(handle);
  }
  int32_t Send(int32_t msg, intptr_t a = 0, intptr_t b = 0) { return info->proc(msg, a, b); }
};

TEST_F(Library, InfoRecord) {
  EXPECT_EQ(info->version, 256);
  EXPECT_STREQ(info->title, "Halvoran SPC Loader");
  EXPECT_STREQ(info->name, "SPC Loader");
  EXPECT_STREQ(info->infoText, "");
  EXPECT_STREQ(info->extensions, "spc\nsp0\nsp1\nsp2\nsp3\nsp4\nsp5\nsp6\nsp7\nsp8\nsp9\n");
  EXPECT_EQ(info->streaming, 1);
  EXPECT_EQ(Send(LoaderMsgGetFormat), 0x535043);
  EXPECT_EQ(Send(LoaderMsgInit), 0);
  EXPECT_EQ(Send(LoaderMsgHalt), 0);
  EXPECT_EQ(Send(LoaderMsgRefresh), 0);
  // Only GetInfo is exported.
  EXPECT_EQ(dlsym(handle, "SpcLoaderProc"), nullptr);
}

TEST_F(Library, LoadRenderStopStart) {
  const std::string path = TempPath("proc.spc");
  ASSERT_TRUE(ToneFile().SetTitle("SNES-SPC700 Sound File Data: Proc").Write(path));
  FakeDevice device;
  Send(LoaderMsgAttach, 0, reinterpret_cast<intptr_t>(&device));
  ASSERT_EQ(Send(LoaderMsgLoad, reinterpret_cast<intptr_t>(path.c_str()), LoadFlagAll), 0);
  EXPECT_EQ(device.calls.front(), "CreateSong 256,256,8,8,8,0");
  EXPECT_EQ(device.With("SetPolyphony").size(), 8u);
  EXPECT_EQ(device.title, "SNES-SPC700 Sound File Data: Proc");
  ASSERT_FALSE(device.samples.empty());
  EXPECT_EQ(device.samplePrograms[0], 0);  // the square wave (the rest: whatever RAM holds)
  EXPECT_EQ(device.samples[0].length, 16);
  EXPECT_EQ(device.samples[0].loopMode, 1);
  EXPECT_EQ(Send(LoaderMsgGetPlayState), 1);
  EXPECT_EQ(Send(LoaderMsgRender, 0, 2000), 882);
  EXPECT_EQ(device.With("KeyOn"), (std::vector<std::string>{"KeyOn 0,45,-1"}));
  EXPECT_EQ(Send(LoaderMsgStop), 0);
  EXPECT_EQ(Send(LoaderMsgGetPlayState), 0);
  device.Clear();
  EXPECT_EQ(Send(LoaderMsgRender, 0, 2000), 2000);
  EXPECT_TRUE(device.calls.empty());
  EXPECT_EQ(Send(LoaderMsgStart), 0);
  EXPECT_EQ(Send(LoaderMsgGetPlayState), 1);
  EXPECT_EQ(Send(LoaderMsgRender, 0, 882), 882);
  EXPECT_EQ(device.With("KeyOn").size(), 1u);  // played again from the file's PC
  // A refused load (short file) stops the machine; a start runs nothing.
  const std::string shortPath = TempPath("short.spc");
  std::vector<uint8_t> bytes = ToneFile().Bytes();
  bytes.resize(44);
  FILE* f = fopen(shortPath.c_str(), "wb");
  fwrite(bytes.data(), 1, bytes.size(), f);
  fclose(f);
  device.Clear();
  EXPECT_EQ(Send(LoaderMsgLoad, reinterpret_cast<intptr_t>(shortPath.c_str()), 0x10), 1);
  EXPECT_EQ(Send(LoaderMsgGetPlayState), 0);
  Send(LoaderMsgStart);
  EXPECT_EQ(Send(LoaderMsgGetPlayState), 0);
  EXPECT_EQ(Send(LoaderMsgRender, 0, 882), 882);
  EXPECT_TRUE(device.calls.empty());
  EXPECT_EQ(Send(LoaderMsgLoad, reinterpret_cast<intptr_t>("/nonexistent/x.spc"), LoadFlagAll), 1);
}

TEST(SpcProbe, ExtensionsAndTitle) {
  const std::string dir = tolvtest::TestDir() + "/";
  SpcFileBuilder f;
  f.SetTitle("SNES-SPC700 Sound File Data v0.30 and more");
  for (const char* name : {"spc2_probe.SPC", "spc2_probe.sp0", "spc2_probe.sp9", "spc2_probe.spz"})
    ASSERT_TRUE(f.Write(dir + name));
  const struct {
    std::string path;
    int result, formatId;
  } cases[] = {
      {dir + "spc2_probe.SPC", 1, FormatSpc},
      {dir + "spc2_probe.sp0", 1, FormatSpc},
      {dir + "spc2_probe.sp9", 1, FormatSpc},
      {dir + "spc2_probe.spz", 1, FormatSpc},
      {dir + "spc2_missing.spc", 0, 0},  // a file that is not taken is not described
      {dir + "spc2_probe.s", 0, 0},
      {".sp", 0, 0},
      {"", 0, 0},
  };
  for (const auto& c : cases) {
    LoaderFileInfo info{};
    std::strncpy(info.path, c.path.c_str(), sizeof info.path - 1);
    EXPECT_EQ(ProbeSpcFile(&info), c.result) << c.path;
    EXPECT_EQ(info.formatId, c.formatId) << c.path;
    if (c.result) {
      EXPECT_EQ(info.channels, 8);
      EXPECT_STREQ(info.title, "SNES-SPC700 Sound File Data v0.3");  // 32 bytes
    }
  }
}

// Files that are not SPC files, whatever their names say: the probe and the
// load agree on each, a refused load leaves the machine stopped, and nothing
// blocks or reads without bound.
TEST_F(Library, HostileFilesAreRefusedByProbeAndLoad) {
  const std::string dir = tolvtest::TestDir() + "/spc2_hostile";
  std::system(("rm -rf '" + dir + "'").c_str());
  ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
  const std::vector<uint8_t> good = ToneFile().Bytes();
  auto write = [&](const std::string& name, std::vector<uint8_t> bytes) {
    FILE* f = fopen((dir + "/" + name).c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    fclose(f);
  };
  write("good.spc", good);
  std::vector<uint8_t> unsigned_ = good;
  unsigned_[0] = 'X';  // one byte off the signature
  write("wrongsig.spc", unsigned_);
  write("zeros.spc", std::vector<uint8_t>(good.size(), 0));
  write("short.spc", std::vector<uint8_t>(good.begin(), good.end() - 1));
  std::vector<uint8_t> tagged = good;
  tagged.resize(good.size() + 4096, 0x20);  // extended tags after the format
  write("tagged.spc", tagged);
  ASSERT_EQ(mkfifo((dir + "/fifo.spc").c_str(), 0644), 0);
  ASSERT_EQ(symlink("/dev/zero", (dir + "/zero.spc").c_str()), 0);
  ASSERT_EQ(mkdir((dir + "/folder.spc").c_str(), 0755), 0);
  {
    // A sparse 4 GiB file that begins like a good one.
    write("huge.spc", good);
    const int fd = open((dir + "/huge.spc").c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, off_t(4) << 30), 0);
    close(fd);
  }
  const struct {
    const char* name;
    bool taken;
  } cases[] = {
      {"good.spc", true},   {"tagged.spc", true},   {"wrongsig.spc", false}, {"zeros.spc", false},
      {"short.spc", false}, {"fifo.spc", false},    {"zero.spc", false},     {"folder.spc", false},
      {"huge.spc", false},  {"missing.spc", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeDevice device;
    const std::string path = dir + "/" + c.name;
    LoaderFileInfo info{};
    std::strncpy(info.path, path.c_str(), sizeof info.path - 1);
    uint8_t header[129] = {};
    EXPECT_EQ(Send(LoaderMsgProbeFile, reinterpret_cast<intptr_t>(header), reinterpret_cast<intptr_t>(&info)),
              c.taken ? 1 : 0);
    Send(LoaderMsgAttach, 0, reinterpret_cast<intptr_t>(&device));
    EXPECT_EQ(Send(LoaderMsgLoad, reinterpret_cast<intptr_t>(path.c_str()), LoadFlagAll), c.taken ? 0 : 1);
    EXPECT_EQ(Send(LoaderMsgGetPlayState), c.taken ? 1 : 0);
    if (c.taken) {
      EXPECT_EQ(device.With("SetTitle").size(), 1u);
      EXPECT_FALSE(device.samples.empty());
    } else {
      EXPECT_TRUE(device.With("SetTitle").empty());
      EXPECT_TRUE(device.samples.empty());
      device.Clear();
      EXPECT_EQ(Send(LoaderMsgRender, 0, 882), 882);
      EXPECT_TRUE(device.calls.empty());
    }
  }
  std::system(("rm -rf '" + dir + "'").c_str());
}

struct Machine : ::testing::Test {
  SpcMachine m;
  FakeDevice device;
  void SetUp() override { m.Attach(&device); }
  int Load(const SpcFileBuilder& f, int flags = LoadFlagAll) {
    return m.LoadBytes(f.Bytes().data(), f.Bytes().size(), flags);
  }
};

TEST_F(Machine, LoadFlags) {
  ASSERT_EQ(Load(ToneFile(), LoadFlagSamples), 0);
  EXPECT_TRUE(device.With("CreateSong").empty());
  EXPECT_TRUE(device.With("SetPolyphony").empty());
  EXPECT_FALSE(device.samples.empty());
  device.calls.clear();
  device.samples.clear();
  ASSERT_EQ(Load(ToneFile(), 0x20), 0);
  EXPECT_TRUE(device.samples.empty());
  EXPECT_EQ(device.With("SetTitle").size(), 1u);
}

TEST_F(Machine, FramePacingFollowsTheAccumulator) {
  ASSERT_EQ(Load(ToneFile()), 0);
  // 100 frames run an emulation frame at once (0 + 100 >= 0); the next
  // seven requests run nothing; the eighth (accumulator 18) runs the next.
  std::vector<int> ran;
  for (int i = 0; i < 9; ++i) {
    const int before = m.EmulationFrames();
    EXPECT_EQ(m.Render(100), 100);
    ran.push_back(m.EmulationFrames() - before);
  }
  EXPECT_EQ(ran, (std::vector<int>{1, 0, 0, 0, 0, 0, 0, 0, 1}));
  EXPECT_EQ(m.Render(2000), 882);
  EXPECT_EQ(m.Render(882), 882);
}

TEST_F(Machine, RestartRestoresTheFileState) {
  SpcFileBuilder f = ToneFile();
  f.SetRegisters(0x0200, 0x11, 0x22, 0x33, 0x20 | 0x01, 0xE0);
  ASSERT_EQ(Load(f), 0);
  EXPECT_EQ(m.Cpu()->regs.pc, 0x0200);
  EXPECT_EQ(m.Cpu()->regs.a, 0x11);
  EXPECT_EQ(m.Cpu()->regs.sp, 0xE0);
  EXPECT_EQ(m.Cpu()->regs.dp, 0x0100);  // P set
  m.Render(882);
  EXPECT_NE(m.Cpu()->regs.pc, 0x0200);
  m.Io()->Ram()[0x1234] = 0x56;
  m.Start();
  EXPECT_EQ(m.Cpu()->regs.pc, 0x0200);
  EXPECT_EQ(m.Io()->Ram()[0x1234], 0x00);
  EXPECT_EQ(m.Cpu()->regs.x, 0x22);
}

TEST_F(Machine, RegisterImageKeysVoicesAtRestart) {
  SpcFileBuilder f;
  f.Source(0x03, 0, 0x0400, 0x0400).SquareBlock(0x0400).Voice(2, 0x0800);
  f.Dsp(RegKon) = 0x04;
  f.Code(0x0200, {0x2F, 0xFE});
  ASSERT_EQ(Load(f), 0);
  EXPECT_EQ(m.Dsp().bridge.keyedOn, 0x04);
  EXPECT_EQ(m.Dsp().bridge.voices[2].state, EnvelopeSustain);
  EXPECT_EQ(m.Dsp().regs[RegEndx], 0);  // the replay of ENDX clears it
  m.Render(882);
  EXPECT_EQ(device.With("KeyOn"), (std::vector<std::string>{"KeyOn 2,59,-1"}));
  // The selected register survives the replay.
  f.Ram(0xF2) = 0x4C;
  ASSERT_EQ(Load(f), 0);
  EXPECT_EQ(m.Io()->Ram()[0xF2], 0x4C);
}

TEST_F(Machine, ShortOrUnsignedImagesAreRefused) {
  const std::vector<uint8_t> full = ToneFile().Bytes();
  for (size_t size : {size_t(0), size_t(44), size_t(65791), size_t(66047)}) {
    EXPECT_EQ(m.LoadBytes(full.data(), size, LoadFlagAll), 1) << size;
    EXPECT_EQ(m.PlayState(), 0);
    EXPECT_EQ(m.FileState(), nullptr);
  }
  for (size_t at : {size_t(0), size_t(12), kSpcSignatureBytes - 1}) {
    std::vector<uint8_t> bytes = full;
    bytes[at] ^= 0x20;
    EXPECT_EQ(m.LoadBytes(bytes.data(), bytes.size(), LoadFlagAll), 1) << at;
    EXPECT_EQ(m.PlayState(), 0);
  }
  std::vector<uint8_t> version = full;
  version[kSpcSignatureBytes + 3] = '1';  // another version number is taken
  EXPECT_EQ(m.LoadBytes(version.data(), version.size(), LoadFlagAll), 0);
  std::vector<uint8_t> longer = full;
  longer.resize(70000, 0xAA);  // extended tags after the format
  EXPECT_EQ(m.LoadBytes(longer.data(), longer.size(), LoadFlagAll), 0);
}

// Truncations and byte changes from a fixed seed: every case loads or is
// refused, and what loads runs a second of frames.
TEST(SpcMutation, SweepOverBuilderFiles) {
  std::vector<SpcFileBuilder> files;
  files.push_back(ToneFile());
  std::vector<uint8_t> release;
  release.insert(release.end(), {0xCD, 0x40, 0x1D, 0xD0, 0xFD});  // MOV X,#$40; DEC X; BNE
  WriteDsp(release, RegKof, 0x01);
  files.push_back(ToneFile(release));
  SpcFileBuilder image;
  image.Source(0x03, 0, 0x0400, 0x0400).SquareBlock(0x0400).Voice(0, 0x1000).Voice(5, 0x0400);
  image.Dsp(RegKon) = 0x21;
  image.Code(0x0200, {0x2F, 0xFE});
  files.push_back(image);

  std::mt19937 rng(20261215);
  int loaded = 0, refused = 0;
  for (const SpcFileBuilder& f : files) {
    for (int round = 0; round < 12; ++round) {
      std::vector<uint8_t> bytes = f.Bytes();
      if (round % 4 == 3) {
        bytes.resize(rng() % bytes.size());
      } else {
        // Hit the regions that matter: registers, program, directory,
        // samples, the DSP image.
        const size_t spots[] = {0x25, 0x100 + 0x200, 0x100 + 0x300, 0x100 + 0x400, 0x10100};
        for (int k = 0; k < 64; ++k) {
          const size_t base = spots[rng() % 5];
          bytes[(base + rng() % 256) % bytes.size()] = uint8_t(rng());
        }
        for (int k = 0; k < 32; ++k) bytes[rng() % bytes.size()] = uint8_t(rng());
      }
      SpcMachine m;
      FakeDevice device;
      m.Attach(&device);
      if (m.LoadBytes(bytes.data(), bytes.size(), LoadFlagAll) != 0) {
        ++refused;
        continue;
      }
      ++loaded;
      for (int i = 0; i < 50; ++i) m.Render(882);
      m.Start();
      m.Render(300);
    }
  }
  EXPECT_GT(loaded, 0);
  EXPECT_GT(refused, 0);
}

}  // namespace
}  // namespace apudeck::test
