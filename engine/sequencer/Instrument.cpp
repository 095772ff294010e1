/*
 * Resolves what an instrument plays for each of its 128 keys. Each key entry either names a sample
 * directly or redirects to a program (looked up by program and bank) or to another instrument of
 * the same song. GetSampleForKey follows those redirections until it reaches a sample. MapSample
 * writes sample entries, ListSamples gathers the distinct sample indexes, and FreeSamples releases
 * their data through the song. Every lookup goes through Song(), so the owner must be set with
 * SetSong before any of them can find anything.
 */
#include "engine/sequencer/Instrument.h"

#include <cstring>

#include "base/TextCopy.h"
#include "engine/sequencer/Sample.h"
#include "engine/song/Song.h"

namespace {

// Flag bits share the kind field (callers elsewhere test KeySilent and KeyFixedStep on it), so
// they are masked off before kinds are compared.
int KindOf(const KeyMapEntry& e) { return e.kind & KeyKindMask; }

}  // namespace

void CInstrument::Reset() {
  std::memset(name, 0, sizeof name);
  kind = InstrumentNormal;
  inUse = 0;
  reserved40 = 0;
  std::memset(keys, 0, sizeof keys);
  std::memset(readerWords, 0, sizeof readerWords);
  // With no song, every lookup below answers null or -1 until SetSong is called.
  song = nullptr;
}

const KeyMapEntry& CInstrument::Entry(int key) const {
  // A reference to this shared entry lets out-of-range keys read as empty without ever indexing
  // keys.
  static const KeyMapEntry empty{KeyKindEmpty, 0, 0};
  return key >= 0 && key < 128 ? keys[key] : empty;
}

CSample* CInstrument::GetSampleForKey(int key) const {
  CSong* song = Song();
  if (!song) return nullptr;
  const CInstrument* ins = this;
  // Every step of a chain without a cycle reaches a new instrument, so a
  // longer chain has come back to one it passed.
  for (int hops = 0; hops <= song->instrumentCount + 1; ++hops) {
    if (ins->kind == InstrumentPlaceholder) return &PlaceholderSample;
    const KeyMapEntry& e = ins->Entry(key);
    switch (KindOf(e)) {
      case KeyKindSample: {
        int index = e.sample;
        // A sample index of -1 defers to the entry of key 48, which must itself be a sample entry
        // with a real index, or the key plays nothing.
        if (index == -1) {
          const KeyMapEntry& fallback = ins->keys[48];
          if (KindOf(fallback) != KeyKindSample || fallback.sample == -1) return nullptr;
          index = fallback.sample;
        }
        return song->GetSample(index);
      }
      case KeyKindProgram: {
        if (e.sample == -1) return nullptr;
        // Looked up without allocating: a missing program has no sound, and
        // growing the song's arrays here would move them under the caller.
        ins = song->FindInstrument(e.sample & 0xFFFF, e.sample >> 16, 0);
        if (!ins) return nullptr;
        break;
      }
      case KeyKindInstrument: {
        const int index = e.sample;
        if (index < 0 || index >= song->instrumentCount || !song->instruments ||
            &song->Instruments()[index] == ins)
          return nullptr;
        ins = &song->Instruments()[index];
        break;
      }
      default:
        return nullptr;
    }
  }
  return nullptr;
}

int CInstrument::MapSample(int sample, int key, int playKey) {
  CSong* song = Song();
  if (!song || sample < 0 || sample >= song->sampleCount || key >= 128) return -1;
  auto entryFor = [&](int i) {
    // A single key plays at playKey; when every key is mapped, key i plays at i - key + playKey.
    const int play = playKey < 0 ? i : (key >= 0 ? playKey : i - key + playKey);
    return KeyMapEntry{KeyKindSample, play, sample};
  };
  if (key >= 0) {
    keys[key] = entryFor(key);
  } else {
    for (int i = 0; i < 128; ++i) keys[i] = entryFor(i);
  }
  if (const CSample* s = song->GetSample(sample)) {
    // A full 32-character name has no terminator.
    CopyTextPadded(name, sizeof name, s->name, sizeof s->name);
  }
  // Mapping a sample turns a placeholder back into a normal instrument.
  kind = InstrumentNormal;
  inUse = 1;
  return 0;
}

int CInstrument::ListSamples(int32_t* buffer) const {
  // With a null buffer, the list stays valid only until the same thread's next such call.
  static thread_local int32_t internal[128];
  int32_t* list = buffer ? buffer : internal;
  for (int i = 0; i < 128; ++i) list[i] = -1;
  int count = 0;
  for (const KeyMapEntry& e : keys) {
    if (KindOf(e) != KeyKindSample || e.sample < 0) continue;
    bool seen = false;
    // The search only covers the indexes found so far; with at most 128 keys this stays small, and
    // first-seen key order is kept.
    for (int j = 0; j < count && !seen; ++j) seen = list[j] == e.sample;
    if (!seen) list[count++] = e.sample;
  }
  return count;
}

void CInstrument::FreeSamples() {
  if (CSong* song = Song(); inUse && song) {
    int32_t list[128];
    const int n = ListSamples(list);
    // The song's own sample is freed, so another instrument mapping the same index loses that data
    // too.
    for (int i = 0; i < n; ++i)
      if (CSample* s = song->GetSample(list[i])) s->Free();
  }
  inUse = 0;
}

void CInstrument::SetPlaceholder(const char* text) {
  // The old samples are freed while the kind is still the old one. PlaceholderSample is a single
  // global, so marking it ready serves every placeholder instrument.
  FreeSamples();
  inUse = 1;
  kind = InstrumentPlaceholder;
  PlaceholderSample.ready = 1;
  PlaceholderSample.attachment = 1;  // NullMixer
  CopyTextPadded(name, sizeof name, text);
}
