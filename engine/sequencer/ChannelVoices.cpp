// Channel set-up, voice allocation and stealing, channel parameters and
// effect slots.
#include <algorithm>
#include <cstring>
#include <new>

#include "SharedWords.h"
#include "engine/devices/MidiOut.h"
#include "engine/effects/EffectPlugin.h"
#include "engine/effects/EffectSlot.h"
#include "engine/sequencer/Channel.h"
#include "engine/song/Song.h"

// When hooks are set, VoiceNoteOn and VoiceRender call them in place of the voice's own NoteOn and
// Render; while this stays null, every voice uses its own.
CChannel::VoiceHooks* CChannel::voiceHooks = nullptr;

// The template voice is a record inside the channel record: the channel
// makes it an engine voice in place (its end is trivial).
CChannel::CChannel() { new (&templateVoice) CVoice; }

// Clear frees the voice list, the effect slots and the scratch block.
CChannel::~CChannel() { Clear(); }

// A negative limit keeps the current voice limit. The capacity comes from the song's voice count;
// without a song it comes from the given limit, or the old capacity when the limit is negative.
// Example: no song, Setup(-1, 2) with capacity and limit both 8 keeps 8 and 8 and makes 2 slots.
// oldCapacity is read before Clear zeroes it.
int CChannel::Setup(int limit, int slots) {
  int given = limit;
  if (limit < 0) limit = voiceLimit;
  int oldCapacity = voiceCapacity;
  Clear();
  StoreShared(flags, FlagActive);
  wait = 0;
  lastWait = 0;
  ticksPlayed = 0;
  if (song) {
    voiceCapacity = std::max(0, song->voiceCount);
    samplesPlayed = song->samplesRendered;
  } else {
    voiceCapacity = std::max(0, given >= 0 ? given : oldCapacity);
    samplesPlayed = 0;
  }
  voiceLimit = limit;
  // The list is zeroed and has one entry more than the capacity.
  voiceList = new VoiceRecord*[size_t(voiceCapacity) + 1]();
  voiceCount = 0;
  Template().Start(song, this);
  effectSlotCount = std::max(0, slots);
  effectSlots = effectSlotCount ? new CEffectSlot[size_t(effectSlotCount)] : nullptr;
  volume = 255;
  expression = 255;
  return 0;
}

// Listed voices are only forgotten, not stopped. Without a list, AllocVoice returns null until
// Setup runs again. A loopDepth of -1 means no loop is open.
void CChannel::Clear() {
  stream = nullptr;
  wait = 0;
  lastWait = 0;
  expression = 255;
  pitch = 0;
  pan = 0;
  delete[] voiceList;
  voiceList = nullptr;
  voiceCapacity = voiceLimit = voiceCount = 0;
  delete[] static_cast<CEffectSlot*>(effectSlots);  // their destructors unbind them
  effectSlots = nullptr;
  effectSlotCount = 0;
  delete[] scratch;
  scratch = nullptr;
  scratchFrames = 0;
  pieceThroughSlots = 0;
  peak = 0;
  samplesPlayed = 0;
  loopPasses = 0;
  loopDepth = -1;
}

void CChannel::ForgetVoices() {
  for (int i = 0; i < voiceCount; ++i) voiceList[i] = nullptr;
  voiceCount = 0;
}

// Later entries shift down so the list keeps its order, which matters because Listed(0) is the
// first voice and the place at limit - 1 is the one stolen. A voice that is not listed is ignored.
void CChannel::DropVoice(CVoice* v) {
  for (int i = 0; i < voiceCount; ++i) {
    if (voiceList[i] != v) continue;
    std::memmove(voiceList + i, voiceList + i + 1, sizeof(VoiceRecord*) * size_t(voiceCount - i - 1));
    voiceList[--voiceCount] = nullptr;
    return;
  }
}

int CChannel::ListIndex(const CVoice* v) const {
  for (int i = 0; i < voiceCount; ++i)
    if (voiceList[i] == v) return i;
  return -1;
}

void CChannel::AgeVoices() {
  for (int i = 0; i < voiceCount; ++i) voiceList[i]->age -= 1;
}

void CChannel::ResyncVoices() {
  for (int i = 0; i < voiceCount; ++i) voiceList[i]->resync = 1;
}

// Returns null for a note outside 0..127, a negative template program, a limit of 0 or no list.
CVoice* CChannel::AllocVoice(int note) {
  AgeVoices();
  if (note < 0 || note > 127 || templateVoice.program < 0 || voiceLimit <= 0 || !voiceList) return nullptr;
  CVoice* v = nullptr;
  if (voiceCount >= voiceLimit) {
    // Steal the voice at the last place within the limit and put it first.
    int place = voiceLimit - 1;
    // Example: limit 4 with 4 voices listed: the voice at index 3 stops, indices 0..2 move to
    // 1..3, and it becomes index 0.
    v = Listed(place);
    v->Stop();
    std::memmove(voiceList + 1, voiceList, sizeof(VoiceRecord*) * size_t(place));
    voiceList[0] = v;
  } else {
    // A voice with the same note and program is started again in place.
    for (int i = 0; i < voiceCount && !v; ++i)
      if (voiceList[i]->note == note && voiceList[i]->program == templateVoice.program) v = Listed(i);
    if (!v) {
      // Without a song there are no free voices, so the result is null.
      int index = song ? Song()->FindFreeVoice() : -1;
      if (index < 0) return nullptr;
      v = &Song()->Voices()[index];
      // A freed voice may still be listed: here (reuse it where it stands)
      // or by another channel (which must not render it any more).
      if (ListIndex(v) < 0) {
        if (v->channel && v->channel != this) v->Channel()->DropVoice(v);
        // With the list holding capacity + 1 entries, index voiceCount stays inside while this
        // check passes.
        if (voiceCount > voiceCapacity) return nullptr;
        voiceList[voiceCount++] = v;
      }
    }
  }
  // A stolen, reused or new voice alike takes the template's page, bank and program, neutral pan
  // and pitch, and full volume.
  v->Start(song, this);
  v->SetPage(templateVoice.page);
  v->SetBank(templateVoice.bank);
  v->SetInstrument(templateVoice.program);
  v->pan = 0;
  v->pitch = 0;
  v->volume = 255;
  return v;
}

void CChannel::VoiceNoteOn(CVoice* v, int note, int vol) {
  if (voiceHooks && voiceHooks->noteOn)
    voiceHooks->noteOn(v, note, vol);
  else
    v->NoteOn(note, vol);
}

// A nonzero result means the voice has finished; RenderVoices then frees it and takes it off the
// list.
int CChannel::VoiceRender(CVoice* v, int32_t* out, int frames) {
  if (voiceHooks && voiceHooks->render) return voiceHooks->render(v, out, frames);
  return v->Render(out, frames);
}

CVoice* CChannel::NoteOn(int note) {
  CVoice* v = AllocVoice(note);
  if (v) VoiceNoteOn(v, note, -1);
  return v;
}

// Matches the first listed voice with the note, whatever its program.
CVoice* CChannel::FindVoice(int note) {
  if (note < 0 || note > 127) return nullptr;
  for (int i = 0; i < voiceCount; ++i)
    if (voiceList[i]->note == note) return Listed(i);
  return nullptr;
}

CVoice* CChannel::GetVoice(int i) { return i >= 0 && i < voiceCount ? Listed(i) : nullptr; }

void CChannel::ForEachVoice(void (CVoice::*op)()) {
  for (int i = 0; i < voiceCount; ++i) (Listed(i)->*op)();
}

// A negative note acts on every listed voice; the stream passes -1.
void CChannel::KeyOff(int note) {
  if (note < 0) return ForEachVoice(&CVoice::KeyOff);
  if (CVoice* v = FindVoice(note)) v->KeyOff();
}

void CChannel::NoteCut(int note) {
  if (note < 0) return ForEachVoice(&CVoice::Cut);
  if (CVoice* v = FindVoice(note)) v->Cut();
}

void CChannel::Release(int note) {
  if (note < 0) return ForEachVoice(&CVoice::Release);
  if (CVoice* v = FindVoice(note)) v->Release();
}

// A negative argument leaves that field as it is.
void CChannel::SetTemplate(int program, int bank, int page) {
  if (page >= 0) Template().SetPage(page);
  if (bank >= 0) Template().SetBank(bank);
  if (program >= 0) Template().SetInstrument(program);
}

void CChannel::QueueMidi(int status, int data1, int data2) {
  if (song && song->midiOut) song->midiOut->Queue(samplesPlayed, status, data1, data2);
}

// In MIDI mode this also queues controller 7 with the level halved, so 255 is sent as 127.
void CChannel::SetVolume(int v) {
  volume = std::clamp(v, 0, 255);
  if (LoadShared(flags) & FlagMidi) QueueMidi(0xB0 | (number & 15), 7, volume >> 1);
}

void CChannel::SetExpression(int v) {
  expression = std::clamp(v, 0, 255);
  if (LoadShared(flags) & FlagMidi) QueueMidi(0xB0 | (number & 15), 11, expression >> 1);
}

// Example: p 100 gives 8192 + 600 = 8792, sent as low 7 bits 88 and high 68. In MIDI mode the
// voices are not marked dirty.
void CChannel::SetPitch(int p) {
  pitch = p;
  templateVoice.pitch = p;
  if (LoadShared(flags) & FlagMidi) {
    // Pitch bend with a range of +-2 semitones: a semitone is 4096 bend
    // steps and 8192 / 12 pitch units, so one unit is 6 steps.
    int bend = std::clamp(8192 + p * 6, 0, 16383);
    QueueMidi(0xE0 | (number & 15), bend & 0x7F, bend >> 7);
    return;
  }
  ForEachVoice(&CVoice::MarkPitchDirty);
}

void CChannel::SetPan(int p) { pan = std::clamp(p, -128, 127); }

// Lowering the limit keeps voices already listed; the next AllocVoice steals, because the count is
// then at or above the limit.
void CChannel::SetPolyphony(int n) { voiceLimit = std::min(std::max(n, 0), voiceCapacity); }

// An out-of-range slot, no song or an unknown plugin leaves the slot as it is.
void CChannel::SetEffect(int slot, int plugin) {
  if (slot < 0 || slot >= effectSlotCount || !song) return;
  if (CEffectPlugin* p = Song()->GetEffectPlugin(plugin)) p->Bind(plugin, EffectSlot(slot));
}

void CChannel::SetEffectParam(int slot, int param, int value) {
  if (slot >= 0 && slot < effectSlotCount) EffectSlot(slot).SetParam(param, value);
}

int CChannel::GetEffectParam(int slot, int param) {
  return slot >= 0 && slot < effectSlotCount ? EffectSlot(slot).GetParam(param) : 0;
}

// BeginPiece uses this to choose whether the channel renders into the scratch block.
bool CChannel::HasEffects() const {
  for (int i = 0; i < effectSlotCount; ++i)
    if (EffectSlot(i).IsBound()) return true;
  return false;
}

// The slots process the block in place, in slot order; then the block is added to out, 2 words per
// frame.
void CChannel::ApplyEffects(int32_t* out, int32_t* block, int frames) {
  for (int i = 0; i < effectSlotCount; ++i) EffectSlot(i).Process(block, block, frames);
  for (int i = 0; i < frames * 2; ++i) out[i] += block[i];
}

// Adds the ticks already passed in the current wait. Example: tick 100 frames, lastWait 500, wait
// 200 gives ticksPlayed + 3.
int CChannel::GetTickPosition() const {
  int32_t tick = song ? song->samplesPerTick : 0;
  if (tick > 0 && lastWait > 0) return ticksPlayed + (lastWait - wait) / tick;
  return ticksPlayed;
}
