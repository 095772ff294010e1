// The operations every sound device shares (slots 18..48) and the live
// behaviour of the per-channel and tempo operations (slots 0..17, 32).
#include <cmath>
#include <cstring>

#include "CSoundDevice.h"
#include "LoaderInfo.h"
#include "SampleDesc.h"
#include "engine/mix/Attachment.h"
#include "engine/sequencer/Channel.h"
#include "engine/sequencer/Instrument.h"
#include "engine/sequencer/Sample.h"
#include "engine/sequencer/Voice.h"
#include "engine/song/Song.h"
#include "engine/song/SongLoaders.h"

namespace {
// Takes a 64-bit value so that callers can pass sums such as volume plus delta that would overflow
// int32_t; the result lies in [lo, hi], e.g. Clamp(300, 0, 255) gives 255.
int32_t Clamp(int64_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : int32_t(v); }

// The device's song: every song record is a CSong.
CSong* SongOf(SongRecord* song) { return static_cast<CSong*>(song); }

// The loader registry the device's song reaches, or null.
ISongLoaders* LoadersOf(SongRecord* song) { return SongOf(song)->Services().loaders; }
}  // namespace

// --- 0..17: live per-channel and tempo operations ---

int32_t CSoundDevice::TrackEnd(int32_t ch) {
  // Every channel operation below has this shape: an unknown channel number returns -1, and any
  // other input returns 0 once the channel has acted.
  CChannel* channel = SongOf(song)->GetChannel(ch);
  if (!channel) return -1;
  channel->DetachStream();
  return 0;
}

int32_t CSoundDevice::KeyOn(int32_t ch, int32_t note, int32_t volume) {
  CChannel* channel = SongOf(song)->GetChannel(ch);
  if (!channel) return -1;
  CVoice* voice = channel->NoteOn(note);
  // A negative volume keeps the voice's own level, and any other volume is clamped to 0..255. The
  // call still returns 0 when NoteOn produced no voice.
  if (voice && volume >= 0) voice->SetVolume(Clamp(volume, 0, 255));
  return 0;
}

int32_t CSoundDevice::SlideNote(int32_t ch, int32_t note, int32_t from) {
  CChannel* channel = SongOf(song)->GetChannel(ch);
  if (!channel) return -1;
  CVoice* voice;
  // With from >= 0, the voice playing note `from` is retargeted, and a missing one is an error
  // (-1). Otherwise the channel's first voice is used, and an empty channel is not an error.
  if (from >= 0) {
    voice = channel->FindVoice(from);
    if (!voice) return -1;
  } else {
    voice = channel->GetVoice(0);
    if (!voice) return 0;
  }
  voice->SetNote(note);
  return 0;
}

int32_t CSoundDevice::KeyOff(int32_t ch, int32_t note) {
  CChannel* channel = SongOf(song)->GetChannel(ch);
  if (!channel) return -1;
  channel->KeyOff(note);
  return 0;
}

int32_t CSoundDevice::NoteCut(int32_t ch, int32_t note) {
  CChannel* channel = SongOf(song)->GetChannel(ch);
  if (!channel) return -1;
  channel->NoteCut(note);
  return 0;
}

int32_t CSoundDevice::SetPitch(int32_t ch, int32_t pitch) {
  CChannel* channel = SongOf(song)->GetChannel(ch);
  if (!channel) return -1;
  channel->SetPitch(pitch);
  return 0;
}

int32_t CSoundDevice::SetVolume(int32_t ch, int32_t volume) {
  CChannel* channel = SongOf(song)->GetChannel(ch);
  if (!channel) return -1;
  channel->SetVolume(Clamp(volume, 0, 255));
  return 0;
}

int32_t CSoundDevice::SlideVolume(int32_t ch, int32_t delta) {
  CChannel* channel = SongOf(song)->GetChannel(ch);
  if (!channel) return -1;
  // A slide beyond the whole range ends at the same place; keeps the sum in range.
  channel->SetVolume(Clamp(int64_t(channel->volume) + delta, 0, 255));
  return 0;
}

int32_t CSoundDevice::SetPan(int32_t ch, int32_t pan) {
  CChannel* channel = SongOf(song)->GetChannel(ch);
  if (!channel) return -1;
  // Pan runs from -128 to 127, so 200 becomes 127 and -500 becomes -128.
  channel->SetPan(Clamp(pan, -128, 127));
  return 0;
}

// Volume is the larger level; the pan runs from -128 (left only) through 0
// (equal levels) to 127 (right only), from 127 x smaller / larger.
int32_t CSoundDevice::SetVolumeLR(int32_t ch, int32_t left, int32_t right) {
  // Both levels zero silences the channel and leaves its pan where it was.
  if (left == 0 && right == 0) {
    SetVolume(ch, 0);
    return 0;
  }
  int32_t volume, pan;
  // Example: left 64, right 128 gives volume 128, ratio 127*64/128 = 63 and pan 127-63 = 64.
  if (right >= left) {
    volume = right;
    if (right == 0) {
      pan = -128;
    } else {
      int64_t ratio = int64_t(127) * left / right;
      pan = Clamp(127 - ratio, -128, 127);
    }
  } else {
    volume = left;
    if (left == 0) {
      pan = 127;
    } else {
      int64_t ratio = int64_t(127) * right / left;
      // The left side is scaled to reach -128. Example: left 128, right 64 gives ratio 63 and pan
      // -(64*128/127) = -64 after integer division.
      pan = Clamp(-((127 - ratio) * 128 / 127), -128, 127);
    }
  }
  // Both go through the public setters, so each is clamped and an unknown channel is ignored here,
  // leaving the result 0.
  SetVolume(ch, volume);
  SetPan(ch, pan);
  return 0;
}

int32_t CSoundDevice::SetInstrument(int32_t ch, int32_t program) {
  CChannel* channel = SongOf(song)->GetChannel(ch);
  if (!channel) return -1;
  channel->SetTemplate(program, -1, -1);
  return 0;
}

int32_t CSoundDevice::SetEffect(int32_t ch, int32_t effectSlot, int32_t effectPlugin) {
  CChannel* channel = SongOf(song)->GetChannel(ch);
  if (!channel) return -1;
  channel->SetEffect(effectSlot, effectPlugin);
  return 0;
}

int32_t CSoundDevice::SetEffectParam(int32_t ch, int32_t effectSlot, int32_t param, int32_t value) {
  CChannel* channel = SongOf(song)->GetChannel(ch);
  if (!channel) return -1;
  channel->SetEffectParam(effectSlot, param, value);
  return 0;
}

int32_t CSoundDevice::AttachmentControl(int32_t ch, int32_t a, int32_t b) {
  CChannel* channel = SongOf(song)->GetChannel(ch);
  if (!channel) return -1;
  // The control reaches only the channel's first voice; with no voice nothing is sent and 0 is
  // still returned.
  if (CVoice* voice = channel->GetVoice(0)) voice->SendControl(a, b);
  return 0;
}

// The tempo operations pass the value on unchecked and always return 0.
int32_t CSoundDevice::SetTempo(int32_t tempo) {
  SongOf(song)->SetTempo(tempo);
  return 0;
}

int32_t CSoundDevice::SetTempoBase(int32_t base) {
  SongOf(song)->SetTempoBase(base);
  return 0;
}

int32_t CSoundDevice::SetEnvelopeTempo(int32_t value) {
  SongOf(song)->SetEnvelopeTempo(value);
  return 0;
}

int32_t CSoundDevice::SetEnvelopeBase(int32_t value) {
  SongOf(song)->SetEnvelopeBase(value);
  return 0;
}

// --- 18..48: shared operations ---

SampleRecord* CSoundDevice::GetSample(int32_t i) { return SongOf(song)->GetSample(i); }

InstrumentRecord* CSoundDevice::GetInstrument(int32_t program) {
  // Looks up the program in bank 0, page 0.
  return SongOf(song)->FindInstrument(program, 0, 0);
}

CAttachment* CSoundDevice::GetAttachment(int32_t i) { return SongOf(song)->GetAttachment(i); }

EffectPluginRecord* CSoundDevice::GetEffectPlugin(int32_t i) { return SongOf(song)->GetEffectPlugin(i); }

// Answers -1 whatever the arguments.
int32_t CSoundDevice::VoiceQueryStub(int32_t, int32_t) { return -1; }

int32_t CSoundDevice::GetVoiceCount(int32_t ch) {
  CChannel* channel = SongOf(song)->GetChannel(ch);
  // -1 for an unknown channel, otherwise the channel's current voice count.
  return channel ? channel->voiceCount : -1;
}

VoiceRecord* CSoundDevice::GetVoice(int32_t ch, int32_t i) {
  CChannel* channel = SongOf(song)->GetChannel(ch);
  // The index is checked against voiceLimit, not voiceCount, so a slot beyond the voices now in
  // use can be returned.
  if (!channel || i < 0 || i >= channel->voiceLimit) return nullptr;
  return channel->GetVoice(i);
}

VoiceRecord* CSoundDevice::GetPoolVoice(int32_t i) { return SongOf(song)->GetPoolVoice(i); }

ChannelRecord* CSoundDevice::GetChannel(int32_t ch) { return SongOf(song)->GetChannel(ch); }

InstrumentRecord* CSoundDevice::GetChannelInstrument(int32_t ch) {
  CChannel* channel = SongOf(song)->GetChannel(ch);
  if (!channel) return nullptr;
  const VoiceRecord& t = channel->templateVoice;
  // The instrument comes from the template voice's program, bank and page, the ones SetInstrument
  // sets.
  return SongOf(song)->FindInstrument(t.program, t.bank, t.page);
}

SampleRecord* CSoundDevice::GetInstrumentSample(InstrumentRecord* instrument, int32_t key) {
  if (!instrument) return nullptr;
  // A key of -1 asks for key 48; a null instrument gives null.
  return static_cast<CInstrument*>(instrument)->GetSampleForKey(key == -1 ? 48 : key);
}

SampleRecord* CSoundDevice::GetProgramSample(int32_t program, int32_t key) {
  return GetInstrumentSample(SongOf(song)->GetInstrument(program, 0, 0), key);
}

const char* CSoundDevice::GetAttachmentName(int32_t i) {
  CAttachment* attachment = SongOf(song)->GetAttachment(i);
  return attachment ? attachment->GetName() : nullptr;
}

int32_t CSoundDevice::CreateSong(int32_t samples, int32_t instruments, int32_t voices, int32_t channels,
                                 int32_t tracks, int32_t) {
  // Negative counts become 0; the sixth argument is not used.
  auto count = [](int32_t n) { return n < 0 ? 0 : n; };
  SongOf(song)->Create(count(samples), count(instruments), count(voices), count(channels), count(tracks));
  return 0;
}

int32_t CSoundDevice::SetPolyphony(int32_t ch, int32_t n) {
  CChannel* channel = SongOf(song)->GetChannel(ch);
  if (!channel) return -1;
  channel->SetPolyphony(n);
  return 0;
}

// A longer title is cut to the 63 bytes that fit, never inside a two-byte
// character.
int32_t CSoundDevice::SetTitle(const char* text) {
  if (!text) return 0;
  // One byte of the title is kept for the terminator.
  const size_t room = sizeof song->title - 1;
  size_t n = 0;
  while (text[n] && n < room) {
    unsigned char c = static_cast<unsigned char>(text[n]);
    // Bytes 0x80..0x9F and 0xE0 and above start a two-byte character and are copied with the byte
    // after them.
    bool lead = (c >= 0x80 && c <= 0x9F) || c >= 0xE0;
    if (lead) {
      // Example: a lead byte at n = 62 with room 63 gives 64 > 63, so the title ends after 62
      // bytes; a lead byte just before the text's terminator also ends it.
      if (n + 2 > room || !text[n + 1]) break;
      n += 2;
    } else {
      ++n;
    }
  }
  std::memcpy(song->title, text, n);
  song->title[n] = 0;
  // Returns 1 on every call, a null text included, unlike the 0 of the channel operations.
  return 1;
}

int32_t CSoundDevice::AddSample(int32_t program, const SampleDesc* desc) {
  if (!desc) return -1;
  CInstrument* instrument = SongOf(song)->GetInstrument(program, 0, 0);
  if (!instrument) return -1;
  // The instrument's samples are freed before desc is checked, so a desc refused below leaves the
  // instrument with no samples.
  instrument->FreeSamples();
  // Refused: bits other than 8 or 16, a negative length, or a positive length with no data.
  if ((desc->bits != 8 && desc->bits != 16) || desc->length < 0 || (desc->length > 0 && !desc->data))
    return -1;
  int32_t index = SongOf(song)->AllocSample();
  CSample* sample = SongOf(song)->GetSample(index);
  if (!sample) return -1;
  sample->loopMode = int16_t(desc->loopMode);
  sample->loopStart = desc->loopStart;
  sample->loopEnd = desc->loopEnd;
  sample->releaseRate = 0x1000000;
  // The base note keeps only its low 16 bits, taken as signed.
  const int baseNote = int16_t(desc->baseNote);
  const bool stereo = desc->channels == 2;
  // Bits and channels pick one of four setters; any channel count other than 2 is stored as mono.
  if (desc->bits == 8)
    stereo ? sample->SetData8Stereo(desc->data, desc->length, baseNote, desc->rate, 100, 1)
           : sample->SetData8(desc->data, desc->length, baseNote, desc->rate, 100, 1);
  else
    stereo ? sample->SetData16Stereo(desc->data, desc->length, baseNote, desc->rate, 100, 1)
           : sample->SetData16(desc->data, desc->length, baseNote, desc->rate, 100, 1);
  // The new sample is mapped with key and play key -1, and the mapping's result is the call's
  // result.
  return instrument->MapSample(index, -1, -1);
}

int32_t CSoundDevice::LoadPatch(int32_t program, const char* path) {
  CInstrument* instrument = SongOf(song)->GetInstrument(program, 0, 0);
  if (!instrument || !path) return -1;
  InstrumentFileLoader loader = SongOf(song)->Services().instrumentFiles;
  if (!loader) return -1;
  // Any nonzero loader result becomes -1.
  return loader(instrument, path, SongOf(song), 100) == 0 ? 0 : -1;
}

int32_t CSoundDevice::LoadSample(int32_t i, const char* path) {
  CSample* sample = SongOf(song)->GetSample(i);
  if (!sample) return -1;
  return sample->LoadWave(path);
}

int32_t CSoundDevice::LoadEffect(int32_t i, const char* path) { return SongOf(song)->LoadEffect(i, path); }

int32_t CSoundDevice::LoadAttachment(int32_t i, const char* path) {
  return SongOf(song)->LoadAttachment(i, path);
}

int32_t CSoundDevice::SetupSample(int32_t i) {
  CSample* sample = SongOf(song)->GetSample(i);
  // This group reports success as 1 and an unknown sample as 0.
  if (!sample) return 0;
  sample->ready = 1;
  // The sample is marked ready first, then its pitch table is built.
  sample->BuildPitchTable();
  return 1;
}

int32_t CSoundDevice::MapSample(int32_t sample, int32_t program, int32_t bank, int32_t library, int32_t key,
                                int32_t playKey) {
  CInstrument* instrument = SongOf(song)->GetInstrument(program, bank, library);
  if (!instrument) return 0;
  return instrument->MapSample(sample, key, playKey);
}

int32_t CSoundDevice::SetSampleData(int32_t sample, int32_t attachment, int32_t bytes, const void* data) {
  CSample* s = SongOf(song)->GetSample(sample);
  if (!s) return 0;
  return s->SetRawData(attachment, bytes, data);
}

int32_t CSoundDevice::SetInstrumentName(int32_t program, int32_t bank, int32_t library, const char* name) {
  CInstrument* instrument = SongOf(song)->GetInstrument(program, bank, library);
  if (!instrument) return 0;
  instrument->SetPlaceholder(name ? name : "");
  return 1;
}

int32_t CSoundDevice::SetTrack(int32_t ch, int32_t track) {
  // Every negative channel collapses to -1 before it reaches the song.
  return SongOf(song)->SetTrack(ch < 0 ? -1 : ch, track);
}

char* CSoundDevice::GetLoaderFilter(char* buffer, int32_t size) {
  // A null buffer or a size of zero or less is returned untouched.
  if (!buffer || size <= 0) return buffer;
  ISongLoaders* loaders = LoadersOf(song);
  if (!loaders) {
    // With no loader registry the filter is the empty string.
    buffer[0] = 0;
    return buffer;
  }
  return loaders->GetFileFilter(buffer, size);
}

char* CSoundDevice::GetLoaderExtensions(char* out, int32_t i) {
  if (!out) return nullptr;
  // out is emptied first, so every failure after this point leaves an empty string even though
  // nullptr is returned.
  out[0] = 0;
  ISongLoaders* loaders = LoadersOf(song);
  if (!loaders) return nullptr;
  const char* text = loaders->GetExtensions(i);
  if (!text) return nullptr;
  size_t n = std::strlen(text);
  // out must hold LoaderExtensionsBufferSize bytes; longer text is cut to that size minus the
  // terminator.
  if (n > size_t(LoaderExtensionsBufferSize - 1)) n = LoaderExtensionsBufferSize - 1;
  std::memcpy(out, text, n);
  out[n] = 0;
  return out;
}

int32_t CSoundDevice::GetLoaderFormat(int32_t i) {
  ISongLoaders* loaders = LoadersOf(song);
  // 1 when no loader registry is reachable.
  return loaders ? loaders->GetFormat(i) : 1;
}

int32_t CSoundDevice::ProbeFile(const uint8_t* header, LoaderFileInfo* info) {
  ISongLoaders* loaders = LoadersOf(song);
  // 0 (not recognised) when no loader registry is reachable.
  return loaders ? loaders->ProbeFile(header, info) : 0;
}

int32_t CSoundDevice::SetAmplify(double amplify) {
  // The loader's amplification, divided by the player's mixingamp setting.
  double value = amplify / MixingDivisor(SongOf(song)->Services().mixingAmp);
  // A result that is NaN, infinite, zero or negative leaves the song's amplification unchanged.
  if (std::isfinite(value) && value > 0) SongOf(song)->SetAmplify(value);
  return 0;
}
