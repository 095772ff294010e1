/*
 * Implements the three player faces by adding one text line per call to calls and answering from
 * the public fields a test sets. Most control calls only record and answer 1. View getters read
 * fields without recording, while ReadScope builds its read-back from scope. Output locking is a
 * pair of plain flags (lockFree, lockHeld), so a test can see whether ProcessCommands ran without
 * the lock, while the commands themselves go to the real queue. The song-busy word is an atomic
 * taken by compare-exchange and released by a store.
 */
#include "support/FakePlayer.h"

#include <cstdio>

namespace tolvtest {

FakePlayer::FakePlayer() = default;

namespace {
// Turns a null C string into "(null)" so a recorded line never reads through null; for example,
// SetEffect(nullptr) records "SetEffect (null)".
std::string Text(const char* text) { return text ? text : "(null)"; }
}  // namespace

int32_t FakePlayer::Open(const OpenRequest& request) {
  // Only File and ArchiveMember name a path. Any other kind keeps "(none)", and the format id
  // always follows, as in "Open (none) 3".
  std::string path = "(none)";
  if (request.kind == OpenKind::File) path = request.path;
  if (request.kind == OpenKind::ArchiveMember) path = "\n" + request.path + "\n" + request.member;
  calls.push_back("Open " + path + " " + std::to_string(request.formatId));
  // Kept so a test can check which failed-load rule the last open carried; the answer is 1
  // whatever the request.
  lastOpenFailed = request.failed;
  return 1;
}
int32_t FakePlayer::Stop(int32_t mode) {
  calls.push_back("Stop " + std::to_string(mode));
  return 1;
}
int32_t FakePlayer::Pause() {
  calls.push_back("Pause");
  return 1;
}
int32_t FakePlayer::SwapSongs() {
  calls.push_back("SwapSongs");
  return 1;
}
int32_t FakePlayer::Restart() {
  calls.push_back("Restart");
  return 1;
}
int32_t FakePlayer::PlayNext() {
  calls.push_back("PlayNext");
  return 1;
}
int32_t FakePlayer::SetEffect(const char* name) {
  calls.push_back("SetEffect " + Text(name));
  return 1;
}
CSong* FakePlayer::GetCurrentSong() const { return song; }
const int16_t* FakePlayer::GetPlayingBlock() {
  calls.push_back("GetPlayingBlock");
  // An empty block answers null rather than a pointer into an empty vector.
  return playingBlock.empty() ? nullptr : playingBlock.data();
}
// Half the entry count, so 8 entries in playingBlock report a length of 4.
int32_t FakePlayer::GetBlockLength() const { return int32_t(playingBlock.size() / 2); }
int32_t FakePlayer::GetPlayerFlags() const { return flags; }
int32_t FakePlayer::GetRenderTime() const { return renderTime; }
int32_t FakePlayer::ReadScope(int16_t* dst, int32_t count, int32_t step, int32_t channel) {
  calls.push_back("ReadScope " + std::to_string(count) + " " + std::to_string(step) + " " +
                  std::to_string(channel));
  // With scopeAnswer at 0, nothing is written into dst.
  if (!scopeAnswer) return 0;
  // Only the channel's low bit picks the wave, so channel 3 reads scope[1].
  const std::vector<int16_t>& wave = scope[channel & 1];
  // step is 16.16 fixed point. With step 0x8000 the read-back takes wave entries 0, 0, 1, 1, ...;
  // with step 0x10000 and a 3-entry wave, i = 7 reads entry 1. An empty wave writes i itself.
  for (int32_t i = 0; i < count; ++i)
    dst[i] = wave.empty() ? int16_t(i) : wave[size_t((int64_t(i) * step) >> 16) % wave.size()];
  return scopeAnswer;
}
int32_t FakePlayer::GetOption(int32_t index, int32_t* value) const {
  // An index outside 0..63, or optionsFail set, answers 0 and leaves *value untouched.
  if (optionsFail || index < 0 || index >= 64) return 0;
  *value = options[index];
  return 1;
}
int32_t FakePlayer::SetOption(int32_t index, int32_t value) {
  if (optionsFail || index < 0 || index >= 64) return 0;
  options[index] = value;
  // Only successful sets are recorded.
  calls.push_back("SetOption " + std::to_string(index) + " " + std::to_string(value));
  return 1;
}
int32_t FakePlayer::PlayListCommand(int32_t command, const char* path, int32_t flag) {
  calls.push_back("PlayListCommand " + std::to_string(command) + " " + Text(path) + " " +
                  std::to_string(flag));
  return 1;
}
int32_t FakePlayer::RefreshLoader() {
  calls.push_back("RefreshLoader");
  return 0;
}
void FakePlayer::GetStandbyTitle(char* out, size_t size) const {
  if (out && size) std::snprintf(out, size, "%s", standbyTitle.c_str());
}
int32_t FakePlayer::FrameRender(int32_t ms) {
  calls.push_back("FrameRender " + std::to_string(ms));
  frameRenders.push_back(ms);
  return 1;
}
int32_t FakePlayer::TryLockOutput() {
  // Not re-entrant: a second try while the lock is held fails, as does any try while lockFree is
  // false.
  if (!lockFree || lockHeld) return 0;
  lockHeld = true;
  return 1;
}
int32_t FakePlayer::UnlockOutput() {
  // Clears the flag whether or not it was held.
  lockHeld = false;
  return 1;
}
int32_t FakePlayer::ProcessCommands() {
  calls.push_back("ProcessCommands");
  // Counts calls made without the output lock before handing the queue its work.
  if (!lockHeld) ++processedUnlocked;
  return queue.Process();
}
int32_t FakePlayer::ToggleLineIn() {
  calls.push_back("ToggleLineIn");
  // Flips bit 0x10 of flags and answers the new flags, so two calls restore them.
  flags ^= 0x10;
  return flags;
}
int32_t FakePlayer::PlayCd(intptr_t, int32_t track) {
  calls.push_back("PlayCdTrack " + std::to_string(track));
  return 0;
}
bool FakePlayer::TryTakeSongBusy() {
  int32_t expected = 0;
  // Succeeds only when the word is 0, setting it to 1; a second take fails until ReleaseSongBusy
  // stores 0.
  return songBusy.compare_exchange_strong(expected, 1);
}
void FakePlayer::ReleaseSongBusy() { songBusy.store(0); }

int FakePlayer::Count(const std::string& prefix) const {
  int n = 0;
  // A prefix match: compare limits the call text to prefix.size() characters. So "Stop" counts
  // "Stop 10", and an empty prefix counts every call.
  for (const std::string& call : calls)
    if (call.compare(0, prefix.size(), prefix) == 0) ++n;
  return n;
}

}  // namespace tolvtest
