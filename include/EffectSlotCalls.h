#pragma once
// Typed calls of a CEffectSlot's operations by slot, for plug-in libraries.
//
// A demo plug-in reads the master effect slot of the playing song
// (CSong::masterSlot) but must not call CEffectSlot's members by name: the
// compiler may bind such a call straight to the program's function, which a
// library cannot link against. These wrappers take the function from the
// object's table of operations at the operation's index instead (the order
// CEffectSlot.h fixes), so a library built from include/ alone reaches them.
//
//   char text[EffectDescribeTextSize];
//   EffectSlotCall::DescribeParams(&song->masterSlot, text);
#include <cstdint>

#include "CEffectPlugin.h"
#include "CEffectSlot.h"
#include "OperationCall.h"

namespace EffectSlotCall {

// Operation indices in the slot's table.
enum : int32_t { OpSetParam = 0, OpGetParamSpan = 1, OpDescribeParams = 2, OpMessage = 3 };

inline intptr_t SetParam(CEffectSlot* s, int32_t index, int32_t value) {
  return CallOperation<intptr_t>(s, OpSetParam, index, value);
}
inline int32_t GetParamSpan(CEffectSlot* s, int32_t index) {
  return CallOperation<int32_t>(s, OpGetParamSpan, index);
}
// text holds EffectDescribeTextSize bytes.
inline void DescribeParams(CEffectSlot* s, char* text) { CallOperation<void>(s, OpDescribeParams, text); }
inline intptr_t Message(CEffectSlot* s, int32_t message, intptr_t a, intptr_t b) {
  return CallOperation<intptr_t>(s, OpMessage, message, a, b);
}

}  // namespace EffectSlotCall

// The same for the slot's plug-in (CEffectSlot::plugin): its two operations.
namespace EffectPluginCall {

enum : int32_t { OpGetParamBound = 0, OpGetParamName = 1 };

// which: 0 minimum, 1 maximum, 2 default.
inline int32_t GetParamBound(CEffectPlugin* p, int32_t index, int32_t which) {
  return CallOperation<int32_t>(p, OpGetParamBound, index, which);
}
inline const char* GetParamName(CEffectPlugin* p, int32_t index) {
  return CallOperation<const char*>(p, OpGetParamName, index);
}

}  // namespace EffectPluginCall
