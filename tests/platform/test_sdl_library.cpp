// SDL2 is loaded at run time: where the library is missing or lacks a
// function the backends call, every initialisation fails with the reason
// (the backends then refuse to open) and no call reaches a null pointer.
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "platform/sdl/SdlLibrary.h"

namespace {

TEST(SdlLibrary, AMissingOrIncompleteLibraryRefusesEveryInitialisation) {
  struct Case {
    const char* soname;
    const char* why;  // part of GetError's text
  } cases[] = {
      {"libtolv-no-such-sdl.so.0", "libtolv-no-such-sdl.so.0"},
      {"libc.so.6", "libc.so.6 lacks SDL_AddEventWatch"},  // loads, has none of them
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.soname);
    const SdlLibrary sdl = LoadSdlLibrary(c.soname);
    EXPECT_EQ(sdl.InitSubSystem(SDL_INIT_VIDEO), -1);
    EXPECT_EQ(sdl.InitSubSystem(SDL_INIT_AUDIO), -1);
    const std::string error = sdl.GetError();
    EXPECT_NE(error.find("SDL2 cannot be used"), std::string::npos) << error;
    EXPECT_NE(error.find(c.why), std::string::npos) << error;
    // The stand-ins answer zero of their type.
    EXPECT_EQ(sdl.CreateWindow("x", 0, 0, 10, 10, 0), nullptr);
    EXPECT_EQ(sdl.OpenAudioDevice(nullptr, 0, nullptr, nullptr, 0), 0u);
    EXPECT_EQ(sdl.GetModState(), KMOD_NONE);
    sdl.free(nullptr);
  }
}

TEST(SdlLibrary, TheInstalledLibraryIsFoundWhole) {
  const SdlLibrary sdl = LoadSdlLibrary("libSDL2-2.0.so.0");
  const std::string error = sdl.GetError();
  EXPECT_EQ(error.find("SDL2 cannot be used"), std::string::npos) << error;
  // Sdl() found the same library, not its stand-ins.
  EXPECT_EQ(Sdl().InitSubSystem, sdl.InitSubSystem);
  EXPECT_EQ(Sdl().CreateWindow, sdl.CreateWindow);
}

// The programs watch SIGINT and SIGTERM themselves: SDL, started where
// they are at their default action, leaves them there instead of turning
// them into a quit event of its own.
TEST(SdlLibrary, SdlLeavesTheStopSignalsAlone) {
  for (int s : {SIGINT, SIGTERM}) signal(s, SIG_DFL);
  ASSERT_EQ(Sdl().InitSubSystem(SDL_INIT_EVENTS), 0) << Sdl().GetError();
  for (int s : {SIGINT, SIGTERM}) {
    struct sigaction now {};
    ASSERT_EQ(sigaction(s, nullptr, &now), 0);
    EXPECT_EQ(now.sa_handler, SIG_DFL) << "signal " << s;
  }
  Sdl().QuitSubSystem(SDL_INIT_EVENTS);
}

}  // namespace
