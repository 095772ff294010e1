// tolv-render: loads one song file through the loader registry as the
// player does and renders its first pass, block by block, clipped to 16 bits.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "OutputFile.h"
#include "RenderOptions.h"
#include "RenderSettings.h"
#include "ToolSupport.h"
#include "base/BoundedFile.h"
#include "base/Folders.h"
#include "base/LastError.h"
#include "base/PrefaultPages.h"
#include "engine/effects/EffectLibraries.h"
#include "engine/mix/MixerKernel.h"
#include "engine/song/Song.h"
#include "platform/audio/WavFile.h"
#include "platform/library/DynamicLibrary.h"
#include "player/audio/SongSession.h"

namespace {

int Fail(int status, const std::string& message) {
  fprintf(stderr, "tolv-render: %s\n", message.c_str());
  return status;
}

// Why an effect library the user named was not found (ResolveEffectLibrary).
std::string EffectNotFound(const std::string& name) {
  if (!IsEffectLibraryName(name.c_str()))
    return "cannot load effect " + name + ": give a bare file name ending in .efctplug";
  return "cannot load effect " + name + ": not found in the working directory or " + ProgramDirectory();
}

}  // namespace

int main(int argc, char** argv) {
  RemoveTemporaryFilesOnSignals();
  RenderOptions opt;
  std::string error;
  if (!ParseRenderOptions(argc, argv, opt, error)) {
    fprintf(stderr, "tolv-render: %s\n%s\n", error.c_str(), RenderUsage);
    return 2;
  }
  if (opt.help) {
    printf("%s\n", RenderUsage);
    return 0;
  }
  const std::string ini = opt.ini.empty() ? DefaultSettingsFile() : opt.ini;
  std::string effect;  // the file of the effect library asked for, once found
  ResolveEffectLibrary(opt.effect.c_str(), effect);
  const bool toStandardOutput = opt.out == StandardOutputName;
  const FileIdentity out = toStandardOutput ? IdentifyDescriptor(STDOUT_FILENO) : IdentifyFile(opt.out);
  // The figures go where the sound does not.
  FILE* const report = !opt.out.empty() && (toStandardOutput || out.SameAs(IdentifyDescriptor(STDOUT_FILENO)))
                           ? stderr
                           : stdout;
  if (!opt.out.empty()) {
    // Never the render over what it reads, with --force or without.
    const std::string clash =
        OutputIsAnInput(out, {{"song", opt.song}, {"settings file", ini}, {"effect library", effect}});
    if (!clash.empty()) return Fail(1, "cannot write " + ShownOutputName(opt.out) + ": " + clash);
  }
  if (!opt.out.empty() && !opt.force && !RefuseExisting(opt.out, error)) return Fail(1, error);
  {
    CBoundedFile settingsFile;
    if (!settingsFile.Open(ini.c_str(), FileLimit::Text))
      return Fail(2, "cannot read settings file " + settingsFile.Error());
  }
  if (!opt.effect.empty() && effect.empty()) return Fail(1, EffectNotFound(opt.effect));
  RenderSettings settings = ReadRenderSettings(ini);
  const int wavemix = opt.wavemix >= 0 ? opt.wavemix : settings.wavemix;

  // The player's own load: the loaders for this song, the kernel, the load
  // amplification, the first pass, no master effect.
  CSongSession session;
  if (!session.Load(ini.c_str(), opt.song.c_str(), wavemix, settings.mixingAmp))
    return Fail(1, CannotLoad(opt.song, session.Failure()));
  for (const std::string& note : session.Notes()) fprintf(stderr, "tolv-render: %s\n", note.c_str());
  if (!session.Audible()) return Fail(1, CannotLoad(opt.song, session.Failure()));
  // The player's own master effect stays dry when its library is missing;
  // an effect the user asked for must load.
  if (!opt.effect.empty() && !session.BindEffect(opt.effect.c_str())) {
    const std::string& why = LastError(FailureSource::Library);
    return Fail(1, "cannot load effect " + opt.effect + ": " +
                       (why.empty() ? std::string("not an effect library (no usable GetInfo entry)") : why));
  }

  COutputFile output;
  WavWriter wave;
  // "cannot write OUT: why" for a write into OUT that failed.
  const auto writeFailed = [&] {
    return "cannot write " +
           COutputTarget::Describe(ShownOutputName(opt.out), COutputTarget::Failure::System, wave.Errno());
  };
  if (!opt.out.empty()) {
    if (!output.Create(opt.out, opt.force, error)) return Fail(1, "cannot write " + error);
    if (!wave.Open(output.Stream())) return Fail(1, writeFailed());
  }

  const int64_t limit = int64_t(opt.seconds * CSong::OutputRate + 0.5);
  // The 16-bit samples of several blocks collect in one buffer and go out
  // in one write of about kWriteFrames frames: the kernel takes fewer,
  // larger writes into the page cache for less (more than this measured no
  // faster, and the buffer adds to the peak memory). Each block's mix is
  // rendered right after the samples already there and replaced by its own
  // samples in place. Without an output file the buffer holds one block.
  constexpr int kWriteFrames = 32768;  // 128 KB
  const int blocksPerWrite = std::max(1, (kWriteFrames + opt.block / 2) / opt.block);
  const int batch = opt.out.empty() ? 0 : blocksPerWrite * opt.block;
  // A block's mix takes two of its frames' places. The buffer's pages are
  // faulted in at one go (the first batch touches every one of them).
  const size_t bufferWords = size_t(std::max(batch, opt.block)) + size_t(opt.block);
  std::vector<int32_t> buffer;
  buffer.reserve(bufferWords);
  PrefaultPages(buffer.data(), bufferWords * sizeof(int32_t));
  buffer.resize(bufferWords);
  int16_t* const pcm = reinterpret_cast<int16_t*>(buffer.data());
  int pending = 0;  // frames of samples in the buffer
  auto flush = [&] {
    const bool written = opt.out.empty() || wave.Write(pcm, size_t(pending) * 4);
    pending = 0;
    return written;
  };
  int64_t frames = 0, fullScale = 0;
  double renderSeconds = 0;
  while (frames < limit && session.InFirstPass()) {
    const int block = int(std::min<int64_t>(opt.block, limit - frames));
    if (pending > 0 && pending + block > batch && !flush()) return Fail(1, writeFailed());
    int32_t* const mix = buffer.data() + pending;
    int16_t* const samples = pcm + 2 * size_t(pending);
    auto t0 = std::chrono::steady_clock::now();
    const int n = session.RenderPass(mix, samples, block);
    renderSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    fullScale += CountFullScale(samples, n * 2);
    pending += n;
    frames += n;
  }
  if (pending > 0 && !flush()) return Fail(1, writeFailed());
  if (!opt.out.empty()) {
    if (!wave.Finish()) return Fail(1, writeFailed());
    if (!output.Commit(error)) return Fail(1, "cannot write " + error);
  }

  // Samples at full scale: those the clip to 16 bits cut (or met exactly).
  fprintf(report, "clipped=%lld share=%.3f%%\n", (long long)fullScale,
          frames > 0 ? 100.0 * double(fullScale) / double(2 * frames) : 0.0);
  const double audio = double(frames) / CSong::OutputRate;
  const double wall = renderSeconds > 1e-6 ? renderSeconds : 1e-6;
  fprintf(report, "frames=%lld seconds=%.3f render=%.3f speed=%.1fx\n", (long long)frames, audio,
          renderSeconds, audio / wall);
  return 0;
}
