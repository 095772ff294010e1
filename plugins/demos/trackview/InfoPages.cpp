// The instrument page (one 8-pixel line per program with its sample's
// name, base note, rate, type, length, envelope points and loop) and the
// synthesizer page (the song's voice-renderer attachments), both read
// through the current song's live device.
#include <cstdio>
#include <cstring>

#include "CCommandQueue.h"
#include "CSoundDevice.h"
#include "InstrumentRecord.h"
#include "SampleRecord.h"
#include "base/TextCopy.h"
#include "plugins/demos/common/TextFit.h"
#include "plugins/demos/trackview/SongReading.h"
#include "plugins/demos/trackview/TrackView.h"

namespace trackview {

// Returns null when the host, its command-queue getter or the queue is missing; each page and
// control here returns early on null rather than drawing or acting.
ILiveDevice* LiveDevice() {
  if (!Host || !Host->GetCommandQueue) return nullptr;
  CCommandQueue* queue = Host->GetCommandQueue();
  ILiveDevice* live = queue ? queue->GetLiveDevice() : nullptr;
  return live;
}

namespace {

// Every Put draws in colour 26 with font 2; Advance is the per-character width PutRight assumes
// when it right-aligns text.
constexpr int32_t Colour = 26, Font = 2, Advance = 5;
const char* const SampleTypes[] = {"NONE", " 8MN", "16MN", " 8ST", "16ST"};

void Put(const FrameView& view, int32_t x, int32_t y, const char* text) {
  PutKanjiTextFitted(Host, view, x, y, text, Colour, Font);
}
// Right-aligned: the text ends at the right edge.
void PutRight(const FrameView& view, int32_t right, int32_t y, const char* text) {
  // The start is moved left by 5 pixels per byte, so "1234" with right at 200 starts at 180.
  Put(view, right - Advance * int32_t(std::strlen(text)), y, text);
}
void PutNumberRight(const FrameView& view, int32_t right, int32_t y, int64_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "%lld", static_cast<long long>(value));
  PutRight(view, right, y, text);
}

// Lines below the two title lines.
int32_t ListLines(const TrackViewState& s) { return s.height / 8 - 2; }

}  // namespace

// The titles are drawn even without a device. Line k shows program listStart + k. A program
// without an instrument or without a sample leaves its line blank, and the later programs keep
// their own lines.
void DrawInstrumentPage(TrackViewState& s, const FrameView& view) {
  CSoundDevice* device = LiveDevice();
  const int32_t x = s.x, y = s.y;
  Put(view, x, y, "INSTRUMENT INFORMATION");
  Put(view, x, y + 8, (s.sampleMode & 1) ? "          (SAMPLE)" : "          (INST)");
  Put(view, x, y + 8, "NO   NAME                     NOTE  FREQ TYPE LENGTH   LOOP ");
  if (!device) return;
  char text[40];
  for (int32_t k = 0; k < ListLines(s); ++k) {
    const int32_t program = s.listStart + k;
    const int32_t row = y + 16 + 8 * k;
    InstrumentRecord* instrument = device->GetInstrument(program);
    if (!instrument) continue;
    const SampleRecord* sample = device->GetInstrumentSample(instrument, -1);
    if (!sample) continue;
    // The program number is in hex and ends at x + 15.
    std::snprintf(text, sizeof text, "%x", uint32_t(program));
    PutRight(view, x + 15, row, text);
    // Bit 0 of sampleMode chooses between the sample's name and the instrument's name. Either is
    // copied into the 40-byte text buffer.
    if (s.sampleMode & 1)
      CopyWholeChars(text, sizeof text, sample->name, sizeof sample->name, HalfChar::Drop);
    else
      CopyWholeChars(text, sizeof text, instrument->name, sizeof instrument->name, HalfChar::Drop);
    Put(view, x + 25, row, text);
    NoteName(sample->baseNote, text);
    Put(view, x + 150, row, text);
    PutNumberRight(view, x + 200, row, sample->rate);
    // Channels other than 1 add 2 to the byte width. Mono 8-bit gives 1 (" 8MN") and stereo 16-bit
    // gives 4 ("16ST"); any index outside 0 ... 4 shows "NONE".
    const int32_t type = (sample->channels != 1 ? 2 : 0) + sample->bytesPerSample;
    Put(view, x + 205, row, SampleTypes[type >= 0 && type <= 4 ? type : 0]);
    PutNumberRight(view, x + 260, row, sample->length);
    if (sample->volumeEnvelope.enabled) {
      std::snprintf(text, sizeof text, "%d", sample->volumeEnvelope.pointCount);
      // The envelope point count moves 2 pixels left per digit, so it stays near x + 270 however
      // many digits it has.
      Put(view, x + 270 - 2 * int32_t(std::strlen(text)), row, text);
    }
    PutNumberRight(view, x + 280, row, sample->loopMode);
    PutNumberRight(view, x + 310, row, sample->loopStart);
  }
}

// Asks the device for attachment names 0 ... ListLines - 1. A null name leaves its line empty and
// does not shift the later entries up.
void DrawSynthPage(TrackViewState& s, const FrameView& view) {
  CSoundDevice* device = LiveDevice();
  const int32_t x = s.x, y = s.y;
  Put(view, x, y, "SYNTHESIZER INFORMATION");
  Put(view, x, y + 8, "NO   NAME                     ");
  if (!device) return;
  for (int32_t i = 0; i < ListLines(s); ++i) {
    const char* name = device->GetAttachmentName(i);
    if (!name) continue;
    PutNumberRight(view, x + 15, y + 16 + 8 * i, i);
    Put(view, x + 25, y + 16 + 8 * i, name);
  }
}

}  // namespace trackview
