// A library built from include/ only that reaches a host's effect slot and
// plug-in through their operation tables, as separately built demo plug-ins
// do: through the typed tables and by slot index.
#include <cstdint>

#include "EffectPluginRecord.h"
#include "EffectSlotCalls.h"
#include "EffectSlotRecord.h"

namespace {
template <typename Fn>
Fn Slot(const void* object, int index) {
  void* const* table = *static_cast<void* const* const*>(object);
  return reinterpret_cast<Fn>(table[index]);
}
}  // namespace

// op 0 SetParam(a, b), 1 GetParamSpan(a), 2 DescribeParams(text = a), 3 Message(a, b, c).
TOLV_EFFECT_EXPORT intptr_t SlotCallByIndex(EffectSlotRecord* slot, int32_t op, intptr_t a, intptr_t b,
                                            intptr_t c) {
  switch (op) {
    case 0:
      return Slot<intptr_t (*)(EffectSlotRecord*, int32_t, int32_t)>(slot, 0)(slot, int32_t(a), int32_t(b));
    case 1:
      return Slot<int32_t (*)(EffectSlotRecord*, int32_t)>(slot, 1)(slot, int32_t(a));
    case 2:
      Slot<void (*)(EffectSlotRecord*, char*)>(slot, 2)(slot, reinterpret_cast<char*>(a));
      return 0;
    case 3:
      return Slot<intptr_t (*)(EffectSlotRecord*, int32_t, intptr_t, intptr_t)>(slot, 3)(slot, int32_t(a), b,
                                                                                         c);
    default:
      return -1;
  }
}

// op 0 GetParamBound(a, b), 1 GetParamName(a).
TOLV_EFFECT_EXPORT intptr_t PluginCallByIndex(EffectPluginRecord* plugin, int32_t op, intptr_t a,
                                              intptr_t b) {
  if (op == 0)
    return Slot<int32_t (*)(EffectPluginRecord*, int32_t, int32_t)>(plugin, 0)(plugin, int32_t(a),
                                                                               int32_t(b));
  if (op == 1)
    return reinterpret_cast<intptr_t>(
        Slot<const char* (*)(EffectPluginRecord*, int32_t)>(plugin, 1)(plugin, int32_t(a)));
  return -1;
}

// The way the scope demos describe the master effect: through the record's
// typed table.
TOLV_EFFECT_EXPORT void SlotDescribe(EffectSlotRecord* slot, char* text) {
  EffectSlotCall::DescribeParams(slot, text);
}
TOLV_EFFECT_EXPORT int32_t SlotBound(const EffectSlotRecord* slot) { return slot->bound; }
TOLV_EFFECT_EXPORT const EffectPluginRecord* SlotPlugin(const EffectSlotRecord* slot) { return slot->plugin; }
