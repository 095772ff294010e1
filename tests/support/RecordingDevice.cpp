#include "support/RecordingDevice.h"

#include <cstdio>
#include <cstring>

#include "DeviceCalls.h"
#include "SampleDesc.h"

namespace tolvtest {
namespace {

namespace dc = DeviceCall;

const char* const kShared[49] = {"TrackEnd",
                                 "KeyOn",
                                 "SlideNote",
                                 "KeyOff",
                                 "NoteCut",
                                 "SetPitch",
                                 "SetVolume",
                                 "SlideVolume",
                                 "SetPan",
                                 "SetVolumeLR",
                                 "SetInstrument",
                                 "SetEffect",
                                 "SetEffectParam",
                                 "AttachmentControl",
                                 "SetTempo",
                                 "SetTempoBase",
                                 "SetEnvelopeTempo",
                                 "SetEnvelopeBase",
                                 "GetSample",
                                 "GetInstrument",
                                 "GetAttachment",
                                 "GetEffectPlugin",
                                 "VoiceQueryStub",
                                 "GetVoiceCount",
                                 "GetVoice",
                                 "GetPoolVoice",
                                 "GetChannel",
                                 "GetChannelInstrument",
                                 "GetInstrumentSample",
                                 "GetProgramSample",
                                 "GetAttachmentName",
                                 "CreateSong",
                                 "SetPolyphony",
                                 "SetTitle",
                                 "AddSample",
                                 "LoadPatch",
                                 "LoadSample",
                                 "LoadEffect",
                                 "LoadAttachment",
                                 "SetupSample",
                                 "MapSample",
                                 "SetSampleData",
                                 "SetInstrumentName",
                                 "SetTrack",
                                 "GetLoaderFilter",
                                 "GetLoaderExtensions",
                                 "GetLoaderFormat",
                                 "ProbeFile",
                                 "SetAmplify"};
const char* const kRecordOwn[11] = {"Wait",        "LoopStart",      "LoopEnd",    "ClearTrack",
                                    "FinishTrack", "GetTrackLength", "Reserved55", "Reserved56",
                                    "Reserved57",  "Reserved58",     "Reserved59"};
const char* const kLiveOwn[11] = {"SetSpeed",       "GetSpeed",         "GetEffectParam",   "SuspendChannels",
                                  "SetChannelWait", "SetChannelStream", "SetChannelPeak",   "SetVoiceVolume",
                                  "SetVoicePitch",  "SetVoicePan",      "SetVoiceFrequency"};

std::string Join(std::initializer_list<intptr_t> values) {
  std::string s;
  for (intptr_t v : values) {
    if (!s.empty()) s += ',';
    s += std::to_string(v);
  }
  return s;
}
std::string Text(const char* t) { return t != nullptr ? t : "null"; }
std::string Pointer(const void* p) {
  char b[32];
  std::snprintf(b, sizeof b, "%p", p);
  return p != nullptr ? b : "null";
}
int32_t I(intptr_t v) { return int32_t(v); }

}  // namespace

RecordingDevice::RecordingDevice(IRecordDevice* t) : CSoundDevice(t->GetSong()), kind(Record), target(t) {}
RecordingDevice::RecordingDevice(ILiveDevice* t) : CSoundDevice(t->GetSong()), kind(Live), target(t) {}

const char* RecordingDevice::SlotName(int slot) const {
  if (slot >= 0 && slot < 49) return kShared[slot];
  if (slot >= 49 && slot < DeviceSlotCount) return (kind == Record ? kRecordOwn : kLiveOwn)[slot - 49];
  return "?";
}

void RecordingDevice::Log(int slot, const std::string& args) {
  calls.push_back(std::string(SlotName(slot)) + "(" + args + ")");
  slots.push_back(slot);
}

bool RecordingDevice::Refused(int slot, intptr_t& answer) const {
  auto it = refused.find(slot);
  if (it == refused.end()) return false;
  answer = it->second;
  return true;
}

std::vector<std::string> RecordingDevice::Only(const std::vector<std::string>& names) const {
  std::vector<std::string> out;
  for (const std::string& c : calls) {
    const std::string name = c.substr(0, c.find('('));
    for (const std::string& n : names)
      if (n == name) out.push_back(c);
  }
  return out;
}

std::vector<std::string> RecordingDevice::After(const std::string& from) const {
  for (size_t i = 0; i < calls.size(); ++i)
    if (calls[i] == from) return std::vector<std::string>(calls.begin() + long(i) + 1, calls.end());
  return {};
}

int RecordingDevice::Count(int slot) const {
  int n = 0;
  for (int s : slots) n += s == slot;
  return n;
}

// Logs the call, then answers the refusal or what forward() gives.
#define TOLV_RECORD(slot, args, type, forward)        \
  do {                                                \
    Log(slot, args);                                  \
    intptr_t answer;                                  \
    if (Refused(slot, answer)) return (type)(answer); \
    return forward;                                   \
  } while (0)

int32_t RecordingDevice::TrackEnd(int32_t ch) {
  TOLV_RECORD(0, Join({ch}), int32_t, dc::TrackEnd(target, ch));
}
int32_t RecordingDevice::KeyOn(int32_t ch, int32_t note, int32_t volume) {
  TOLV_RECORD(1, Join({ch, note, volume}), int32_t, dc::KeyOn(target, ch, note, volume));
}
int32_t RecordingDevice::SlideNote(int32_t ch, int32_t note, int32_t from) {
  TOLV_RECORD(2, Join({ch, note, from}), int32_t, dc::SlideNote(target, ch, note, from));
}
int32_t RecordingDevice::KeyOff(int32_t ch, int32_t note) {
  TOLV_RECORD(3, Join({ch, note}), int32_t, dc::KeyOff(target, ch, note));
}
int32_t RecordingDevice::NoteCut(int32_t ch, int32_t note) {
  TOLV_RECORD(4, Join({ch, note}), int32_t, dc::NoteCut(target, ch, note));
}
int32_t RecordingDevice::SetPitch(int32_t ch, int32_t pitch) {
  TOLV_RECORD(5, Join({ch, pitch}), int32_t, dc::SetPitch(target, ch, pitch));
}
int32_t RecordingDevice::SetVolume(int32_t ch, int32_t volume) {
  TOLV_RECORD(6, Join({ch, volume}), int32_t, dc::SetVolume(target, ch, volume));
}
int32_t RecordingDevice::SlideVolume(int32_t ch, int32_t delta) {
  TOLV_RECORD(7, Join({ch, delta}), int32_t, dc::SlideVolume(target, ch, delta));
}
int32_t RecordingDevice::SetPan(int32_t ch, int32_t pan) {
  TOLV_RECORD(8, Join({ch, pan}), int32_t, dc::SetPan(target, ch, pan));
}
int32_t RecordingDevice::SetVolumeLR(int32_t ch, int32_t left, int32_t right) {
  TOLV_RECORD(9, Join({ch, left, right}), int32_t, dc::SetVolumeLR(target, ch, left, right));
}
int32_t RecordingDevice::SetInstrument(int32_t ch, int32_t program) {
  TOLV_RECORD(10, Join({ch, program}), int32_t, dc::SetInstrument(target, ch, program));
}
int32_t RecordingDevice::SetEffect(int32_t ch, int32_t effectSlot, int32_t effectPlugin) {
  TOLV_RECORD(11, Join({ch, effectSlot, effectPlugin}), int32_t,
              dc::SetEffect(target, ch, effectSlot, effectPlugin));
}
int32_t RecordingDevice::SetEffectParam(int32_t ch, int32_t effectSlot, int32_t param, int32_t value) {
  TOLV_RECORD(12, Join({ch, effectSlot, param, value}), int32_t,
              dc::SetEffectParam(target, ch, effectSlot, param, value));
}
int32_t RecordingDevice::AttachmentControl(int32_t ch, int32_t a, int32_t b) {
  TOLV_RECORD(13, Join({ch, a, b}), int32_t, dc::AttachmentControl(target, ch, a, b));
}
int32_t RecordingDevice::SetTempo(int32_t tempo) {
  TOLV_RECORD(14, Join({tempo}), int32_t, dc::SetTempo(target, tempo));
}
int32_t RecordingDevice::SetTempoBase(int32_t base) {
  TOLV_RECORD(15, Join({base}), int32_t, dc::SetTempoBase(target, base));
}
int32_t RecordingDevice::SetEnvelopeTempo(int32_t value) {
  TOLV_RECORD(16, Join({value}), int32_t, dc::SetEnvelopeTempo(target, value));
}
int32_t RecordingDevice::SetEnvelopeBase(int32_t value) {
  TOLV_RECORD(17, Join({value}), int32_t, dc::SetEnvelopeBase(target, value));
}
SampleRecord* RecordingDevice::GetSample(int32_t i) {
  TOLV_RECORD(18, Join({i}), SampleRecord*, dc::GetSample(target, i));
}
InstrumentRecord* RecordingDevice::GetInstrument(int32_t program) {
  TOLV_RECORD(19, Join({program}), InstrumentRecord*, dc::GetInstrument(target, program));
}
CAttachment* RecordingDevice::GetAttachment(int32_t i) {
  TOLV_RECORD(20, Join({i}), CAttachment*, dc::GetAttachment(target, i));
}
EffectPluginRecord* RecordingDevice::GetEffectPlugin(int32_t i) {
  TOLV_RECORD(21, Join({i}), EffectPluginRecord*, dc::GetEffectPlugin(target, i));
}
int32_t RecordingDevice::VoiceQueryStub(int32_t ch, int32_t i) {
  TOLV_RECORD(22, Join({ch, i}), int32_t, dc::VoiceQueryStub(target, ch, i));
}
int32_t RecordingDevice::GetVoiceCount(int32_t ch) {
  TOLV_RECORD(23, Join({ch}), int32_t, dc::GetVoiceCount(target, ch));
}
VoiceRecord* RecordingDevice::GetVoice(int32_t ch, int32_t i) {
  TOLV_RECORD(24, Join({ch, i}), VoiceRecord*, dc::GetVoice(target, ch, i));
}
VoiceRecord* RecordingDevice::GetPoolVoice(int32_t i) {
  TOLV_RECORD(25, Join({i}), VoiceRecord*, dc::GetPoolVoice(target, i));
}
ChannelRecord* RecordingDevice::GetChannel(int32_t ch) {
  TOLV_RECORD(26, Join({ch}), ChannelRecord*, dc::GetChannel(target, ch));
}
InstrumentRecord* RecordingDevice::GetChannelInstrument(int32_t ch) {
  TOLV_RECORD(27, Join({ch}), InstrumentRecord*, dc::GetChannelInstrument(target, ch));
}
SampleRecord* RecordingDevice::GetInstrumentSample(InstrumentRecord* instrument, int32_t key) {
  TOLV_RECORD(28, Pointer(instrument) + "," + std::to_string(key), SampleRecord*,
              dc::GetInstrumentSample(target, instrument, key));
}
SampleRecord* RecordingDevice::GetProgramSample(int32_t program, int32_t key) {
  TOLV_RECORD(29, Join({program, key}), SampleRecord*, dc::GetProgramSample(target, program, key));
}
const char* RecordingDevice::GetAttachmentName(int32_t i) {
  TOLV_RECORD(30, Join({i}), const char*, dc::GetAttachmentName(target, i));
}
int32_t RecordingDevice::CreateSong(int32_t samples, int32_t instruments, int32_t voices, int32_t channels,
                                    int32_t tracks, int32_t sixth) {
  TOLV_RECORD(31, Join({samples, instruments, voices, channels, tracks, sixth}), int32_t,
              dc::CreateSong(target, samples, instruments, voices, channels, tracks, sixth));
}
int32_t RecordingDevice::SetPolyphony(int32_t ch, int32_t n) {
  TOLV_RECORD(32, Join({ch, n}), int32_t, dc::SetPolyphony(target, ch, n));
}
int32_t RecordingDevice::SetTitle(const char* text) {
  TOLV_RECORD(33, Text(text), int32_t, dc::SetTitle(target, text));
}
int32_t RecordingDevice::AddSample(int32_t program, const SampleDesc* desc) {
  const std::string d = desc != nullptr ? Join({desc->bits, desc->channels, desc->length}) : "null";
  TOLV_RECORD(34, std::to_string(program) + ",{" + d + "}", int32_t, dc::AddSample(target, program, desc));
}
int32_t RecordingDevice::LoadPatch(int32_t program, const char* path) {
  TOLV_RECORD(35, std::to_string(program) + "," + Text(path), int32_t, dc::LoadPatch(target, program, path));
}
int32_t RecordingDevice::LoadSample(int32_t i, const char* path) {
  TOLV_RECORD(36, std::to_string(i) + "," + Text(path), int32_t, dc::LoadSample(target, i, path));
}
int32_t RecordingDevice::LoadEffect(int32_t i, const char* path) {
  TOLV_RECORD(37, std::to_string(i) + "," + Text(path), int32_t, dc::LoadEffect(target, i, path));
}
int32_t RecordingDevice::LoadAttachment(int32_t i, const char* path) {
  TOLV_RECORD(38, std::to_string(i) + "," + Text(path), int32_t, dc::LoadAttachment(target, i, path));
}
int32_t RecordingDevice::SetupSample(int32_t i) {
  TOLV_RECORD(39, Join({i}), int32_t, dc::SetupSample(target, i));
}
int32_t RecordingDevice::MapSample(int32_t sample, int32_t program, int32_t bank, int32_t library,
                                   int32_t key, int32_t playKey) {
  TOLV_RECORD(40, Join({sample, program, bank, library, key, playKey}), int32_t,
              dc::MapSample(target, sample, program, bank, library, key, playKey));
}
int32_t RecordingDevice::SetSampleData(int32_t sample, int32_t attachment, int32_t bytes, const void* data) {
  std::string words;
  if (data != nullptr && bytes > 0 && bytes % 4 == 0) {
    for (int32_t i = 0; i < bytes / 4 && i < 16; ++i) {
      int32_t w;
      std::memcpy(&w, static_cast<const uint8_t*>(data) + 4 * i, 4);
      words += (i ? "," : "") + std::to_string(w);
    }
  }
  TOLV_RECORD(41, Join({sample, attachment, bytes}) + ",{" + words + "}", int32_t,
              dc::SetSampleData(target, sample, attachment, bytes, data));
}
int32_t RecordingDevice::SetInstrumentName(int32_t program, int32_t bank, int32_t library, const char* name) {
  TOLV_RECORD(42, Join({program, bank, library}) + "," + Text(name), int32_t,
              dc::SetInstrumentName(target, program, bank, library, name));
}
int32_t RecordingDevice::SetTrack(int32_t ch, int32_t track) {
  TOLV_RECORD(43, Join({ch, track}), int32_t, dc::SetTrack(target, ch, track));
}
char* RecordingDevice::GetLoaderFilter(char* buffer, int32_t size) {
  TOLV_RECORD(44, std::to_string(size), char*, dc::GetLoaderFilter(target, buffer, size));
}
char* RecordingDevice::GetLoaderExtensions(char* out, int32_t i) {
  TOLV_RECORD(45, std::to_string(i), char*, dc::GetLoaderExtensions(target, out, i));
}
int32_t RecordingDevice::GetLoaderFormat(int32_t i) {
  TOLV_RECORD(46, Join({i}), int32_t, dc::GetLoaderFormat(target, i));
}
int32_t RecordingDevice::ProbeFile(const uint8_t* header, LoaderFileInfo* info) {
  TOLV_RECORD(47, Pointer(header), int32_t, dc::ProbeFile(target, header, info));
}
int32_t RecordingDevice::SetAmplify(double amplify) {
  char b[32];
  std::snprintf(b, sizeof b, "%g", amplify);
  Log(48, b);
  intptr_t answer;
  if (!Refused(48, answer)) dc::SetAmplify(target, amplify);
  return 0;
}

#undef TOLV_RECORD

intptr_t RecordingDevice::Own(int slot, intptr_t a, intptr_t b, intptr_t c) {
  intptr_t answer = 0;
  if (kind == Record) {
    auto* r = static_cast<IRecordDevice*>(target);
    switch (slot) {
      case 49:
      case 50:
        Log(slot, Join({I(a), I(b)}));
        if (Refused(slot, answer)) return answer;
        return slot == 49 ? dc::Wait(r, I(a), I(b)) : dc::LoopStart(r, I(a), I(b));
      case 51:
      case 52:
      case 53:
      case 54:
        Log(slot, Join({I(a)}));
        if (Refused(slot, answer)) return answer;
        return slot == 51   ? dc::LoopEnd(r, I(a))
               : slot == 52 ? dc::ClearTrack(r, I(a))
               : slot == 53 ? dc::FinishTrack(r, I(a))
                            : dc::GetTrackLength(r, I(a));
      default:
        Log(slot, Join({a, b, c}));
        return Refused(slot, answer) ? answer : 0;
    }
  }
  auto* l = static_cast<ILiveDevice*>(target);
  switch (slot) {
    case 49:
      Log(slot, Join({I(a)}));
      if (!Refused(slot, answer)) dc::SetSpeed(l, I(a));
      return answer;
    case 50:
      Log(slot, "");
      return Refused(slot, answer) ? answer : dc::GetSpeed(l);
    case 51:
      Log(slot, Join({I(a), I(b), I(c)}));
      return Refused(slot, answer) ? answer : dc::GetEffectParam(l, I(a), I(b), I(c));
    case 52:
      Log(slot, Join({I(a)}));
      if (!Refused(slot, answer)) dc::SuspendChannels(l, I(a));
      return answer;
    case 53:
      Log(slot, Join({I(a), I(b)}));
      return Refused(slot, answer) ? answer : reinterpret_cast<intptr_t>(dc::SetChannelWait(l, I(a), I(b)));
    case 54:
      Log(slot, Join({I(a), b}));
      return Refused(slot, answer) ? answer : reinterpret_cast<intptr_t>(dc::SetChannelStream(l, I(a), b));
    case 55:
      Log(slot, Join({I(a), I(b)}));
      return Refused(slot, answer) ? answer : reinterpret_cast<intptr_t>(dc::SetChannelPeak(l, I(a), I(b)));
    case 56:
    case 57:
    case 58: {
      Log(slot, Join({I(a), I(b), I(c)}));
      if (Refused(slot, answer)) return answer;
      VoiceRecord* v = slot == 56   ? dc::SetVoiceVolume(l, I(a), I(b), I(c))
                       : slot == 57 ? dc::SetVoicePitch(l, I(a), I(b), I(c))
                                    : dc::SetVoicePan(l, I(a), I(b), I(c));
      return reinterpret_cast<intptr_t>(v);
    }
    default:
      Log(slot, Join({I(a), I(b), I(c)}));
      if (!Refused(slot, answer)) dc::SetVoiceFrequency(l, I(a), I(b), I(c));
      return answer;
  }
}

intptr_t RecordingDevice::Slot49(intptr_t a, intptr_t b, intptr_t c) { return Own(49, a, b, c); }
intptr_t RecordingDevice::Slot50(intptr_t a, intptr_t b, intptr_t c) { return Own(50, a, b, c); }
intptr_t RecordingDevice::Slot51(intptr_t a, intptr_t b, intptr_t c) { return Own(51, a, b, c); }
intptr_t RecordingDevice::Slot52(intptr_t a, intptr_t b, intptr_t c) { return Own(52, a, b, c); }
intptr_t RecordingDevice::Slot53(intptr_t a, intptr_t b, intptr_t c) { return Own(53, a, b, c); }
intptr_t RecordingDevice::Slot54(intptr_t a, intptr_t b, intptr_t c) { return Own(54, a, b, c); }
intptr_t RecordingDevice::Slot55(intptr_t a, intptr_t b, intptr_t c) { return Own(55, a, b, c); }
intptr_t RecordingDevice::Slot56(intptr_t a, intptr_t b, intptr_t c) { return Own(56, a, b, c); }
intptr_t RecordingDevice::Slot57(intptr_t a, intptr_t b, intptr_t c) { return Own(57, a, b, c); }
intptr_t RecordingDevice::Slot58(intptr_t a, intptr_t b, intptr_t c) { return Own(58, a, b, c); }
intptr_t RecordingDevice::Slot59(intptr_t a, intptr_t b, intptr_t c) { return Own(59, a, b, c); }

}  // namespace tolvtest
