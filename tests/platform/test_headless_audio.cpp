// The headless audio backend: the WAVE file it writes, completions in
// order on one thread at fast and real-time pace, pause, reset, close, the
// figures it prints, and the input that follows the output.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/AudioLog.h"
#include "platform/audio/HeadlessAudioSystem.h"
#include "support/OutputNodes.h"
#include "support/Scratch.h"

namespace {

using audiotest::Log;
using audiotest::Steady;

// Buffers of 16-bit stereo frames numbered by their first sample.
struct Buffers {
  // Each of the count buffers holds frames × 2 samples, all set to i + 1, so a buffer is known by
  // any of its samples; its length is frames × 4 bytes (16-bit stereo) and user carries its index.
  // Buffers(4, 100) gives 200 samples and 400 bytes per buffer.
  explicit Buffers(int count, int frames) : data(size_t(count)), headers(size_t(count)) {
    for (int i = 0; i < count; ++i) {
      data[size_t(i)].assign(size_t(frames) * 2, int16_t(i + 1));
      headers[size_t(i)] =
          WaveBuffer{reinterpret_cast<uint8_t*>(data[size_t(i)].data()), uint32_t(frames) * 4, 0, i};
    }
  }
  std::vector<std::vector<int16_t>> data;
  std::vector<WaveBuffer> headers;
};

// Takes everything after a fixed 44-byte header as little-endian samples, which holds only for a
// file whose data chunk directly follows a 16-byte fmt chunk; a shorter file yields no samples and
// an odd last byte is dropped.
std::vector<int16_t> WavSamples(const std::string& path) {
  const std::string bytes = tolvtest::ReadBytes(path);
  if (bytes.size() < 44) return {};
  std::vector<int16_t> s((bytes.size() - 44) / 2);
  std::memcpy(s.data(), bytes.data() + 44, s.size() * 2);
  return s;
}

void WriteWav(const std::string& path, int channels, const std::vector<int16_t>& samples) {
  std::string h = "RIFF....WAVEfmt ";
  auto put32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) h += char(v >> (8 * i));
  };
  auto put16 = [&](uint16_t v) {
    h += char(v);
    h += char(v >> 8);
  };
  // The fmt chunk: 16 bytes long, PCM (1), the channel count, 44100 Hz, bytes per second and per
  // frame from 2 bytes per sample, and 16 bits. For mono that is 88200 bytes per second and 2 per
  // frame.
  put32(16);
  put16(1);
  put16(uint16_t(channels));
  put32(44100);
  put32(44100 * 2 * uint32_t(channels));
  put16(uint16_t(2 * channels));
  put16(16);
  h += "LIST";  // a chunk the reader skips
  // An odd chunk length is followed by one pad byte, so the '\0' after "abc" keeps the data chunk
  // on an even offset.
  put32(3);
  h += "abc";
  h += '\0';
  h += "data";
  // The data size is in bytes, two per sample: 150 mono samples give 300.
  put32(uint32_t(samples.size() * 2));
  h.append(reinterpret_cast<const char*>(samples.data()), samples.size() * 2);
  tolvtest::WriteBytes(path, h);
}

class HeadlessAudio : public ::testing::Test {
 protected:
  // Each test gets a fresh scratch folder; format stays default-constructed, which the backend
  // opens as 16-bit stereo, unlike the mono format refused further down.
  void SetUp() override { dir = tolvtest::ScratchDir("headless"); }
  std::string dir;
  WaveFormat format;
  Log log;
};

}  // namespace

TEST_F(HeadlessAudio, FastPaceWritesTheBuffersAndCompletesThemInOrderOnOneThread) {
  const std::string wav = dir + "/out.wav";
  // The older content shows whether the file is replaced before Close or only by it.
  tolvtest::WriteBytes(wav, "an older file");
  HeadlessAudioSystem system({wav, false, ""});
  Buffers b(4, 100);
  std::unique_ptr<IWaveOut> out;
  // Each completion writes the buffer after the next, twice round.
  std::atomic<int> rewrites{0};
  // The first four completions queue the buffer just done again and later ones queue nothing, so
  // exactly eight come back: 0 1 2 3 and then 0 1 2 3.
  log.then = [&](WaveBuffer* done) {
    if (rewrites.fetch_add(1) < 4) out->Write(&b.headers[size_t(done->user)]);
  };
  out = system.OpenOut(0, format, &Log::Proc, &log);
  ASSERT_NE(out, nullptr);
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(out->Write(&b.headers[size_t(i)]));
  ASSERT_TRUE(log.WaitFor(8));
  EXPECT_EQ(tolvtest::ReadBytes(wav), "an older file") << "replaced only when finished";
  testing::internal::CaptureStderr();
  out->Close();
  const std::string err = testing::internal::GetCapturedStderr();
  // Eight completions of 100 frames give frames=800.
  EXPECT_EQ(err, "audio: frames=800 underruns=0 min_lead_ms=0\n");
  EXPECT_EQ(log.done, (std::vector<intptr_t>{0, 1, 2, 3, 0, 1, 2, 3}));
  for (const auto& t : log.threads) EXPECT_EQ(t, log.threads[0]);
  EXPECT_NE(log.threads[0], std::this_thread::get_id());
  const std::vector<int16_t> s = WavSamples(wav);
  // Eight buffers of 200 samples; the first sample of buffer i is i % 4 + 1, which follows the
  // order of the completions.
  ASSERT_EQ(s.size(), 8u * 200);
  for (size_t i = 0; i < 8; ++i) EXPECT_EQ(s[i * 200], int16_t(i % 4 + 1));
  EXPECT_EQ(system.LastStats().framesWritten, 800);
  EXPECT_FALSE(out->Write(&b.headers[0])) << "closed";
}

TEST_F(HeadlessAudio, PauseHoldsCompletionsAndResetHandsEverythingBack) {
  HeadlessAudioSystem system({"", false, ""});
  Buffers b(3, 100);
  // Device -1 opens, while -2 is refused further down.
  auto out = system.OpenOut(-1, format, &Log::Proc, &log);
  ASSERT_NE(out, nullptr);
  out->Pause();
  out->Write(&b.headers[0]);
  out->Write(&b.headers[1]);
  // With the output paused, 30 ms pass without any completion.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(log.Count(), 0u);
  out->Restart();
  ASSERT_TRUE(log.WaitFor(2));
  out->Pause();
  out->Write(&b.headers[2]);
  out->Write(&b.headers[0]);
  out->Reset();  // returns once both have come back
  EXPECT_EQ(log.Count(), 4u);
  // Both buffers queued under the pause still come back, in the order they were written.
  EXPECT_EQ(log.done, (std::vector<intptr_t>{0, 1, 2, 0}));
  testing::internal::CaptureStderr();
  out.reset();  // closing by destruction
  // Four buffers of 100 frames, the two handed back by Reset among them.
  EXPECT_NE(testing::internal::GetCapturedStderr().find("audio: frames=400 "), std::string::npos);
  EXPECT_EQ(log.Count(), 4u);
}

TEST_F(HeadlessAudio, RealTimePaceCompletesNoBufferBeforeItsLastFrameIsDue) {
  HeadlessAudioSystem system({dir + "/rt.wav", true, ""});
  // 4410 frames at 44100 Hz last 100 ms, so the completions are due 100 and 200 ms after Restart;
  // the bounds of 99 and 199 ms leave a millisecond of slack for the clock.
  Buffers b(2, 4410);  // 100 ms each
  auto out = system.OpenOut(0, format, &Log::Proc, &log);
  ASSERT_NE(out, nullptr);
  out->Pause();
  out->Write(&b.headers[0]);
  out->Write(&b.headers[1]);
  // If the clock ran while paused, 60 ms would already count toward the first buffer.
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  EXPECT_EQ(log.Count(), 0u) << "the clock stops while paused";
  const auto start = Steady::now();
  out->Restart();
  ASSERT_TRUE(log.WaitFor(2));
  EXPECT_GE(log.times[0] - start, std::chrono::milliseconds(99));
  EXPECT_GE(log.times[1] - start, std::chrono::milliseconds(199));
  testing::internal::CaptureStderr();
  out->Close();
  // The first completion still had 100 ms queued; the second ended with
  // nothing behind it.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "audio: frames=8820 underruns=1 min_lead_ms=0\n");
  const WaveOutStats stats = system.LastStats();
  EXPECT_EQ(stats.underruns, 1);
  // 8820 stereo frames are 17640 samples.
  EXPECT_EQ(WavSamples(dir + "/rt.wav").size(), 8820u * 2) << "written bytes only";
}

// After EndStream the queue runs down to the sound's end: the completions
// from there on count neither an underrun nor a lead.
TEST_F(HeadlessAudio, TheEndOfTheStreamIsNoUnderrun) {
  HeadlessAudioSystem system({"", true, ""});
  Buffers b(3, 4410);  // 100 ms each
  auto out = system.OpenOut(0, format, &Log::Proc, &log);
  ASSERT_NE(out, nullptr);
  // Two buffers are queued before the third, so a lead is recorded at the first completion.
  out->Write(&b.headers[0]);
  out->Write(&b.headers[1]);
  ASSERT_TRUE(log.WaitFor(1));
  out->Write(&b.headers[2]);
  out->EndStream();
  ASSERT_TRUE(log.WaitFor(3));
  testing::internal::CaptureStderr();
  out->Close();
  // At the first completion 100 ms were still queued.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "audio: frames=13230 underruns=0 min_lead_ms=100\n");
}

TEST_F(HeadlessAudio, InputFillsOneBufferPerCompletedOutputBuffer) {
  std::vector<int16_t> mono;
  // 150 mono samples, valued 1 to 150, give 150 frames, enough for one and a half of the input
  // buffers below.
  for (int i = 0; i < 150; ++i) mono.push_back(int16_t(i + 1));
  WriteWav(dir + "/in.wav", 1, mono);
  HeadlessAudioSystem system({"", false, dir + "/in.wav"});
  Log inLog;
  auto in = system.OpenIn(0, format, &Log::Proc, &inLog);
  ASSERT_NE(in, nullptr);
  // Input buffers of 200 samples, which are 100 stereo frames or 400 bytes, set to -1 so that any
  // sample the input leaves alone shows.
  std::vector<std::vector<int16_t>> data(3, std::vector<int16_t>(200, -1));
  std::vector<WaveBuffer> headers;
  for (int i = 0; i < 3; ++i)
    headers.push_back(WaveBuffer{reinterpret_cast<uint8_t*>(data[size_t(i)].data()), 400, 0, i});
  for (auto& h : headers) in->AddBuffer(&h);
  Buffers b(3, 100);
  auto out = system.OpenOut(0, format, &Log::Proc, &log);
  out->Write(&b.headers[0]);
  // This output completion comes before Start, so it must not fill an input buffer.
  ASSERT_TRUE(log.WaitFor(1));
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(inLog.Count(), 0u) << "a stopped input records nothing";
  in->Start();
  out->Write(&b.headers[1]);
  out->Write(&b.headers[2]);
  ASSERT_TRUE(inLog.WaitFor(2));
  EXPECT_EQ(inLog.done, (std::vector<intptr_t>{0, 1}));
  EXPECT_EQ(headers[0].recorded, 400u);
  // Mono frames are doubled; after the data comes silence.
  EXPECT_EQ(data[0][0], 1);
  EXPECT_EQ(data[0][1], 1);
  // Sample 199 is the right channel of frame 99, which is mono sample 100.
  EXPECT_EQ(data[0][199], 100);
  EXPECT_EQ(data[1][0], 101);
  // The second buffer begins at mono sample 101; its sample 99 is frame 49's right channel, mono
  // sample 150, the last one in the file, and from sample 100 on it holds zeros.
  EXPECT_EQ(data[1][99], 150);
  EXPECT_EQ(data[1][100], 0);
  in->Close();
  EXPECT_EQ(inLog.done, (std::vector<intptr_t>{0, 1, 2})) << "close hands the last buffer back";
  out->Close();

  HeadlessAudioSystem silent({"", false, ""});
  // With no input file named, the input still opens.
  EXPECT_NE(silent.OpenIn(0, format, &Log::Proc, &inLog), nullptr);
  // A header of RIFF and WAVE with no fmt chunk and a cut data chunk, then a missing file and a
  // folder: each makes OpenIn fail.
  tolvtest::WriteBytes(dir + "/bad.wav", "RIFF\x10\0\0\0WAVEdata");
  for (const std::string& bad : {dir + "/bad.wav", dir + "/missing.wav", dir}) {
    HeadlessAudioSystem refusing({"", false, bad});
    EXPECT_EQ(refusing.OpenIn(0, format, &Log::Proc, &inLog), nullptr) << bad;
  }
}

TEST_F(HeadlessAudio, OnlySixteenBitStereoAndKnownDevicesOpen) {
  HeadlessAudioSystem system({"", false, ""});
  WaveFormat mono;
  mono.channels = 1;
  mono.blockAlign = 2;
  // A mono format is refused even with a matching blockAlign.
  EXPECT_EQ(system.OpenOut(0, mono, &Log::Proc, &log), nullptr);
  EXPECT_EQ(system.OpenOut(-2, format, &Log::Proc, &log), nullptr);
  HeadlessAudioSystem unwritable({dir + "/no/such/folder/out.wav", false, ""});
  EXPECT_EQ(unwritable.OpenOut(0, format, &Log::Proc, &log), nullptr);
  // The reason is the path followed by the system's error text.
  EXPECT_EQ(unwritable.OpenOutError(),
            "cannot write " + dir + "/no/such/folder/out.wav: No such file or directory");
}

// TOLV_AUDIO_OUT naming a FIFO: the sound goes through it where it is; it
// is never replaced. A folder or a dangling link is refused.
TEST_F(HeadlessAudio, AFifoIsWrittenWhereItIs) {
  const std::string fifo = dir + "/pipe.wav";
  {
    // The reader collects what is written to the FIFO, so writes to it are not held up for lack of
    // one.
    tolvtest::FifoReader reader(fifo);
    ASSERT_TRUE(reader.Made());
    HeadlessAudioSystem system({fifo, false, ""});
    Buffers b(2, 100);
    auto out = system.OpenOut(0, format, &Log::Proc, &log);
    ASSERT_NE(out, nullptr);
    for (auto& h : b.headers) ASSERT_TRUE(out->Write(&h));
    ASSERT_TRUE(log.WaitFor(2));
    testing::internal::CaptureStderr();
    out->Close();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "audio: frames=200 underruns=0 min_lead_ms=0\n");
    const std::string& got = reader.Finish();
    // A 44-byte header and two buffers of 100 frames at 4 bytes.
    ASSERT_EQ(got.size(), 44u + 800u);
    EXPECT_EQ(got.substr(0, 4), "RIFF");
    // The first sample, read little-endian, is buffer 0's value 1.
    EXPECT_EQ(int16_t(uint8_t(got[44]) | uint8_t(got[45]) << 8), 1);
    EXPECT_TRUE(tolvtest::IsFifo(fifo));
  }
  // A link to a path that does not exist, so opening it could create its target.
  ASSERT_EQ(symlink((dir + "/nowhere").c_str(), (dir + "/dangling.wav").c_str()), 0);
  // Why is the program's to say, on its one line (OpenOutError).
  for (const std::string& refused : {dir, dir + "/dangling.wav"}) {
    HeadlessAudioSystem system({refused, false, ""});
    testing::internal::CaptureStderr();
    EXPECT_EQ(system.OpenOut(0, format, &Log::Proc, &log), nullptr) << refused;
    // The open prints nothing; its reason is given only by OpenOutError, and rfind at position 0
    // checks the prefix.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(system.OpenOutError().rfind("cannot write " + refused + ": ", 0), 0u) << system.OpenOutError();
  }
  // The dangling link's target was never created.
  EXPECT_FALSE(std::filesystem::exists(dir + "/nowhere"));
}

// TOLV_AUDIO_OUT naming a device: written where it is, never replaced.
TEST_F(HeadlessAudio, ADeviceIsWrittenWhereItIs) {
  const std::string node = dir + "/null";
  // The test is skipped when the node cannot be made.
  if (!tolvtest::MakeNullDeviceNode(node)) GTEST_SKIP() << tolvtest::NoDeviceNodes;
  HeadlessAudioSystem system({node, false, ""});
  Buffers b(1, 100);
  auto out = system.OpenOut(0, format, &Log::Proc, &log);
  ASSERT_NE(out, nullptr);
  ASSERT_TRUE(out->Write(&b.headers[0]));
  testing::internal::CaptureStderr();
  out->Close();
  // Close reports no failure for the device.
  EXPECT_EQ(testing::internal::GetCapturedStderr().find("could not"), std::string::npos);
  EXPECT_TRUE(tolvtest::IsCharacterDevice(node)) << "the device was replaced";
}
