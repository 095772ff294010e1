#pragma once
// The external MDX driver program's shared block "MDXDRV work", its commands
// and reply tokens, and the records of a status reply; the window classes
// the driver loaders look for. The driver makes the block; the player's
// loaders and the test drivers speak this layout (docs/driver-protocol.md).
// All words are 32-bit little-endian.
#include <cstddef>
#include <cstdint>

namespace DriverBlock {
constexpr size_t Lock = 0x00;       // -1 free; an increment that yields 0 owns the block
constexpr size_t Sequence = 0x08;   // changes when another party took the block over
constexpr size_t Request = 0x40;    // client id posts, minus the id answers, 0 parsed
constexpr size_t Command = 0x44;    // the command; the reply tokens start here
constexpr size_t Argument1 = 0x48;  // or the load command's path
constexpr size_t Argument2 = 0x4C;
constexpr size_t MinSize = 4096;  // a block outside these sizes is refused
constexpr size_t MaxSize = 1 << 20;
}  // namespace DriverBlock

constexpr const char* DriverBlockName = "MDXDRV work";
constexpr const char* MdxDriverWindowClass = "MDX DRIVE Sorel";
// Another player program's window, closed before an MDX song starts.
constexpr const char* ZmusicWindowClass = "ZmuSicControlClass";

constexpr int32_t DriverClientId = 8;
constexpr int32_t DriverLockFree = -1;

enum DriverCommand : int32_t {
  DriverCmdStop = 1,     // -1, -1
  DriverCmdLoad = 3,     // path from Argument1 with its NUL, then a zero word
  DriverCmdStart = 4,    // 1, 0
  DriverCmdLoadAck = 5,  // 0
  DriverCmdStatus = 7,   // 0
};

// Reply tokens: 0 ends the reply; 6 is followed by one word; 7 by a word
// and a result word (0: the status block and the channel records follow);
// 8 by a word and, when that word is 0, one more. Any other token stands
// alone.
enum DriverReplyToken : int32_t {
  DriverTokenEnd = 0,
  DriverTokenPair = 6,
  DriverTokenStatus = 7,
  DriverTokenOptional = 8,
};

// The first 56 bytes of a status reply's status block (a smaller block
// leaves the rest 0). The block steps on by its size.
struct MdxDriverStatus {
  int32_t size;          // bytes of the block, these three words included
  int32_t recordSize;    // bytes of each channel record
  int32_t channelCount;  // channel records after the block
  int32_t reserved12[4];
  int32_t status;  // -1 ended, 0 first pass, n after n passes
  int32_t reserved32[6];
};

// The first 144 bytes of a channel record (a smaller record leaves the rest
// 0). The fields the loader does not name are not read.
struct MdxDriverChannel {
  int32_t note;       // note keyed on, reference of the pitch offset
  int32_t keyCode;    // OPM key code: octave from bit 4, note code in bits 0..3
  int32_t pcmVolume;  // 0..15
  int32_t fmLevel;    // channel volume of an FM channel
  int32_t frequency;  // scaled into the channel pitch
  int32_t fine;       // OPM key fraction
  int32_t reserved24[2];
  int32_t voicePan;
  int32_t keyOn;         // 1 while keyed on
  int32_t keyOnCounter;  // changes with every key-on
  int32_t reserved44;
  int32_t channelWait;
  int32_t reserved52[4];
  int32_t tone;
  int32_t reserved72[13];
  int32_t channelStream;
  int32_t kind;  // 1 FM, 2 PCM
  int32_t reserved132[3];
};

constexpr int32_t MdxChannelFm = 1;
constexpr int32_t MdxChannelPcm = 2;
// A status reply's records kept and mirrored; further ones are passed over.
constexpr int32_t MdxDriverChannels = 16;

static_assert(sizeof(MdxDriverStatus) == 56 && offsetof(MdxDriverStatus, status) == 28);
static_assert(sizeof(MdxDriverChannel) == 144);
static_assert(offsetof(MdxDriverChannel, voicePan) == 32 && offsetof(MdxDriverChannel, keyOnCounter) == 40 &&
              offsetof(MdxDriverChannel, channelWait) == 48 && offsetof(MdxDriverChannel, tone) == 68 &&
              offsetof(MdxDriverChannel, channelStream) == 124 && offsetof(MdxDriverChannel, kind) == 128);
