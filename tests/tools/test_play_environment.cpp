// tolv-play and what its environment chooses: a TOLV_PLATFORM it does not
// know is refused before anything starts (one line, status 2, as a bad
// argument), and where SDL's sound output does not open, one line says so:
// ALSA's own messages stay off standard error.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "support/TestPaths.h"
#include "tools/RenderToolRun.h"

namespace {

using rendertest::Quote;

TEST(PlayEnvironment, AnUnknownPlatformIsRefusedAndAFailedOutputIsOneLine) {
  const std::string song = Quote(tolvtest::CorpusDir() + "/mod/AnarchyMenu1.mod");
  const struct Case {
    const char* env;
    int status;
    const char* line;  // the start of the one line on standard error
  } cases[] = {
      {"TOLV_PLATFORM=bogus", 2, "tolv-play: TOLV_PLATFORM=bogus names no backend (sdl or headless)\n"},
      // alsa-lib writes a line of its own for every attempt at a device
      // that does not exist.
      {"TOLV_PLATFORM=sdl SDL_AUDIODRIVER=alsa AUDIODEV=tolv-no-such-device", 1,
       "tolv-play: cannot start the audio output for "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.env);
    const auto r = rendertest::Render("--seconds 1 " + song, tolvtest::RunDir(), std::string("env ") + c.env,
                                      120, "tolv-play");
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(r.out, "");
    const std::string own = rendertest::OwnErr(r.err);
    EXPECT_EQ(own.rfind(c.line, 0), 0u) << r.err;
    EXPECT_EQ(std::count(own.begin(), own.end(), '\n'), 1) << r.err;
  }
}

}  // namespace
