// Song construction, Create and Reset, the accessors, the instrument
// libraries and the sample and instrument arrays.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "SharedWords.h"
#include "base/BusyHold.h"
#include "base/TextCopy.h"
#include "engine/devices/MidiOut.h"
#include "engine/mix/Attachment.h"
#include "engine/mix/NullMixer.h"
#include "engine/mix/WaveMixer.h"
#include "engine/song/RecordArrays.h"
#include "engine/song/Song.h"

namespace {
// Counts beyond these are refused by clamping: no song needs more, and a
// count from a file must not exhaust memory.
constexpr int kMaxCount = 65536;
// Negative counts become 0 and large ones the limit: -3 gives 0, and 100000 gives 65536.
int ClampCount(int n) { return std::clamp(n, 0, kMaxCount); }

// "ユーザー定義" (user defined) in Shift-JIS.
const char kUserLibraryName[] = "\x83\x86\x81\x5B\x83\x55\x81\x5B\x92\xE8\x8B\x60";

struct LibraryShape {
  int banks;
  int programs;
};
// There is one entry per library, in library order. MakeLibraries gives library l that many banks,
// and each bank that many program entries.
constexpr LibraryShape kLibraryShapes[CSong::LibraryCount] = {{1, 256}, {129, 128}, {64, 1}, {64, 1},
                                                              {64, 1},  {64, 1},    {64, 1}, {64, 1}};

// Arrays made with new T[n]; the record holds them by their records.
template <typename T, typename Record>
void DeleteArray(Record*& array) {
  // The record pointer is cast back to the type that new T[n] made, so delete[] runs those
  // destructors. Nulling the pointer lets Reset run again on an emptied song.
  delete[] static_cast<T*>(array);
  array = nullptr;
}
}  // namespace

CSong::CSong() : CSong(SongServices::Standalone()) {}

CSong::CSong(const SongServices& given) {
  // Only the address is kept, so the services record must outlive the song.
  services = &given;
  // The records the song record embeds become the engine's objects in
  // place, in the record's order; the destructor ends them in reverse.
  new (&masterSlot) CEffectSlot;
  new (&masterEffect) CEffectPlugin;
  new (&conductor) CChannel;
  new (&auxChannel) CChannel;
  if (!getcwd(workingDirectory, sizeof workingDirectory)) workingDirectory[0] = 0;
  // The master effect is bound to the master slot here and again in each Create, because Reset
  // unbinds that slot.
  LoadMasterEffect("default.efctplug");
  liveDevice = new CLiveDevice(this);
  recordDevice = new CRecordDevice(this);
}

CSong::~CSong() {
  // Reset frees the arrays while the embedded channels and master slot still exist, since it
  // clears and unbinds them. The explicit destructor calls then end the placement-new objects in
  // reverse order.
  Reset();
  delete LiveDevice();
  delete RecordDevice();
  liveDevice = nullptr;
  recordDevice = nullptr;
  AuxChannel().~CChannel();
  Conductor().~CChannel();
  MasterEffect().~CEffectPlugin();
  MasterSlot().~CEffectSlot();
}

int CSong::Create(int nSamples, int nInstruments, int nVoices, int nChannels, int nTracks, int) {
  // Create always starts from Reset, so a second Create frees the first one's arrays. It returns 0
  // in every case, and a count of 0 leaves the voice, channel or track array null.
  Reset();

  libraryCount = LibraryCount;
  MakeLibraries();

  midiOut = new CMidiOut;

  waveTableCount = WaveTableCount;
  waveTables = new CWaveTable[WaveTableCount];
  WaveTables()[0].Fill(SineWave, 256);
  WaveTables()[1].Fill(SawWave, 256);
  WaveTables()[2].Fill(SquareWave, 256);

  spareVoice = new CVoice;
  SpareVoice()->Start(this, nullptr);

  sampleCount = ClampCount(nSamples);
  samples = NewRecords<CSample>(size_t(sampleCount));

  instrumentCount = ClampCount(nInstruments);
  // Constructed reset (an IT song's 255 instruments are 400 KB to clear once).
  instruments = NewRecords<CInstrument>(size_t(instrumentCount));
  for (int i = 0; i < instrumentCount; ++i) Instruments()[i].song = this;

  voiceCount = ClampCount(nVoices);
  voices = voiceCount ? new CVoice[size_t(voiceCount)] : nullptr;
  for (int i = 0; i < voiceCount; ++i) Voices()[i].song = this;

  channelCount = ClampCount(nChannels);
  channels = channelCount ? new CChannel[size_t(channelCount)] : nullptr;
  for (int i = 0; i < channelCount; ++i) {
    CChannel& channel = Channels()[i];
    channel.SetSong(this);
    // Each channel is set up against the pool size chosen just above, so the voices must exist
    // before the channels.
    channel.Setup(voiceCount, 4);
    channel.number = i;
  }

  Conductor().SetSong(this);
  Conductor().number = 0;
  Conductor().Setup(0, 4);
  AuxChannel().SetSong(this);
  AuxChannel().Setup(8, 4);
  AuxChannel().stream = ParkedStream();

  trackCount = ClampCount(nTracks);
  tracks = trackCount ? new CTrack[size_t(trackCount)] : nullptr;

  attachmentCount = AttachmentCount;
  attachments = new CAttachment[AttachmentCount];
  attachments[0].AttachInfo(&WaveMixerInfo);
  attachments[0].SetParameter(waveMix);
  attachments[1].AttachInfo(&NullMixerInfo);

  effectCount = EffectCount;
  effects = new CEffectPlugin[EffectCount];

  MasterEffect().Bind(-1, MasterSlot());

  // Reset left samplesPerTick at 0, so RecomputeTick only computes the tick length here and
  // rescales no channel waits.
  SetSpeed(256);
  SetTempo(220);
  SetTempoBase(480);
  SetEnvelopeTempo(8);
  SetEnvelopeBase(1000);
  return 0;
}

// Every library, bank and program table of a song in one block: over five
// hundred banks, most of one program, in a thousand small allocations
// spread over more pages than the tables fill.
void CSong::MakeLibraries() {
  size_t bankTotal = 0, programTotal = 0;
  for (const LibraryShape& shape : kLibraryShapes) {
    bankTotal += size_t(shape.banks);
    programTotal += size_t(shape.banks) * size_t(shape.programs);
  }
  static_assert(sizeof(InstrumentLibrary) % alignof(InstrumentBank*) == 0 &&
                sizeof(InstrumentBank) % alignof(int32_t) == 0 &&
                alignof(InstrumentBank) == alignof(InstrumentBank*));
  // The block holds, end to end, the library records, one bank pointer per bank, the banks, and
  // then the program entries. The static_assert keeps each part aligned where the previous part
  // ends. With the shape table that is 514 banks and 17152 program entries.
  const size_t bytes = sizeof(InstrumentLibrary) * LibraryCount + sizeof(InstrumentBank*) * bankTotal +
                       sizeof(InstrumentBank) * bankTotal + sizeof(int32_t) * programTotal;
  // This is raw memory: every record is filled with memset or std::fill, and Reset frees the block
  // with ::operator delete without running any destructors.
  char* block = static_cast<char*>(::operator new(bytes));
  libraries = reinterpret_cast<InstrumentLibrary*>(block);
  InstrumentBank** bankSlot = reinterpret_cast<InstrumentBank**>(libraries + LibraryCount);
  InstrumentBank* bank = reinterpret_cast<InstrumentBank*>(bankSlot + bankTotal);
  int32_t* program = reinterpret_cast<int32_t*>(bank + bankTotal);
  for (int l = 0; l < LibraryCount; ++l) {
    InstrumentLibrary& lib = libraries[l];
    std::memset(&lib, 0, sizeof lib);
    if (l == 0)
      CopyToField(lib.name, kUserLibraryName);
    else if (l == 1)
      CopyToField(lib.name, "General MIDI");
    else
      std::snprintf(lib.name, sizeof lib.name, "Library %0d", l - 1);
    lib.bankCount = kLibraryShapes[l].banks;
    // Each library's banks field points at its own run of pointer slots. bankSlot, bank and
    // program keep advancing across libraries, so the runs never overlap.
    lib.banks = bankSlot;
    for (int b = 0; b < lib.bankCount; ++b, ++bank) {
      std::memset(bank, 0, sizeof *bank);
      bank->programCount = kLibraryShapes[l].programs;
      bank->instrument = program;
      // -1 marks a program with no instrument; LookupInstrument treats any negative entry as
      // unbound.
      std::fill(program, program + bank->programCount, -1);
      program += bank->programCount;
      *bankSlot++ = bank;
    }
  }
}

void CSong::Reset() {
  if (HasStreamingLoader()) LoaderClose();

  // Render takes the same hold, so the arrays below are never freed in the middle of a render
  // step.
  CBusyHold hold(busy, "a song reset waits for a render step to end");

  delete SpareVoice();
  spareVoice = nullptr;
  delete midiOut;
  midiOut = nullptr;
  MasterSlot().Unbind();

  // The libraries' one block (MakeLibraries).
  ::operator delete(libraries);
  libraries = nullptr;
  // Channels first: their effect slots name the song's effect plug-ins.
  DeleteArray<CChannel>(channels);
  Conductor().Clear();
  StoreShared(conductor.flags, 0);
  AuxChannel().Clear();
  StoreShared(auxChannel.flags, 0);
  DeleteRecords<CSample>(samples, size_t(sampleCount));
  DeleteRecords<CInstrument>(instruments, size_t(instrumentCount));
  DeleteArray<CVoice>(voices);
  DeleteArray<CTrack>(tracks);
  DeleteArray<CEffectPlugin>(effects);
  DeleteArray<CAttachment>(attachments);
  DeleteArray<CWaveTable>(waveTables);

  // The counts are zeroed so that every accessor returns null until the next Create.
  sampleCount = instrumentCount = voiceCount = channelCount = trackCount = 0;
  effectCount = attachmentCount = waveTableCount = libraryCount = 0;
  title[0] = 0;
  playState = 0;
  samplesRendered = 0;
  samplesAtStart = 0;
  StoreShared(transpose, 0);
  songLength = 0;
  samplesPerTick = 0;
  masterVolume = 255;
  masterExpression = 255;
  fadeOn = 0;
  fadeCountdown = 0;
  fadeStep = 0;
  amplifySet = 0;
  channelsSuspended = 0;
}

// --- accessors ---

CChannel* CSong::GetChannel(int i) {
  // Both -1 and -2 name the conductor. Other negative numbers, and numbers past the channel count,
  // give null.
  if (i == -1 || i == -2) return &Conductor();
  return i >= 0 && i < channelCount ? &Channels()[i] : nullptr;
}

CVoice* CSong::GetPoolVoice(int i) { return i >= 0 && i < voiceCount ? &Voices()[i] : nullptr; }
CSample* CSong::GetSample(int i) { return i >= 0 && i < sampleCount ? &Samples()[i] : nullptr; }
CEffectPlugin* CSong::GetEffectPlugin(int i) { return i >= 0 && i < effectCount ? &Effects()[i] : nullptr; }
CWaveTable* CSong::GetWaveTable(int i) { return i >= 0 && i < waveTableCount ? &WaveTables()[i] : nullptr; }
CAttachment* CSong::GetAttachment(int i) { return i >= 0 && i < attachmentCount ? &attachments[i] : nullptr; }
CTrack* CSong::GetTrack(int i) { return i >= 0 && i < trackCount ? &Tracks()[i] : nullptr; }

// Returns the index of the first pool voice in the free state, or -1 when every voice is busy or
// the pool is empty.
int CSong::FindFreeVoice() {
  for (int i = 0; i < voiceCount; ++i)
    if (LoadShared(Voices()[i].state) == VoiceStateFree) return i;
  return -1;
}

void CSong::SetMasterVolume(int v) {
  // Values outside 0..255 are ignored and the old value is kept. Render copies the conductor's
  // volume and expression through these setters on every piece.
  if (v >= 0 && v <= 255) masterVolume = v;
}

void CSong::SetMasterExpression(int v) {
  if (v >= 0 && v <= 255) masterExpression = v;
}

// --- instruments ---

namespace {
int32_t* LibraryEntry(InstrumentLibrary* libraries, int libraryCount, int program, int bank, int library) {
  // Before Create and after Reset, libraries is null, so every lookup answers null.
  if (!libraries || library < 0 || library >= libraryCount) return nullptr;
  InstrumentLibrary& lib = libraries[library];
  if (bank < 0 || bank >= lib.bankCount) return nullptr;
  InstrumentBank* b = lib.banks[bank];
  // b is never null, because MakeLibraries filled every bank slot.
  if (program < 0 || program >= b->programCount) return nullptr;
  return &b->instrument[program];
}
}  // namespace

int CSong::LookupInstrument(int program, int bank, int library) {
  int32_t* entry = LibraryEntry(libraries, libraryCount, program, bank, library);
  // A stored index outside the instrument array counts as unbound, the same as -1.
  if (!entry || *entry < 0 || *entry >= instrumentCount) return -1;
  return *entry;
}

CInstrument* CSong::FindInstrument(int program, int bank, int library) {
  int i = LookupInstrument(program, bank, library);
  return i >= 0 ? &Instruments()[i] : nullptr;
}

// Returns the existing binding if there is one. Otherwise it returns the first instrument not in
// use, bound to the program unless the program is negative. A bad bank or library gives -1 even
// when a free instrument exists.
int CSong::AllocInstrument(int program, int bank, int library) {
  if (program >= 0 && bank >= 0) {
    int i = LookupInstrument(program, bank, library);
    if (i >= 0) return i;
  }
  for (;;) {
    for (int i = 0; i < instrumentCount; ++i) {
      if (Instruments()[i].inUse != 0) continue;
      if (program < 0) return i;
      int32_t* entry = LibraryEntry(libraries, libraryCount, program, bank, library);
      if (!entry) return -1;
      *entry = i;
      return i;
    }
    // When every instrument is in use, the array grows by 32 and the search runs again. For
    // example, with 255 instruments all in use it grows to 287, and index 255 is taken.
    if (instrumentCount + 32 > kMaxCount) return -1;
    GrowInstruments();
  }
}

void CSong::UnbindInstrument(int program, int bank, int library) {
  if (int32_t* entry = LibraryEntry(libraries, libraryCount, program, bank, library)) *entry = -1;
}

CInstrument* CSong::GetInstrument(int program, int bank, int library) {
  // Unlike AllocInstrument, a negative program gives null here rather than a free instrument.
  if (program < 0) return nullptr;
  int i = LookupInstrument(program, bank, library);
  if (i < 0) i = AllocInstrument(program, bank, library);
  return i >= 0 ? &Instruments()[i] : nullptr;
}

namespace {
// Every voice of the song: the pool, the spare voice and the channels'
// template voices.
template <typename Fn>
void ForEveryVoice(CSong& song, Fn fn) {
  for (int i = 0; i < song.voiceCount; ++i) fn(song.Voices()[i]);
  if (song.spareVoice) fn(*song.SpareVoice());
  for (int i = 0; i < song.channelCount; ++i) fn(song.Channels()[i].Template());
  fn(song.Conductor().Template());
  fn(song.AuxChannel().Template());
}
}  // namespace

void CSong::GrowInstruments() {
  int oldCount = instrumentCount;
  CInstrument* old = Instruments();
  CInstrument* grown = NewRecords<CInstrument>(size_t(oldCount) + 32);
  // The instruments are copied, and then every record, new ones included, gets its back pointer to
  // the song.
  for (int i = 0; i < oldCount; ++i) grown[i] = old[i];
  for (int i = 0; i < oldCount + 32; ++i) grown[i].song = this;
  instruments = grown;
  instrumentCount = oldCount + 32;
  // Voices keep pointers into the array: move them over with it.
  ForEveryVoice(*this, [&](CVoice& v) {
    // A voice pointing at old+7 is moved to grown+7, and pointers outside the old array are left
    // alone. This must happen before the old array is deleted.
    if (v.instrument >= old && v.instrument < old + oldCount) v.instrument = grown + (v.Instrument() - old);
  });
  DeleteRecords<CInstrument>(old, size_t(oldCount));
}

int CSong::AllocSample() {
  for (int i = 0; i < sampleCount; ++i)
    if (Samples()[i].bytesPerSample == SampleFreeSlot) return i;
  // The first slot marked free is reused. Otherwise the array grows by 32, with the samples moved
  // over.
  if (sampleCount + 32 > kMaxCount) return -1;
  int oldCount = sampleCount;
  CSample* old = Samples();
  CSample* grown = NewRecords<CSample>(size_t(oldCount) + 32);
  for (int i = 0; i < oldCount; ++i) grown[i] = std::move(old[i]);
  samples = grown;
  sampleCount = oldCount + 32;
  // Sounding voices keep their sample: point them at its new place.
  ForEveryVoice(*this, [&](CVoice& v) {
    if (v.sample >= old && v.sample < old + oldCount) v.sample = grown + (v.Sample() - old);
  });
  DeleteRecords<CSample>(old, size_t(oldCount));
  // The first new slot is the old count: 32 samples all in use grow to 64, and 32 is returned.
  return oldCount;
}
