// The viewer's keys and clicks: pages, channel selection with scrolling,
// mute and solo, transpose and speed, the master effect's parameters, and
// the edit mode in which the computer keyboard plays the selected channel.
// They act on the song stored at the last channel-page draw, re-reading its
// channels at each use, so a selection left from a larger song counts as
// none.
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "CSoundDevice.h"
#include "ChannelRecord.h"
#include "EffectSlotCalls.h"
#include "SongRecord.h"
#include "base/BusyHold.h"
#include "plugins/demos/trackview/SongReading.h"
#include "plugins/demos/trackview/TrackView.h"

namespace trackview {
namespace {

constexpr intptr_t KeyRepeatBit = intptr_t(1) << 30;
constexpr int32_t MaxNote = 127;
// Note keys in a tracker's layout: offsets 0 ... 23 from baseNote.
constexpr char NoteKeys[] = "ZSXDCVGBHNJMQ2W3ER5T6Y7U";
constexpr int32_t White[7] = {0, 2, 4, 5, 7, 9, 11};

bool CtrlDown() { return GetKeyState(VK_CONTROL) < 0; }

// The live device acts on its song at once while the render step changes
// the same channels and voice lists on its own thread: a call from here
// holds the song's busy word as a render step does. A song busy for longer
// than a render step (a load) drops the call.
template <class Call>
void OnLiveSong(CSoundDevice* device, Call call) {
  SongRecord* song = device ? device->GetSong() : nullptr;
  if (!song) return;
  CBusyHold hold(song->busy, std::chrono::milliseconds(50));
  if (hold.Held()) call();
}

int32_t NoteOffset(int32_t key) {
  if (key <= 0 || key > 0x7F) return -1;
  const char* at = std::strchr(NoteKeys, key);
  return at ? int32_t(at - NoteKeys) : -1;
}

void ToggleMute(ChannelRecord& c) { ToggleSharedBits(c.flags, ChannelRecord::FlagMuted); }

void Scroll(TrackViewState& s, int32_t count) {
  int32_t first = s.selected - s.visibleRows / 2 - 1;
  if (first > count - s.visibleRows) first = count - s.visibleRows;
  s.firstChannel = first < 0 ? 0 : first;
}

void Solo(TrackViewState& s) {
  SongRecord* song = s.song;
  const int32_t selected = ValidSelection(song, s.selected);
  if (selected < 0) return;
  int32_t unmuted = 0, lastUnmuted = -1;
  for (int32_t i = 0; i < ChannelCount(song); ++i)
    if (!(LoadShared(song->channels[i].flags) & ChannelRecord::FlagMuted)) ++unmuted, lastUnmuted = i;
  const bool alone = unmuted == 1 && lastUnmuted == selected;
  for (int32_t i = 0; i < ChannelCount(song); ++i) {
    ChannelRecord& c = song->channels[i];
    const bool muted = (LoadShared(c.flags) & ChannelRecord::FlagMuted) != 0;
    const bool wantMuted = !alone && i != selected;
    if (muted != wantMuted) ToggleMute(c);
  }
}

void ChangeSpeed(int32_t delta) {
  ILiveDevice* device = LiveDevice();
  OnLiveSong(device, [&] { device->SetSpeed(device->GetSpeed() + delta); });
}

// Q / E / W and the rows below them on the master effect's parameters.
void EffectKey(TrackViewState& s, int32_t key, bool ctrl) {
  EffectSlotRecord* slot = &s.song->masterSlot;
  int32_t row = -1, action = 0;  // action -1 down, +1 up, 0 random / default
  switch (key) {
    case 'R':
      --s.effectBase;
      return;
    case 'V':
      ++s.effectBase;
      return;
    case 'Q':
      row = 0, action = -1;
      break;
    case 'A':
      row = 1, action = -1;
      break;
    case 'Z':
      row = 2, action = -1;
      break;
    case 'E':
      row = 0, action = 1;
      break;
    case 'D':
      row = 1, action = 1;
      break;
    case 'C':
      row = 2, action = 1;
      break;
    case 'W':
      row = 0;
      break;
    case 'S':
      row = 1;
      break;
    case 'X':
      row = 2;
      break;
    default:
      return;
  }
  const int32_t p = s.effectBase + row;
  const int32_t current = int32_t(EffectSlotCall::Message(slot, EffectMsgGetParam, p, 0));
  if (action != 0) {
    int32_t step = 1;
    if (!ctrl) {
      step = EffectSlotCall::GetParamSpan(slot, p) / 64;
      if (step < 1) step = 1;
    }
    EffectSlotCall::SetParam(slot, p, int32_t(int64_t(current) + action * step));
    return;
  }
  EffectPluginRecord* plugin = slot->plugin;
  if (!plugin) return;
  const int32_t def = EffectPluginCall::GetParamBound(plugin, p, 2);
  int32_t value = def;
  if (current == def) {
    // rand() runs to 2^31 - 1 here: its low 15 bits keep f in 0 ... 1.
    const float f = float(std::rand() & 0x7FFF) * 0.00003051851f;
    value = int32_t(float(EffectPluginCall::GetParamBound(plugin, p, 0)) +
                    float(EffectSlotCall::GetParamSpan(slot, p)) * f);
  }
  EffectSlotCall::SetParam(slot, p, value);
}

// The edit mode's part of a key press; 1 when it took the key.
int32_t PlayKeyNote(TrackViewState& s, int32_t key, intptr_t keyData) {
  CSoundDevice* device = LiveDevice();
  if (!device) return 0;
  // With no channel selected the live device plays the conductor (-1).
  const int32_t channel = ValidSelection(s.song, s.selected);
  if (const int32_t offset = NoteOffset(key); offset >= 0) {
    if (keyData & KeyRepeatBit) return 1;
    const int32_t note = s.baseNote + offset;
    // Above 127 a MIDI-routed channel would get a wrong note and a key-off
    // data byte of 0x80 or more.
    if (note <= MaxNote) OnLiveSong(device, [&] { device->KeyOn(channel, note, -1); });
    return 1;
  }
  switch (key) {
    case '8':
      s.baseNote = s.baseNote - 12 < 0 ? 0 : s.baseNote - 12;
      return 1;
    case '9':
      s.baseNote = s.baseNote + 12 > MaxNote ? 120 : s.baseNote + 12;
      return 1;
    case 'K':
      OnLiveSong(device, [&] { device->SlideVolume(channel, -8); });
      return 1;
    case 'L':
      OnLiveSong(device, [&] { device->SlideVolume(channel, 8); });
      return 1;
    case VK_ADD:
      ++s.editProgram;
      OnLiveSong(device, [&] { device->SetInstrument(channel, s.editProgram); });
      return 1;
    case VK_SUBTRACT:
      if (s.editProgram > 0) {
        --s.editProgram;
        OnLiveSong(device, [&] { device->SetInstrument(channel, s.editProgram); });
      }
      return 1;
    case VK_OEM_MINUS:
      OnLiveSong(device, [&] { device->KeyOff(channel, -1); });
      return 1;
    case VK_OEM_7:
      OnLiveSong(device, [&] { device->NoteCut(channel, -1); });
      return 1;
    default:
      return 0;
  }
}

}  // namespace

int32_t TrackViewKey(TrackViewState& s, int32_t key, intptr_t keyData) {
  SongRecord* song = s.song;
  if (!song) return 0;
  const bool ctrl = CtrlDown();
  if (ctrl && key == VK_TAB) s.editMode ^= 1;
  if (s.editMode && PlayKeyNote(s, key, keyData)) return 1;
  const int32_t count = ChannelCount(song);
  const int32_t selected = ValidSelection(song, s.selected);
  switch (key) {
    case '0':
    case '1':
      s.page = key - '0';
      return 1;
    case '2':
      if (s.page == 2) {
        s.sampleMode ^= 1;
      } else {
        s.listStart = 0;
        s.page = 2;
      }
      return 1;
    case '3':
      s.page = 3;
      return 1;
    case VK_NUMPAD1:
      if (s.page == 2) {
        if (s.listStart > 0) --s.listStart;
      } else {
        s.selected = selected - 1 == -2 ? count - 1 : selected - 1;
        Scroll(s, count);
      }
      return 1;
    case VK_NUMPAD3:
      if (s.page == 2) {
        ++s.listStart;
      } else {
        s.selected = selected + 1 >= count ? -1 : selected + 1;
        Scroll(s, count);
      }
      return 1;
    case VK_NUMPAD2:
      Solo(s);
      return 1;
    case VK_NUMPAD4:
      for (int32_t i = 0; i < count; ++i) ToggleMute(song->channels[i]);
      return 1;
    case VK_NUMPAD5:
      if (selected >= 0) ToggleMute(song->channels[selected]);
      return 1;
    case VK_NUMPAD7:
      if (ctrl)
        ChangeSpeed(1);
      else
        AddShared(song->transpose, -1);
      return 1;
    case VK_NUMPAD8:
      if (ctrl) StoreShared(song->transpose, 0);
      return 1;
    case VK_NUMPAD9:
      if (ctrl)
        ChangeSpeed(-1);
      else
        AddShared(song->transpose, 1);
      return 1;
    default:
      if (song->masterSlot.bound != 0 && song->masterSlot.plugin != nullptr) EffectKey(s, key, ctrl);
      return 0;
  }
}

int32_t ReleaseKeyNote(TrackViewState& s, int32_t key) {
  const int32_t offset = NoteOffset(key);
  if (offset < 0) return 0;
  CSoundDevice* device = LiveDevice();
  if (!device) return 0;
  const int32_t note = s.baseNote + offset;
  if (note <= MaxNote) OnLiveSong(device, [&] { device->KeyOff(ValidSelection(s.song, s.selected), note); });
  return 1;
}

void TrackViewClick(TrackViewState& s, intptr_t b, int32_t right) {
  SongRecord* song = s.song;
  CSoundDevice* device = LiveDevice();
  if (!song || !device) return;
  const int32_t px = LowWord(b), py = HighWord(b);
  const int32_t row = py / 16 + s.firstChannel;
  if (row < 0 || row >= ChannelCount(song)) return;
  s.selected = row;
  if (px >= 32 && px < 256) {
    const int32_t k = px - 32;
    int32_t note = (k / 28 + 1) * 12;
    const int32_t e = k % 28;
    int32_t add = White[e / 4];
    if (py % 16 < 8) {
      // The upper half holds the black keys between the white ones.
      if (e >= 2 && e <= 5)
        add = 1;
      else if (e >= 7 && e <= 10)
        add = 3;
      else if (e >= 13 && e <= 16)
        add = 6;
      else if (e >= 18 && e <= 20)
        add = 8;
      else if (e >= 22 && e <= 24)
        add = 10;
    }
    note += add;
    OnLiveSong(device, [&] { device->KeyOn(row, note, -1); });
  } else if (px >= 310 && px < 374) {
    s.editProgram = right ? (s.editProgram > 0 ? s.editProgram - 1 : 0) : s.editProgram + 1;
    OnLiveSong(device, [&] { device->SetInstrument(row, s.editProgram); });
  } else if (px >= 380 && px <= 428) {
    OnLiveSong(device, [&] { device->SetVolume(row, (px - 380) * 255 / 48); });
  } else if (px >= 480 && px < 510) {
    OnLiveSong(device, [&] { device->SetPan(row, (px - 480) * 255 / 30 - 127); });
  }
}

}  // namespace trackview
