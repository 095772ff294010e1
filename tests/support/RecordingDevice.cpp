/*
 * Implements the recording device. Each override writes "Name(args)" and the operation's slot
 * through Log, then either returns an answer set by Refuse or forwards the same arguments to
 * target and returns its result. Join, Text and Pointer turn arguments into the logged text, and
 * Answer casts a refusal into the operation's return type. Only, After and Count read the log
 * afterwards; Count reads slots, which Clear does not empty, so it still counts calls made before
 * a Clear.
 */
#include "support/RecordingDevice.h"

#include <cstdio>
#include <cstring>
#include <type_traits>

#include "SampleDesc.h"

namespace tolvtest {
namespace {

// Decimal values separated by commas with no spaces: {1,48,-1} gives "1,48,-1", and an empty list
// gives "".
std::string Join(std::initializer_list<intptr_t> values) {
  std::string s;
  for (intptr_t v : values) {
    if (!s.empty()) s += ',';
    s += std::to_string(v);
  }
  return s;
}
// A null text is logged as "null", so a null and a real text can be told apart.
std::string Text(const char* t) { return t != nullptr ? t : "null"; }
// A null pointer is logged as "null" whatever %p would print for it; other pointers use the
// platform's %p form.
std::string Pointer(const void* p) {
  char b[32];
  std::snprintf(b, sizeof b, "%p", p);
  return p != nullptr ? b : "null";
}

// A refused call's answer as the operation's result.
template <typename R>
R Answer(intptr_t answer) {
  // For pointer results the stored integer is turned into an address, so Refuse(slot, 0) makes a
  // getter return nullptr; other results are converted by value.
  if constexpr (std::is_pointer_v<R>)
    return reinterpret_cast<R>(answer);
  else
    return R(answer);
}

}  // namespace

// The base is built on the target's song, so the recorder stands for the same song that the target
// builds.
RecordingDevice::RecordingDevice(IRecordDevice* t) : IRecordDevice(t->GetSong()), target(t) {}

// calls and slots grow in step, one entry each per call, and only calls is emptied by Clear.
void RecordingDevice::Log(int slot, const char* name, const std::string& args) {
  calls.push_back(std::string(name) + "(" + args + ")");
  slots.push_back(slot);
}

// answer is only written when the slot is refused; otherwise it is left as it was.
bool RecordingDevice::Refused(int slot, intptr_t& answer) const {
  auto it = refused.find(slot);
  if (it == refused.end()) return false;
  answer = it->second;
  return true;
}

// The operation name is the text before the first '('. Calls keep their order, and a name given
// twice in names adds each matching call twice.
std::vector<std::string> RecordingDevice::Only(const std::vector<std::string>& names) const {
  std::vector<std::string> out;
  for (const std::string& c : calls) {
    const std::string name = c.substr(0, c.find('('));
    for (const std::string& n : names)
      if (n == name) out.push_back(c);
  }
  return out;
}

// The match is on the whole text, and only the first match counts: "KeyOff(1,48)" returns what
// follows its first occurrence, and no match or a match on the last call gives an empty list.
std::vector<std::string> RecordingDevice::After(const std::string& from) const {
  for (size_t i = 0; i < calls.size(); ++i)
    if (calls[i] == from) return std::vector<std::string>(calls.begin() + long(i) + 1, calls.end());
  return {};
}

// Counts entries in slots, not texts, so it also covers calls made before Clear.
int RecordingDevice::Count(int slot) const {
  int n = 0;
  for (int s : slots) n += s == slot;
  return n;
}

// Logs the call of operation `name` with its arguments written as `text`,
// then answers the refusal or what the target answers to `arguments`.
#define TOLV_RECORD(name, text, arguments)                                                    \
  do {                                                                                        \
    Log(Slot##name, #name, text);                                                             \
    intptr_t answer;                                                                          \
    if (Refused(Slot##name, answer)) return Answer<decltype(target->name arguments)>(answer); \
    return target->name arguments;                                                            \
  } while (0)

// Every operation goes through TOLV_RECORD. The text is built and logged before the refusal check,
// so refused calls appear in the log as well.
int32_t RecordingDevice::TrackEnd(int32_t ch) { TOLV_RECORD(TrackEnd, Join({ch}), (ch)); }
int32_t RecordingDevice::KeyOn(int32_t ch, int32_t note, int32_t volume) {
  TOLV_RECORD(KeyOn, Join({ch, note, volume}), (ch, note, volume));
}
int32_t RecordingDevice::SlideNote(int32_t ch, int32_t note, int32_t from) {
  TOLV_RECORD(SlideNote, Join({ch, note, from}), (ch, note, from));
}
int32_t RecordingDevice::KeyOff(int32_t ch, int32_t note) {
  TOLV_RECORD(KeyOff, Join({ch, note}), (ch, note));
}
int32_t RecordingDevice::NoteCut(int32_t ch, int32_t note) {
  TOLV_RECORD(NoteCut, Join({ch, note}), (ch, note));
}
int32_t RecordingDevice::SetPitch(int32_t ch, int32_t pitch) {
  TOLV_RECORD(SetPitch, Join({ch, pitch}), (ch, pitch));
}
int32_t RecordingDevice::SetVolume(int32_t ch, int32_t volume) {
  TOLV_RECORD(SetVolume, Join({ch, volume}), (ch, volume));
}
int32_t RecordingDevice::SlideVolume(int32_t ch, int32_t delta) {
  TOLV_RECORD(SlideVolume, Join({ch, delta}), (ch, delta));
}
int32_t RecordingDevice::SetPan(int32_t ch, int32_t pan) { TOLV_RECORD(SetPan, Join({ch, pan}), (ch, pan)); }
int32_t RecordingDevice::SetVolumeLR(int32_t ch, int32_t left, int32_t right) {
  TOLV_RECORD(SetVolumeLR, Join({ch, left, right}), (ch, left, right));
}
int32_t RecordingDevice::SetInstrument(int32_t ch, int32_t program) {
  TOLV_RECORD(SetInstrument, Join({ch, program}), (ch, program));
}
int32_t RecordingDevice::SetEffect(int32_t ch, int32_t effectSlot, int32_t effectPlugin) {
  TOLV_RECORD(SetEffect, Join({ch, effectSlot, effectPlugin}), (ch, effectSlot, effectPlugin));
}
int32_t RecordingDevice::SetEffectParam(int32_t ch, int32_t effectSlot, int32_t param, int32_t value) {
  TOLV_RECORD(SetEffectParam, Join({ch, effectSlot, param, value}), (ch, effectSlot, param, value));
}
int32_t RecordingDevice::AttachmentControl(int32_t ch, int32_t control, int32_t value) {
  TOLV_RECORD(AttachmentControl, Join({ch, control, value}), (ch, control, value));
}
int32_t RecordingDevice::SetTempo(int32_t tempo) { TOLV_RECORD(SetTempo, Join({tempo}), (tempo)); }
int32_t RecordingDevice::SetTempoBase(int32_t base) { TOLV_RECORD(SetTempoBase, Join({base}), (base)); }
int32_t RecordingDevice::SetEnvelopeTempo(int32_t value) {
  TOLV_RECORD(SetEnvelopeTempo, Join({value}), (value));
}
int32_t RecordingDevice::SetEnvelopeBase(int32_t value) {
  TOLV_RECORD(SetEnvelopeBase, Join({value}), (value));
}
// A refused getter returns the refused integer as a pointer, through Answer.
SampleRecord* RecordingDevice::GetSample(int32_t i) { TOLV_RECORD(GetSample, Join({i}), (i)); }
InstrumentRecord* RecordingDevice::GetInstrument(int32_t program) {
  TOLV_RECORD(GetInstrument, Join({program}), (program));
}
CAttachment* RecordingDevice::GetAttachment(int32_t i) { TOLV_RECORD(GetAttachment, Join({i}), (i)); }
EffectPluginRecord* RecordingDevice::GetEffectPlugin(int32_t i) {
  TOLV_RECORD(GetEffectPlugin, Join({i}), (i));
}
int32_t RecordingDevice::VoiceQueryStub(int32_t ch, int32_t i) {
  TOLV_RECORD(VoiceQueryStub, Join({ch, i}), (ch, i));
}
int32_t RecordingDevice::GetVoiceCount(int32_t ch) { TOLV_RECORD(GetVoiceCount, Join({ch}), (ch)); }
VoiceRecord* RecordingDevice::GetVoice(int32_t ch, int32_t i) {
  TOLV_RECORD(GetVoice, Join({ch, i}), (ch, i));
}
VoiceRecord* RecordingDevice::GetPoolVoice(int32_t i) { TOLV_RECORD(GetPoolVoice, Join({i}), (i)); }
ChannelRecord* RecordingDevice::GetChannel(int32_t ch) { TOLV_RECORD(GetChannel, Join({ch}), (ch)); }
InstrumentRecord* RecordingDevice::GetChannelInstrument(int32_t ch) {
  TOLV_RECORD(GetChannelInstrument, Join({ch}), (ch));
}
SampleRecord* RecordingDevice::GetInstrumentSample(InstrumentRecord* instrument, int32_t key) {
  // The instrument is logged as an address, so this call's text changes from run to run unless it
  // is null.
  TOLV_RECORD(GetInstrumentSample, Pointer(instrument) + "," + std::to_string(key), (instrument, key));
}
SampleRecord* RecordingDevice::GetProgramSample(int32_t program, int32_t key) {
  TOLV_RECORD(GetProgramSample, Join({program, key}), (program, key));
}
// A refused GetAttachmentName returns the stored integer as a const char pointer.
const char* RecordingDevice::GetAttachmentName(int32_t i) { TOLV_RECORD(GetAttachmentName, Join({i}), (i)); }
int32_t RecordingDevice::CreateSong(int32_t samples, int32_t instruments, int32_t voices, int32_t channels,
                                    int32_t tracks, int32_t reserved) {
  TOLV_RECORD(CreateSong, Join({samples, instruments, voices, channels, tracks, reserved}),
              (samples, instruments, voices, channels, tracks, reserved));
}
int32_t RecordingDevice::SetPolyphony(int32_t ch, int32_t n) {
  TOLV_RECORD(SetPolyphony, Join({ch, n}), (ch, n));
}
int32_t RecordingDevice::SetTitle(const char* text) { TOLV_RECORD(SetTitle, Text(text), (text)); }
int32_t RecordingDevice::AddSample(int32_t program, const SampleDesc* desc) {
  // Only bits, channels and length of the description reach the log, so two descriptions that
  // differ elsewhere log the same; a null one is logged as {null}.
  const std::string d = desc != nullptr ? Join({desc->bits, desc->channels, desc->length}) : "null";
  TOLV_RECORD(AddSample, std::to_string(program) + ",{" + d + "}", (program, desc));
}
int32_t RecordingDevice::LoadPatch(int32_t program, const char* path) {
  TOLV_RECORD(LoadPatch, std::to_string(program) + "," + Text(path), (program, path));
}
int32_t RecordingDevice::LoadSample(int32_t i, const char* path) {
  TOLV_RECORD(LoadSample, std::to_string(i) + "," + Text(path), (i, path));
}
int32_t RecordingDevice::LoadEffect(int32_t i, const char* path) {
  TOLV_RECORD(LoadEffect, std::to_string(i) + "," + Text(path), (i, path));
}
int32_t RecordingDevice::LoadAttachment(int32_t i, const char* path) {
  TOLV_RECORD(LoadAttachment, std::to_string(i) + "," + Text(path), (i, path));
}
int32_t RecordingDevice::SetupSample(int32_t i) { TOLV_RECORD(SetupSample, Join({i}), (i)); }
int32_t RecordingDevice::MapSample(int32_t sample, int32_t program, int32_t bank, int32_t library,
                                   int32_t key, int32_t playKey) {
  TOLV_RECORD(MapSample, Join({sample, program, bank, library, key, playKey}),
              (sample, program, bank, library, key, playKey));
}
int32_t RecordingDevice::SetSampleData(int32_t sample, int32_t attachment, int32_t bytes, const void* data) {
  std::string words;
  // Words are logged only for non-null data whose size is a positive multiple of 4, and at most 16
  // of them. With bytes 100 that is the first 16 of 25 words; with bytes 6 the braces stay empty.
  if (data != nullptr && bytes > 0 && bytes % 4 == 0) {
    for (int32_t i = 0; i < bytes / 4 && i < 16; ++i) {
      int32_t w;
      // memcpy reads each word without needing data to be aligned for int32_t.
      std::memcpy(&w, static_cast<const uint8_t*>(data) + 4 * i, 4);
      words += (i ? "," : "") + std::to_string(w);
    }
  }
  TOLV_RECORD(SetSampleData, Join({sample, attachment, bytes}) + ",{" + words + "}",
              (sample, attachment, bytes, data));
}
int32_t RecordingDevice::SetInstrumentName(int32_t program, int32_t bank, int32_t library, const char* name) {
  TOLV_RECORD(SetInstrumentName, Join({program, bank, library}) + "," + Text(name),
              (program, bank, library, name));
}
int32_t RecordingDevice::SetTrack(int32_t ch, int32_t track) {
  TOLV_RECORD(SetTrack, Join({ch, track}), (ch, track));
}
char* RecordingDevice::GetLoaderFilter(char* buffer, int32_t size) {
  // The buffer itself is not logged, only its size.
  TOLV_RECORD(GetLoaderFilter, std::to_string(size), (buffer, size));
}
char* RecordingDevice::GetLoaderExtensions(char* out, int32_t i) {
  TOLV_RECORD(GetLoaderExtensions, std::to_string(i), (out, i));
}
int32_t RecordingDevice::GetLoaderFormat(int32_t i) { TOLV_RECORD(GetLoaderFormat, Join({i}), (i)); }
int32_t RecordingDevice::ProbeFile(const uint8_t* header, LoaderFileInfo* info) {
  // Only the header's address is logged; info is passed on without being logged.
  TOLV_RECORD(ProbeFile, Pointer(header), (header, info));
}
// A refused SetAmplify answers 0 whatever it was told: its result means nothing.
int32_t RecordingDevice::SetAmplify(double amplify) {
  // %g keeps the text short: 1.5 gives "1.5", and 2.0 gives "2".
  char b[32];
  std::snprintf(b, sizeof b, "%g", amplify);
  Log(SlotSetAmplify, "SetAmplify", b);
  intptr_t answer;
  // The target's own result is dropped as well, so callers see 0 whether or not the slot is
  // refused; a refusal only keeps the call from reaching the target.
  if (!Refused(SlotSetAmplify, answer)) target->SetAmplify(amplify);
  return 0;
}

int32_t RecordingDevice::Wait(int32_t track, int32_t ticks) {
  TOLV_RECORD(Wait, Join({track, ticks}), (track, ticks));
}
int32_t RecordingDevice::LoopStart(int32_t track, int32_t count) {
  TOLV_RECORD(LoopStart, Join({track, count}), (track, count));
}
int32_t RecordingDevice::LoopEnd(int32_t track) { TOLV_RECORD(LoopEnd, Join({track}), (track)); }
int32_t RecordingDevice::ClearTrack(int32_t track) { TOLV_RECORD(ClearTrack, Join({track}), (track)); }
int32_t RecordingDevice::FinishTrack(int32_t track) { TOLV_RECORD(FinishTrack, Join({track}), (track)); }
int32_t RecordingDevice::GetTrackLength(int32_t track) {
  TOLV_RECORD(GetTrackLength, Join({track}), (track));
}
// The reserved operations are logged as three plain integers and forwarded unchanged like the
// rest.
intptr_t RecordingDevice::Reserved55(intptr_t a, intptr_t b, intptr_t c) {
  TOLV_RECORD(Reserved55, Join({a, b, c}), (a, b, c));
}
intptr_t RecordingDevice::Reserved56(intptr_t a, intptr_t b, intptr_t c) {
  TOLV_RECORD(Reserved56, Join({a, b, c}), (a, b, c));
}
intptr_t RecordingDevice::Reserved57(intptr_t a, intptr_t b, intptr_t c) {
  TOLV_RECORD(Reserved57, Join({a, b, c}), (a, b, c));
}
intptr_t RecordingDevice::Reserved58(intptr_t a, intptr_t b, intptr_t c) {
  TOLV_RECORD(Reserved58, Join({a, b, c}), (a, b, c));
}
intptr_t RecordingDevice::Reserved59(intptr_t a, intptr_t b, intptr_t c) {
  TOLV_RECORD(Reserved59, Join({a, b, c}), (a, b, c));
}

#undef TOLV_RECORD

}  // namespace tolvtest
