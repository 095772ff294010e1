#pragma once
// The song status viewer's instance, its pages and its controls. One class,
// one instance record (the handle is its address); everything runs on the
// window thread while the render thread may be rendering the same song.
#include <cstdint>

#include "DemoPluginApi.h"
#include "plugins/demos/common/FrameView.h"

struct SongRecord;
class ILiveDevice;
struct SpriteArray;

namespace trackview {

// What the class keeps between start and end.
extern CallBackTable* Host;
extern SpriteArray* Sprites;

constexpr int32_t MeterChannels = 128;

struct TrackViewState {
  int32_t x = 0, y = 0;
  int32_t width = 640, height = 400;
  int32_t effectBase = 0;
  int32_t page = 0;        // 0 and 1 the channel page, 2 instruments, 3 synthesizers
  int32_t sampleMode = 0;  // bit 0: the instrument page lists sample names
  int32_t firstChannel = 0;
  int32_t visibleRows = 400 / 16;
  uint8_t meterColours[64] = {};
  int32_t meters[MeterChannels] = {};
  int32_t editMode = 0;
  int32_t baseNote = 48;
  int32_t editProgram = 0;
  int32_t selected = -1;
  int32_t listStart = 0;
  SongRecord* song = nullptr;  // taken at every draw of the channel page

  TrackViewState();
  void Resize(int32_t w, int32_t h);
  // The instance messages (TrackView.cpp).
  intptr_t Proc(int32_t message, intptr_t a, intptr_t b);
};

// Pages (ChannelPage.cpp, InfoPages.cpp).
void DrawChannelPage(TrackViewState& s, const FrameView& view, SongRecord* song);
void DrawInstrumentPage(TrackViewState& s, const FrameView& view);
void DrawSynthPage(TrackViewState& s, const FrameView& view);

// Controls (Controls.cpp).
int32_t TrackViewKey(TrackViewState& s, int32_t key, intptr_t keyData);
int32_t ReleaseKeyNote(TrackViewState& s, int32_t key);
void TrackViewClick(TrackViewState& s, intptr_t b, int32_t right);

// The current song's live device through the command queue, or null.
ILiveDevice* LiveDevice();

}  // namespace trackview
