#pragma once
// Calls of an effect slot's and an effect plug-in's operations through their
// tables, for plug-in libraries.
//
// A demo plug-in reads the master effect slot of the playing song
// (SongRecord::masterSlot) and calls its operations through the table the
// record starts with, never the program's functions by name (a library
// cannot link against them).
//
//   char text[EffectDescribeTextSize];
//   EffectSlotCall::DescribeParams(&song->masterSlot, text);
#include <cstdint>

#include "EffectPluginRecord.h"
#include "EffectSlotRecord.h"

namespace EffectSlotCall {

inline intptr_t SetParam(EffectSlotRecord* s, int32_t index, int32_t value) {
  return s->operations->setParam(s, index, value);
}
inline int32_t GetParamSpan(EffectSlotRecord* s, int32_t index) {
  return s->operations->getParamSpan(s, index);
}
// text holds EffectDescribeTextSize bytes.
inline void DescribeParams(EffectSlotRecord* s, char* text) { s->operations->describeParams(s, text); }
inline intptr_t Message(EffectSlotRecord* s, int32_t message, intptr_t a, intptr_t b) {
  return s->operations->message(s, message, a, b);
}

}  // namespace EffectSlotCall

// The same for the slot's plug-in (EffectSlotRecord::plugin): its two operations.
namespace EffectPluginCall {

// which: 0 minimum, 1 maximum, 2 default.
inline int32_t GetParamBound(EffectPluginRecord* p, int32_t index, int32_t which) {
  return p->operations->getParamBound(p, index, which);
}
inline const char* GetParamName(EffectPluginRecord* p, int32_t index) {
  return p->operations->getParamName(p, index);
}

}  // namespace EffectPluginCall
