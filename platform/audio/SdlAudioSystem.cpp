/*
 * Plays and records 16-bit stereo 44100 Hz audio through SDL2. Each finished buffer goes to a
 * completion thread rather than being handed back from SDL's callback. SdlDevice holds what an
 * output and an input share. It initialises SDL's audio subsystem under a process-wide lock,
 * starts the completion thread, then opens the device with itself as the callback's user data. Its
 * queue and offset are guarded by lock_, which both the program's calls and SDL's callback take.
 * SdlWaveOut's Fill copies queued bytes into SDL's stream, pads the rest with silence and records
 * underruns; SdlWaveIn's Take copies recorded bytes into the queued buffers.
 */
#include "platform/audio/SdlAudioSystem.h"

#include "platform/sdl/SdlLibrary.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>

#include "platform/audio/AlsaMessages.h"
#include "platform/audio/CompletionThread.h"

namespace {

// SDL's subsystem counts are not guarded against two threads at once.
std::mutex sdlInitLock;

bool InitAudio() {
  // SDL's alsa driver, where it is the one tried, is heard of in the one
  // line a failed output gives.
  QuietAlsaMessages();
  std::lock_guard<std::mutex> hold(sdlInitLock);
  // SDL returns 0 on success; each success is paired with one QuitAudio in CloseDevice through
  // initialised_.
  return Sdl().InitSubSystem(SDL_INIT_AUDIO) == 0;
}

void QuitAudio() {
  std::lock_guard<std::mutex> hold(sdlInitLock);
  Sdl().QuitSubSystem(SDL_INIT_AUDIO);
}

// Why SDL's audio did not start, naming the driver a user chose.
std::string InitFailure() {
  // An unset or empty SDL_AUDIODRIVER gives the generic wording; with SDL_AUDIODRIVER=pulse the
  // message reads "SDL's audio driver \"pulse\" (SDL_AUDIODRIVER) does not start: " followed by
  // SDL's error.
  const char* chosen = std::getenv("SDL_AUDIODRIVER");
  std::string why = chosen && *chosen ? "SDL's audio driver \"" + std::string(chosen) + "\" (SDL_AUDIODRIVER)"
                                      : std::string("SDL's audio");
  return why + " does not start: " + Sdl().GetError();
}

// "SDL's "alsa" driver", the driver that runs.
std::string DriverName() {
  const char* driver = Sdl().GetCurrentAudioDriver();
  return "SDL's \"" + std::string(driver ? driver : "?") + "\" driver";
}

// SDL_OpenAudioDevice with our format; 0 when it fails, with the device and
// the reason in *why.
SDL_AudioDeviceID OpenSdl(int32_t device, bool capture, SDL_AudioCallback callback, void* user,
                          std::string* why) {
  const char* kind = capture ? "input" : "output";
  const char* name = nullptr;
  // Device numbers from 1 map onto SDL's 0-based list, so device 3 asks SDL for index 2. For 0 and
  // -1, name stays null, which SDL_OpenAudioDevice takes as the default device.
  if (device >= 1) {
    name = Sdl().GetAudioDeviceName(device - 1, capture ? 1 : 0);
    if (!name) {
      // A negative count from SDL is clamped to 0, so the message reads "lists 0 output devices"
      // rather than a negative number.
      const int listed = std::max(Sdl().GetNumAudioDevices(capture ? 1 : 0), 0);
      *why = "wavedevID " + std::to_string(device) + ": " + DriverName() + " lists " +
             std::to_string(listed) + " " + kind + (listed == 1 ? " device" : " devices");
      return 0;
    }
  } else if (device < -1) {
    *why = "wavedevID " + std::to_string(device) +
           " names no device (0 or -1: the default device, 1 to N: the devices SDL lists)";
    return 0;
  }
  // Passing 0 as the allowed changes makes SDL convert to exactly this spec, so Fill and Take can
  // rely on 4-byte frames at 44100 Hz, and have is not read afterwards.
  SDL_AudioSpec want = {};
  want.freq = 44100;
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  want.samples = SdlDeviceFrames;
  want.callback = callback;
  want.userdata = user;
  SDL_AudioSpec have;
  const SDL_AudioDeviceID opened = Sdl().OpenAudioDevice(name, capture ? 1 : 0, &want, &have, 0);
  if (!opened) {
    const std::string which =
        name ? std::string(kind) + " device " + std::to_string(device) + " (\"" + name + "\")"
             : std::string("default ") + kind + " device";
    *why = "the " + which + " of " + DriverName() + " does not open: " + Sdl().GetError();
  }
  return opened;
}

// What an output and an input share: the SDL device, its queue of buffers
// and the thread that hands them back.
class SdlDevice {
 protected:
  SdlDevice(WaveDoneProc done, void* context) : completions_(done, context) {}

  bool OpenDevice(int32_t device, bool capture, SDL_AudioCallback callback) {
    if (!InitAudio()) {
      error_ = InitFailure();
      return false;
    }
    // Set as soon as SDL's audio is up, so a later failure still gets its QuitAudio when the
    // destructor runs CloseDevice.
    initialised_ = true;
    // The thread runs before the device opens, because SDL's callback pushes completions to it
    // once the device is unpaused.
    if (!completions_.Start()) {
      error_ = "no thread for the device's completions";
      return false;
    }
    device_ = OpenSdl(device, capture, callback, this, &error_);
    return device_ != 0;
  }
  // Why OpenDevice failed: the device and the reason SDL gives.
  const std::string& Error() const { return error_; }
  // Returns once SDL's callback has ended and every buffer has come back.
  void CloseDevice() {
    // SDL's close waits for the callback to finish, so nothing touches the queue from SDL's side
    // after this. Clearing device_ under the lock makes Write and Queue refuse any later buffer.
    if (device_) Sdl().CloseAudioDevice(device_);
    {
      std::lock_guard<std::mutex> hold(lock_);
      device_ = 0;
    }
    // Flush comes before Stop, so the buffers it hands back are pushed while the completion thread
    // still runs.
    Flush();
    completions_.Stop();
    if (initialised_) QuitAudio();
    initialised_ = false;
  }
  bool Queue(WaveBuffer* buffer) {
    std::lock_guard<std::mutex> hold(lock_);
    // A closed device or a null buffer is refused and never reaches the queue.
    if (!device_ || !buffer) return false;
    queue_.push_back(buffer);
    return true;
  }
  // Every buffer held comes back.
  void Flush() {
    std::lock_guard<std::mutex> hold(lock_);
    for (WaveBuffer* b : queue_) completions_.Push(b);
    queue_.clear();
    // The front buffer may have been partly played; it comes back whole, and the next buffer
    // starts from its first byte.
    offset_ = 0;
  }
  void SetPaused(bool paused) {
    // SDL opens a device paused: an output unpauses in Open, while an input waits for Start.
    if (device_) Sdl().PauseAudioDevice(device_, paused ? 1 : 0);
  }

  CompletionThread completions_;
  mutable std::mutex lock_;
  std::deque<WaveBuffer*> queue_;
  uint32_t offset_ = 0;  // bytes of the front buffer already played
  bool initialised_ = false;
  SDL_AudioDeviceID device_ = 0;
  std::string error_;
};

class SdlWaveOut final : public IWaveOut, private SdlDevice {
 public:
  SdlWaveOut(WaveDoneProc done, void* context) : SdlDevice(done, context) {}
  ~SdlWaveOut() override { Close(); }
  using SdlDevice::Error;

  bool Open(int32_t device) {
    if (!OpenDevice(device, false, &Callback)) return false;
    SetPaused(false);
    return true;
  }
  bool Write(WaveBuffer* buffer) override {
    std::lock_guard<std::mutex> hold(lock_);
    if (!device_ || !buffer) return false;
    queue_.push_back(buffer);
    // Four bytes per 16-bit stereo frame, so an 8192-byte buffer adds 2048 frames. written_ marks
    // the start of the stream that underruns and deviceFrames are counted from.
    stats_.framesWritten += buffer->bytes / 4;
    written_ = true;
    return true;
  }
  void Pause() override { SetPaused(true); }
  void Restart() override { SetPaused(false); }
  // Reset does not pause. Buffers written after it play as usual once Flush has handed the old
  // ones back.
  void Reset() override {
    Flush();
    completions_.WaitDelivered();
  }
  void Close() override { CloseDevice(); }
  void EndStream() override {
    std::lock_guard<std::mutex> hold(lock_);
    ending_ = true;
  }
  WaveOutStats Stats() const override {
    std::lock_guard<std::mutex> hold(lock_);
    return stats_;
  }

 private:
  static void Callback(void* user, Uint8* stream, int len) {
    // user was stored as the SdlDevice* of OpenDevice. It is cast to that base first and then
    // down, because the SdlDevice part does not sit at the start of SdlWaveOut (IWaveOut comes
    // first).
    static_cast<SdlWaveOut*>(static_cast<SdlDevice*>(user))->Fill(stream, len);
  }

  void Fill(Uint8* stream, int len) {
    std::lock_guard<std::mutex> hold(lock_);
    int done = 0;
    while (done < len && !queue_.empty()) {
      WaveBuffer* b = queue_.front();
      // A callback may end inside a buffer; offset_ keeps the place for the next callback.
      const int n = std::min<int>(len - done, int(b->bytes - offset_));
      std::memcpy(stream + done, b->data + offset_, size_t(n));
      done += n;
      offset_ += uint32_t(n);
      if (offset_ >= b->bytes) {
        queue_.pop_front();
        offset_ = 0;
        // The audio still queued behind the buffer just finished. For example, 8820 bytes left are
        // 2205 frames, and 2205 * 1000 / 44100 gives 50 ms.
        const int32_t lead = int32_t(QueuedBytes() / 4 * 1000 / 44100);
        // After EndStream, the draining tail is the sound's end and is not a lead; minLeadMs stays
        // -1 until the first completion counts.
        if (!ending_ && (stats_.minLeadMs < 0 || lead < stats_.minLeadMs)) stats_.minLeadMs = lead;
        completions_.Push(b);
      }
    }
    if (done < len) {
      std::memset(stream + done, 0, size_t(len - done));
      // Silence before the first write, or after EndStream, is not an underrun.
      if (written_ && !ending_) {
        const int64_t at = stats_.deviceFrames + done / 4;
        const int64_t frames = (len - done) / 4;
        UnderrunSpan* last = stats_.spans.empty() ? nullptr : &stats_.spans.back();
        // Silence that continues the previous span extends it rather than counting again. A span
        // at frame 1000 of 500 frames, followed by silence from frame 1500, becomes one 1000-frame
        // span and one underrun.
        if (last && last->at + last->frames == at) {
          last->frames += frames;
        } else {
          ++stats_.underruns;
          stats_.spans.push_back(UnderrunSpan{at, frames});
        }
      }
    }
    // The stream is counted from the first byte written.
    if (written_) stats_.deviceFrames += len / 4;
  }

  // Called with lock_ held; it subtracts what the front buffer has already played.
  int64_t QueuedBytes() const {
    int64_t n = 0;
    for (const WaveBuffer* b : queue_) n += b->bytes;
    return n - offset_;
  }

  bool written_ = false;
  bool ending_ = false;  // EndStream: the rest is the sound's end
  WaveOutStats stats_;
};

class SdlWaveIn final : public IWaveIn, private SdlDevice {
 public:
  SdlWaveIn(WaveDoneProc done, void* context) : SdlDevice(done, context) {}
  ~SdlWaveIn() override { Close(); }

  bool Open(int32_t device) { return OpenDevice(device, true, &Callback); }
  bool AddBuffer(WaveBuffer* buffer) override {
    // Recording starts at the buffer's first byte however it came back before.
    if (buffer) buffer->recorded = 0;
    return Queue(buffer);
  }
  void Start() override { SetPaused(false); }
  void Stop() override { SetPaused(true); }
  void Reset() override {
    // Stopping first keeps SDL from filling buffers while they are handed back; a partly filled
    // buffer returns with recorded telling how much it holds.
    Stop();
    Flush();
    completions_.WaitDelivered();
  }
  void Close() override { CloseDevice(); }

 private:
  static void Callback(void* user, Uint8* stream, int len) {
    static_cast<SdlWaveIn*>(static_cast<SdlDevice*>(user))->Take(stream, len);
  }

  void Take(const Uint8* stream, int len) {
    std::lock_guard<std::mutex> hold(lock_);
    int done = 0;
    // When the queue runs out, the remaining bytes of this callback are dropped.
    while (done < len && !queue_.empty()) {
      WaveBuffer* b = queue_.front();
      const int n = std::min<int>(len - done, int(b->bytes - b->recorded));
      std::memcpy(b->data + b->recorded, stream + done, size_t(n));
      done += n;
      b->recorded += uint32_t(n);
      if (b->recorded >= b->bytes) {
        queue_.pop_front();
        completions_.Push(b);
      }
    }
  }
};

}  // namespace

std::unique_ptr<IWaveOut> SdlAudioSystem::OpenOut(int32_t device, const WaveFormat& format, WaveDoneProc done,
                                                  void* context) {
  std::string why;
  auto out = IsStereo16(format) && done ? std::make_unique<SdlWaveOut>(done, context) : nullptr;
  // A wrong format and a null done callback give the same reason.
  if (!out)
    why = "SDL's audio takes only 16-bit stereo";
  else if (!out->Open(device))
    why = out->Error();
  {
    std::lock_guard<std::mutex> hold(errorLock_);
    // Kept for OpenOutError, and cleared to "" after an open that succeeds. On failure, out is
    // destroyed, and its destructor's Close undoes whatever OpenDevice started.
    openOutError_ = why;
  }
  if (!why.empty()) return nullptr;
  return out;
}

std::string SdlAudioSystem::OpenOutError() const {
  std::lock_guard<std::mutex> hold(errorLock_);
  return openOutError_;
}

std::unique_ptr<IWaveIn> SdlAudioSystem::OpenIn(int32_t device, const WaveFormat& format, WaveDoneProc done,
                                                void* context) {
  // No reason is kept for an input that fails to open.
  if (!IsStereo16(format) || !done) return nullptr;
  auto in = std::make_unique<SdlWaveIn>(done, context);
  if (!in->Open(device)) return nullptr;
  return in;
}

IAudioSystem& SdlAudioBackend() {
  // Built on its first use; the language makes that construction happen once even when two threads
  // call at the same time.
  static SdlAudioSystem system;
  return system;
}
