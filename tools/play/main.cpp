// tolv-play: plays one song through the player object, as the player does,
// on the audio backend TOLV_PLATFORM chooses, until the block that ends its
// first pass has been written to the device or S seconds of sound have,
// and the device has played them.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "PlayOptions.h"
#include "ToolSupport.h"
#include "base/BoundedFile.h"
#include "base/Settings.h"
#include "platform/PlatformBackends.h"
#include "platform/PlatformChoice.h"
#include "platform/clock/Clock.h"
#include "player/audio/Player.h"

int main(int argc, char** argv) {
  RemoveTemporaryFilesOnSignals();
  PlayOptions opt;
  std::string error;
  if (!ParsePlayOptions(argc, argv, opt, error)) {
    fprintf(stderr, "tolv-play: %s\n%s\n", error.c_str(), PlayUsage);
    return 2;
  }
  if (opt.help) {
    printf("%s\n", PlayUsage);
    return 0;
  }
  if (const std::string why = UnknownPlatform(); !why.empty()) {
    fprintf(stderr, "tolv-play: %s\n", why.c_str());
    return 2;
  }
  const std::string ini = opt.ini.empty() ? DefaultSettingsFile() : opt.ini;
  {
    CBoundedFile settingsFile;
    if (!settingsFile.Open(ini.c_str(), FileLimit::Text)) {
      fprintf(stderr, "tolv-play: cannot read settings file %s\n", settingsFile.Error().c_str());
      return 2;
    }
  }
  // The headless output never replaces what the run reads.
  const char* const audioOut = std::getenv("TOLV_AUDIO_OUT");
  if (HeadlessPlatform() && audioOut && *audioOut) {
    const std::string clash =
        OutputIsAnInput(IdentifyFile(audioOut), {{"song", opt.song}, {"settings file", ini}});
    if (!clash.empty()) {
      fprintf(stderr, "tolv-play: cannot start the audio output for %s: cannot write %s: %s\n",
              opt.song.c_str(), audioOut, clash.c_str());
      return 1;
    }
  }
  CSettings settings;
  settings.SetPath(ini.c_str());
  CPlayer player(DefaultPlatformBackends());
  player.ReadSettings(settings);
  player.RefuseSilentSongs(true);

  // The output takes no buffer after the one that reaches S seconds or
  // ends the pass, however fast the device hands buffers back.
  const int64_t limit = int64_t(opt.seconds * 44100 + 0.5);
  player.Output().SetWriteEnd(limit, true);
  player.Open(OpenRequest::File(opt.song));
  switch (player.LastOpenOutcome()) {
    case OpenLoaded:
      break;
    case OpenLoadFailed:
      fprintf(stderr, "tolv-play: %s\n", CannotLoad(opt.song, player.LoadFailure()).c_str());
      return 1;
    default: {
      const std::string& why = player.OutputError();
      fprintf(stderr, "tolv-play: cannot start the audio output for %s%s%s\n", opt.song.c_str(),
              why.empty() ? "" : ": ", why.c_str());
      return 1;
    }
  }

  // The window thread's part: with timer mode 0 each pass renders the time
  // since the previous one, as a frame does.
  int64_t previous = Clock::NowMs();
  while (!player.Output().WriteEnded()) {
    Clock::SleepMs(5);
    const int64_t now = Clock::NowMs();
    if (player.TimerMode() == 0 && player.IsPlaying() && now - previous < player.MixBufSize())
      player.FrameRender(int32_t(now - previous));
    previous = now;
  }

  // The device plays what it was given before the output closes (the
  // buffers' own length and a second more at most, should it stall).
  const COutputRing::Position at = player.Output().GetPosition();
  const int64_t drainEnd = Clock::NowMs() + (at.written - at.played) * 1000 / 44100 + 1000;
  while (!player.Output().PlayedOut() && Clock::NowMs() < drainEnd) Clock::SleepMs(5);

  player.Stop(StopClose);
  // Once closed, the figures are final: every frame the device was given.
  const WaveOutStats stats = player.Output().OutputStats();
  const int64_t frames = stats.framesWritten;
  const double render = player.GetRenderTime() / 1000.0;
  // The output said why on standard error; a run whose sound was not all
  // written is no success.
  if (stats.failed) return 1;
  const double audio = double(frames) / 44100;
  printf("frames=%lld seconds=%.3f render=%.3f speed=%.1fx underruns=%d\n", (long long)frames, audio, render,
         audio / (render > 1e-3 ? render : 1e-3), stats.underruns);
  return 0;
}
