// tolv-render: loads one song file through the loader registry as the
// player does and renders its first pass, block by block, clipped to 16 bits.
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "CSong.h"
#include "IniValues.h"
#include "LoaderInfo.h"
#include "RenderOptions.h"
#include "WaveFile.h"
#include "engine/MixerKernel.h"
#include "loading/LoaderList.h"
#include "loading/StandardReaders.h"
#include "platform/DynamicLibrary.h"
#include "player/LoadAmplify.h"

namespace {

bool FileExists(const std::string& path) {
  FILE* f = fopen(path.c_str(), "rb");
  if (f) fclose(f);
  return f != nullptr;
}

// The settings file the player reads (tolv.ini in the working directory),
// else the one shipped in the run directory beside the program's.
std::string DefaultIni() {
  if (FileExists("tolv.ini")) return "tolv.ini";
  return ProgramDirectory() + "/../run/tolv.ini";
}

}  // namespace

int main(int argc, char** argv) {
  RenderOptions opt;
  std::string error;
  if (!ParseRenderOptions(argc, argv, opt, error)) {
    fprintf(stderr, "tolv-render: %s\n%s\n", error.c_str(), RenderUsage);
    return 2;
  }
  std::string ini = opt.ini.empty() ? DefaultIni() : opt.ini;
  if (!FileExists(ini)) {
    fprintf(stderr, "tolv-render: cannot read settings file %s\n", ini.c_str());
    return 2;
  }
  RenderSettings settings = ReadRenderSettings(ini);
  const int wavemix = opt.wavemix >= 0 ? opt.wavemix : settings.wavemix;

  BindStandardReaders();
  auto loaders = std::make_unique<CLoaderList>();
  loaders->AddExtensionsFromFile(ini.c_str());

  // The kernel is chosen once for all songs, before the song makes its mixers.
  SelectMixerKernel(wavemix == 0 ? &PlainMixerKernel : &InterpolationMixerKernel);
  auto song = std::make_unique<CSong>();
  song->SetLoaderList(loaders.get());
  song->waveMix = wavemix;

  // As the player's load: no amplification yet, the loader, then the rule.
  song->amplifySet = 0;
  if (loaders->OpenSong(song.get(), opt.song.c_str(), 0, LoadFlagAll) != 0) {
    fprintf(stderr, "tolv-render: cannot load %s\n", opt.song.c_str());
    return 1;
  }
  ApplyLoadAmplify(song.get(), settings.mixingAmp);
  song->playState = 1;
  song->LoadMasterEffect(nullptr);
  if (!opt.effect.empty()) song->LoadMasterEffect(opt.effect.c_str());

  CWaveFile wave;
  if (!opt.out.empty() && !wave.Open(opt.out.c_str())) {
    fprintf(stderr, "tolv-render: cannot write %s\n", opt.out.c_str());
    return 1;
  }

  const int64_t limit = int64_t(opt.seconds * CSong::OutputRate + 0.5);
  std::vector<int32_t> mix(size_t(opt.block) * 2);
  std::vector<int16_t> pcm(size_t(opt.block) * 2);
  int64_t frames = 0, fullScale = 0;
  double renderSeconds = 0;
  while (frames < limit && song->playState == 1) {
    int n = int(std::min<int64_t>(opt.block, limit - frames));
    auto t0 = std::chrono::steady_clock::now();
    song->Render(mix.data(), n);
    // The pass ends where the song does, not at the end of its block.
    if (song->playState != 1) n = std::min(n, int(song->passFrames));
    ClipMixTo16(pcm.data(), mix.data(), n * 2);
    renderSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    for (int i = 0; i < n * 2; ++i) fullScale += pcm[size_t(i)] >= 32767 || pcm[size_t(i)] <= -32767;
    if (!opt.out.empty()) wave.Write(pcm.data(), n);
    frames += n;
  }
  if (!opt.out.empty() && !wave.Close()) {
    fprintf(stderr, "tolv-render: cannot write %s\n", opt.out.c_str());
    return 1;
  }

  // Samples at full scale: those the clip to 16 bits cut (or met exactly).
  printf("clipped=%lld share=%.3f%%\n", (long long)fullScale,
         frames > 0 ? 100.0 * double(fullScale) / double(2 * frames) : 0.0);
  const double audio = double(frames) / CSong::OutputRate;
  const double wall = renderSeconds > 1e-6 ? renderSeconds : 1e-6;
  printf("frames=%lld seconds=%.3f render=%.3f speed=%.1fx\n", (long long)frames, audio, renderSeconds,
         audio / wall);
  return 0;
}
