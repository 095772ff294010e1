// The operation tables through which plug-ins call effect slots and effect
// plug-ins by slot (include/EffectSlotCalls.h): each entry is the engine
// object's own operation.
#include "engine/effects/EffectPlugin.h"
#include "engine/effects/EffectSlot.h"

namespace {
CEffectSlot& SlotOf(EffectSlotRecord* slot) { return *static_cast<CEffectSlot*>(slot); }
CEffectPlugin& PluginOf(EffectPluginRecord* plugin) { return *static_cast<CEffectPlugin*>(plugin); }
}  // namespace

const EffectSlotOperations CEffectSlot::Operations = {
    [](EffectSlotRecord* s, int32_t index, int32_t value) { return SlotOf(s).SetParam(index, value); },
    [](EffectSlotRecord* s, int32_t index) { return SlotOf(s).GetParamSpan(index); },
    [](EffectSlotRecord* s, char* text) { SlotOf(s).DescribeParams(text); },
    [](EffectSlotRecord* s, int32_t message, intptr_t a, intptr_t b) {
      return SlotOf(s).Message(message, a, b);
    },
};

const EffectPluginOperations CEffectPlugin::Operations = {
    [](EffectPluginRecord* p, int32_t index, int32_t which) {
      return PluginOf(p).GetParamBound(index, which);
    },
    [](EffectPluginRecord* p, int32_t index) { return PluginOf(p).GetParamName(index); },
};
