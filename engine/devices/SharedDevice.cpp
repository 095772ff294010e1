// The operations every sound device shares (slots 18..48) and the live
// behaviour of the per-channel and tempo operations (slots 0..17, 32),
// made for the live and the record device's interfaces at the end.
#include <cmath>

#include "CSoundDevice.h"
#include "LoaderInfo.h"
#include "SampleDesc.h"
#include "base/TextCopy.h"
#include "base/TextHelpers.h"
#include "engine/devices/SampleFileLoad.h"
#include "engine/devices/SharedDevice.h"
#include "engine/mix/Attachment.h"
#include "engine/sequencer/Channel.h"
#include "engine/sequencer/Instrument.h"
#include "engine/sequencer/Sample.h"
#include "engine/sequencer/Voice.h"
#include "engine/song/Song.h"
#include "engine/song/SongLoaders.h"

namespace {

// Why a sample file that opened did not load, when its read said nothing.
constexpr const char* WaveRefusal = "not a RIFF WAVE file this program reads, or a damaged one";

// The loader registry the device's song reaches, or null.
ISongLoaders* LoadersOf(CSong* song) { return song->Services().loaders; }

// Runs a per-channel operation: -1 when the song has no channel ch, else 0.
template <typename Op>
int32_t OnChannel(CSong* song, int32_t ch, Op op) {
  // The song checks ch; for an absent channel the operation never runs.
  CChannel* channel = song->GetChannel(ch);
  if (!channel) return -1;
  op(channel);
  return 0;
}
}  // namespace

// The owner song goes to the interface's constructor; Song() later reads it back from the
// interface's song member.
template <typename I>
CSharedDevice<I>::CSharedDevice(CSong* owner) : I(owner) {}

// The device's song: every song record is a CSong.
template <typename I>
CSong* CSharedDevice<I>::Song() const {
  // this-> is needed because song is a member of the dependent base I.
  return static_cast<CSong*>(this->song);
}

// --- 0..17: live per-channel and tempo operations ---

template <typename I>
int32_t CSharedDevice<I>::TrackEnd(int32_t ch) {
  // The live end of a track detaches the channel's stream rather than writing anything.
  return OnChannel(Song(), ch, [&](CChannel* channel) { channel->DetachStream(); });
}

template <typename I>
int32_t CSharedDevice<I>::KeyOn(int32_t ch, int32_t note, int32_t volume) {
  return OnChannel(Song(), ch, [&](CChannel* channel) {
    CVoice* voice = channel->NoteOn(note);
    // A negative volume leaves the new voice at whatever volume NoteOn gave it; otherwise the
    // volume is clamped to 0..255. A failed NoteOn still answers 0.
    if (voice && volume >= 0) voice->SetVolume(Clamp(volume, 0, 255));
  });
}

template <typename I>
int32_t CSharedDevice<I>::SlideNote(int32_t ch, int32_t note, int32_t from) {
  CChannel* channel = Song()->GetChannel(ch);
  if (!channel) return -1;
  CVoice* voice;
  // When from is a note, a voice playing it must exist, else the call answers -1. When from is
  // negative, the channel's first voice is slid, and an empty channel is not an error.
  if (from >= 0) {
    voice = channel->FindVoice(from);
    if (!voice) return -1;
  } else {
    voice = channel->GetVoice(0);
    if (!voice) return 0;
  }
  // note is passed unchecked here, unlike in the record device, which drops notes outside 0..127.
  voice->SetNote(note);
  return 0;
}

template <typename I>
int32_t CSharedDevice<I>::KeyOff(int32_t ch, int32_t note) {
  return OnChannel(Song(), ch, [&](CChannel* channel) { channel->KeyOff(note); });
}

template <typename I>
int32_t CSharedDevice<I>::NoteCut(int32_t ch, int32_t note) {
  return OnChannel(Song(), ch, [&](CChannel* channel) { channel->NoteCut(note); });
}

template <typename I>
int32_t CSharedDevice<I>::SetPitch(int32_t ch, int32_t pitch) {
  return OnChannel(Song(), ch, [&](CChannel* channel) { channel->SetPitch(pitch); });
}

template <typename I>
int32_t CSharedDevice<I>::SetVolume(int32_t ch, int32_t volume) {
  return OnChannel(Song(), ch, [&](CChannel* channel) { channel->SetVolume(Clamp(volume, 0, 255)); });
}

template <typename I>
int32_t CSharedDevice<I>::SlideVolume(int32_t ch, int32_t delta) {
  return OnChannel(Song(), ch, [&](CChannel* channel) {
    // A slide beyond the whole range ends at the same place; keeps the sum in range.
    channel->SetVolume(Clamp(int64_t(channel->volume) + delta, 0, 255));
  });
}

template <typename I>
int32_t CSharedDevice<I>::SetPan(int32_t ch, int32_t pan) {
  return OnChannel(Song(), ch, [&](CChannel* channel) { channel->SetPan(Clamp(pan, -128, 127)); });
}

// Volume is the larger level; the pan runs from -128 (left only) through 0
// (equal levels) to 127 (right only), from 127 x smaller / larger. Both are
// set through the device's own table, so the record device records them.
template <typename I>
int32_t CSharedDevice<I>::SetVolumeLR(int32_t ch, int32_t left, int32_t right) {
  // When both sides are silent, the volume is set to 0 and the pan is left as it was.
  if (left == 0 && right == 0) {
    SetVolume(ch, 0);
    return 0;
  }
  int32_t volume, pan;
  if (right >= left) {
    volume = right;
    if (right == 0) {
      pan = -128;
    } else {
      // Example: left 64, right 127 gives ratio 127*64/127 = 64 and pan 127-64 = 63. Equal sides
      // give ratio 127 and pan 0.
      int64_t ratio = int64_t(127) * left / right;
      pan = Clamp(127 - ratio, -128, 127);
    }
  } else {
    volume = left;
    if (left == 0) {
      pan = 127;
    } else {
      int64_t ratio = int64_t(127) * right / left;
      // The left side is scaled by 128/127 so it can reach -128. Left 127, right 0 gives
      // -(127*128/127) = -128; left 127, right 64 gives ratio 64 and -(63*128/127) = -63 after
      // truncation.
      pan = Clamp(-((127 - ratio) * 128 / 127), -128, 127);
    }
  }
  SetVolume(ch, volume);
  SetPan(ch, pan);
  return 0;
}

template <typename I>
int32_t CSharedDevice<I>::SetInstrument(int32_t ch, int32_t program) {
  // Only the program is given; the two other template arguments are passed as -1.
  return OnChannel(Song(), ch, [&](CChannel* channel) { channel->SetTemplate(program, -1, -1); });
}

template <typename I>
int32_t CSharedDevice<I>::SetEffect(int32_t ch, int32_t effectSlot, int32_t effectPlugin) {
  return OnChannel(Song(), ch, [&](CChannel* channel) { channel->SetEffect(effectSlot, effectPlugin); });
}

template <typename I>
int32_t CSharedDevice<I>::SetEffectParam(int32_t ch, int32_t effectSlot, int32_t param, int32_t value) {
  return OnChannel(Song(), ch, [&](CChannel* channel) { channel->SetEffectParam(effectSlot, param, value); });
}

template <typename I>
int32_t CSharedDevice<I>::AttachmentControl(int32_t ch, int32_t control, int32_t value) {
  return OnChannel(Song(), ch, [&](CChannel* channel) {
    // Controls go only to the channel's first voice; with no voice the call does nothing and
    // answers 0.
    if (CVoice* voice = channel->GetVoice(0)) voice->SendControl(control, value);
  });
}

template <typename I>
int32_t CSharedDevice<I>::SetTempo(int32_t tempo) {
  // The tempo operations act on the whole song and answer 0 whatever the value.
  Song()->SetTempo(tempo);
  return 0;
}

template <typename I>
int32_t CSharedDevice<I>::SetTempoBase(int32_t base) {
  Song()->SetTempoBase(base);
  return 0;
}

template <typename I>
int32_t CSharedDevice<I>::SetEnvelopeTempo(int32_t value) {
  Song()->SetEnvelopeTempo(value);
  return 0;
}

template <typename I>
int32_t CSharedDevice<I>::SetEnvelopeBase(int32_t value) {
  Song()->SetEnvelopeBase(value);
  return 0;
}

// --- 18..48: shared operations ---

template <typename I>
SampleRecord* CSharedDevice<I>::GetSample(int32_t i) {
  return Song()->GetSample(i);
}

template <typename I>
InstrumentRecord* CSharedDevice<I>::GetInstrument(int32_t program) {
  // This slot takes only a program number and looks it up with the other two keys as 0.
  return Song()->FindInstrument(program, 0, 0);
}

template <typename I>
CAttachment* CSharedDevice<I>::GetAttachment(int32_t i) {
  return Song()->GetAttachment(i);
}

template <typename I>
EffectPluginRecord* CSharedDevice<I>::GetEffectPlugin(int32_t i) {
  return Song()->GetEffectPlugin(i);
}

template <typename I>
int32_t CSharedDevice<I>::VoiceQueryStub(int32_t, int32_t) {
  // Answers -1 for every argument.
  return -1;
}

template <typename I>
int32_t CSharedDevice<I>::GetVoiceCount(int32_t ch) {
  CChannel* channel = Song()->GetChannel(ch);
  // -1 marks a missing channel, so it can be told apart from a channel with zero voices.
  return channel ? channel->voiceCount : -1;
}

template <typename I>
VoiceRecord* CSharedDevice<I>::GetVoice(int32_t ch, int32_t i) {
  CChannel* channel = Song()->GetChannel(ch);
  // i is bounded by the channel's voice limit, not by its current voice count.
  if (!channel || i < 0 || i >= channel->voiceLimit) return nullptr;
  return channel->GetVoice(i);
}

template <typename I>
VoiceRecord* CSharedDevice<I>::GetPoolVoice(int32_t i) {
  return Song()->GetPoolVoice(i);
}

template <typename I>
ChannelRecord* CSharedDevice<I>::GetChannel(int32_t ch) {
  return Song()->GetChannel(ch);
}

template <typename I>
InstrumentRecord* CSharedDevice<I>::GetChannelInstrument(int32_t ch) {
  CChannel* channel = Song()->GetChannel(ch);
  if (!channel) return nullptr;
  const VoiceRecord& t = channel->templateVoice;
  // The channel's instrument is found from its template voice's program, bank and page.
  return Song()->FindInstrument(t.program, t.bank, t.page);
}

template <typename I>
SampleRecord* CSharedDevice<I>::GetInstrumentSample(InstrumentRecord* instrument, int32_t key) {
  if (!instrument) return nullptr;
  // A key of -1 means the default key 48; any other key is passed as it is.
  return static_cast<CInstrument*>(instrument)->GetSampleForKey(key == -1 ? 48 : key);
}

template <typename I>
SampleRecord* CSharedDevice<I>::GetProgramSample(int32_t program, int32_t key) {
  // Unlike GetInstrument above, this goes through the song's GetInstrument rather than
  // FindInstrument.
  return GetInstrumentSample(Song()->GetInstrument(program, 0, 0), key);
}

template <typename I>
const char* CSharedDevice<I>::GetAttachmentName(int32_t i) {
  CAttachment* attachment = Song()->GetAttachment(i);
  return attachment ? attachment->GetName() : nullptr;
}

template <typename I>
int32_t CSharedDevice<I>::CreateSong(int32_t samples, int32_t instruments, int32_t voices, int32_t channels,
                                     int32_t tracks, int32_t) {
  // Negative counts become 0, the last argument is ignored, and the call always answers 0.
  auto count = [](int32_t n) { return n < 0 ? 0 : n; };
  Song()->Create(count(samples), count(instruments), count(voices), count(channels), count(tracks));
  return 0;
}

template <typename I>
int32_t CSharedDevice<I>::SetPolyphony(int32_t ch, int32_t n) {
  return OnChannel(Song(), ch, [&](CChannel* channel) { channel->SetPolyphony(n); });
}

// A longer title is cut to the 63 bytes that fit, never inside a two-byte
// character.
template <typename I>
int32_t CSharedDevice<I>::SetTitle(const char* text) {
  // Answers 0 when there is no text, and 1 once the title is copied.
  if (!text) return 0;
  CopyWholeChars(Song()->title, sizeof Song()->title, text, HalfChar::Drop);
  return 1;
}

template <typename I>
int32_t CSharedDevice<I>::AddSample(int32_t program, const SampleDesc* desc) {
  if (!desc) return -1;
  CInstrument* instrument = Song()->GetInstrument(program, 0, 0);
  if (!instrument) return -1;
  // The instrument's existing samples are freed before desc is validated, so a refused desc still
  // leaves the instrument without samples.
  instrument->FreeSamples();
  if ((desc->bits != 8 && desc->bits != 16) || desc->length < 0 || (desc->length > 0 && !desc->data))
    return -1;
  // A fresh sample slot is taken from the song; if that sample cannot be reached, the call answers
  // -1 with the instrument already emptied.
  int32_t index = Song()->AllocSample();
  CSample* sample = Song()->GetSample(index);
  if (!sample) return -1;
  sample->loopMode = int16_t(desc->loopMode);
  sample->loopStart = desc->loopStart;
  sample->loopEnd = desc->loopEnd;
  sample->releaseRate = 0x1000000;
  // baseNote and loopMode are narrowed to 16 bits before use.
  const int baseNote = int16_t(desc->baseNote);
  // Exactly two channels means stereo; any other count is read as mono.
  const bool stereo = desc->channels == 2;
  if (desc->bits == 8)
    stereo ? sample->SetData8Stereo(desc->data, desc->length, baseNote, desc->rate, 100, 1)
           : sample->SetData8(desc->data, desc->length, baseNote, desc->rate, 100, 1);
  else
    stereo ? sample->SetData16Stereo(desc->data, desc->length, baseNote, desc->rate, 100, 1)
           : sample->SetData16(desc->data, desc->length, baseNote, desc->rate, 100, 1);
  // The new sample is mapped with key and play key -1, and MapSample's answer becomes the call's
  // answer.
  return instrument->MapSample(index, -1, -1);
}

template <typename I>
int32_t CSharedDevice<I>::LoadPatch(int32_t program, const char* path) {
  // The instrument-file reader takes a name ending in ".wav" as a WAVE file.
  const bool wave = path && MatchNoCase(GetExtension(path), "wav");
  // The refusal is picked from the extension before loading, so a failing .wav name is reported as
  // a bad WAVE file.
  return LoadSampleFile(
      Song(), path, wave ? WaveRefusal : "not a GUS patch this program reads, or a damaged one", [&] {
        // Whether the program already had an instrument is recorded before calling GetInstrument,
        // which may give it one.
        const bool bound = Song()->FindInstrument(program, 0, 0) != nullptr;
        CInstrument* instrument = Song()->GetInstrument(program, 0, 0);
        // With no instrument and a path, the failure is reported as no room. A null path answers
        // -1; in that case LoadSampleFile runs load directly.
        if (!instrument || !path) return path ? NoRoomForSampleFile(path, "instrument", program) : -1;
        InstrumentFileLoader loader = Song()->Services().instrumentFiles;
        // Without an instrument-file reader the load fails, and any nonzero answer from the reader
        // is folded to -1.
        const int32_t result = loader && loader(instrument, path, Song(), 100) == 0 ? 0 : -1;
        // The instrument a program got for a file that did not load stays free:
        // the next program loaded takes it, and this one would play that
        // program's sound. It names none instead.
        const CInstrument* now = Song()->FindInstrument(program, 0, 0);
        // Only a binding made by this call is undone, and only when that instrument is not marked
        // in use.
        if (result != 0 && !bound && now && !now->inUse) Song()->UnbindInstrument(program, 0, 0);
        return result;
      });
}

template <typename I>
int32_t CSharedDevice<I>::LoadSample(int32_t i, const char* path) {
  return LoadSampleFile(Song(), path, WaveRefusal, [&] {
    CSample* sample = Song()->GetSample(i);
    // A missing sample slot fails the same way as a missing instrument does in LoadPatch.
    if (!sample) return path ? NoRoomForSampleFile(path, "sample", i) : -1;
    // LoadWave's result is narrowed to the device's 32-bit answer.
    return int32_t(sample->LoadWave(path));
  });
}

template <typename I>
int32_t CSharedDevice<I>::LoadEffect(int32_t i, const char* path) {
  // Effect and attachment loads bypass LoadSampleFile, so they are not reported as sample files.
  return Song()->LoadEffect(i, path);
}

template <typename I>
int32_t CSharedDevice<I>::LoadAttachment(int32_t i, const char* path) {
  return Song()->LoadAttachment(i, path);
}

template <typename I>
int32_t CSharedDevice<I>::SetupSample(int32_t i) {
  CSample* sample = Song()->GetSample(i);
  // A missing sample answers 0 and a prepared one answers 1, not the -1/0 convention of the
  // channel operations.
  if (!sample) return 0;
  sample->ready = 1;
  sample->BuildPitchTable();
  return 1;
}

template <typename I>
int32_t CSharedDevice<I>::MapSample(int32_t sample, int32_t program, int32_t bank, int32_t library,
                                    int32_t key, int32_t playKey) {
  CInstrument* instrument = Song()->GetInstrument(program, bank, library);
  // As with SetupSample, a missing instrument answers 0; otherwise the instrument's own answer is
  // returned.
  if (!instrument) return 0;
  return instrument->MapSample(sample, key, playKey);
}

template <typename I>
int32_t CSharedDevice<I>::SetSampleData(int32_t sample, int32_t attachment, int32_t bytes, const void* data) {
  CSample* s = Song()->GetSample(sample);
  if (!s) return 0;
  return s->SetRawData(attachment, bytes, data);
}

template <typename I>
int32_t CSharedDevice<I>::SetInstrumentName(int32_t program, int32_t bank, int32_t library,
                                            const char* name) {
  CInstrument* instrument = Song()->GetInstrument(program, bank, library);
  if (!instrument) return 0;
  // A null name is stored as empty text.
  instrument->SetPlaceholder(name ? name : "");
  return 1;
}

template <typename I>
int32_t CSharedDevice<I>::SetTrack(int32_t ch, int32_t track) {
  // Every negative channel is passed as -1.
  return Song()->SetTrack(ch < 0 ? -1 : ch, track);
}

template <typename I>
char* CSharedDevice<I>::GetLoaderFilter(char* buffer, int32_t size) {
  // With no buffer or no room, the buffer is returned untouched.
  if (!buffer || size <= 0) return buffer;
  ISongLoaders* loaders = LoadersOf(Song());
  if (!loaders) {
    // Without a registry the filter is empty text rather than null.
    buffer[0] = 0;
    return buffer;
  }
  return loaders->GetFileFilter(buffer, size);
}

template <typename I>
char* CSharedDevice<I>::GetLoaderExtensions(char* out, int32_t i) {
  if (!out) return nullptr;
  // out is emptied first, so it holds empty text even when a failed lookup answers null.
  out[0] = 0;
  ISongLoaders* loaders = LoadersOf(Song());
  if (!loaders) return nullptr;
  const char* text = loaders->GetExtensions(i);
  if (!text) return nullptr;
  // out must hold LoaderExtensionsBufferSize bytes, because the copy is bounded by that constant
  // and not by anything the caller passes.
  CopyText(out, LoaderExtensionsBufferSize, text);
  return out;
}

template <typename I>
int32_t CSharedDevice<I>::GetLoaderFormat(int32_t i) {
  ISongLoaders* loaders = LoadersOf(Song());
  // Without a registry the format answers 1, while ProbeFile below answers 0.
  return loaders ? loaders->GetFormat(i) : 1;
}

template <typename I>
int32_t CSharedDevice<I>::ProbeFile(const uint8_t* header, LoaderFileInfo* info) {
  ISongLoaders* loaders = LoadersOf(Song());
  return loaders ? loaders->ProbeFile(header, info) : 0;
}

template <typename I>
int32_t CSharedDevice<I>::SetAmplify(double amplify) {
  // The loader's amplification, divided by the player's mixingamp setting.
  double value = amplify / MixingDivisor(Song()->Services().mixingAmp);
  // An infinite, NaN, zero or negative result is ignored and the amplification stays as it was;
  // the call answers 0 either way.
  if (std::isfinite(value) && value > 0) Song()->SetAmplify(value);
  return 0;
}

// The template's code exists only in this file, so both interfaces' instantiations are made here
// to match the extern declarations in the header.
template class CSharedDevice<ILiveDevice>;
template class CSharedDevice<IRecordDevice>;
