#pragma once
// The engine's effect slots (include/EffectSlotRecord.h): an instance of a
// bound plug-in, run over a channel's block or the song's mix.
#include <cstdint>

#include "EffectSlotRecord.h"
#include "engine/effects/EffectPlugin.h"

class CEffectSlot final : public EffectSlotRecord {
 public:
  CEffectSlot();
  ~CEffectSlot();
  CEffectSlot(const CEffectSlot&) = delete;
  CEffectSlot& operator=(const CEffectSlot&) = delete;

  CEffectPlugin* Plugin() const { return static_cast<CEffectPlugin*>(plugin); }

  // The record's operations (EffectOperations.cpp holds the table).
  intptr_t SetParam(int32_t index, int32_t value);
  int32_t GetParamSpan(int32_t index);
  // text must hold EffectDescribeTextSize bytes; "NOTHING" when unbound.
  void DescribeParams(char* text);
  intptr_t Message(int32_t message, intptr_t a, intptr_t b);
  static const EffectSlotOperations Operations;

  // Binds plugin to this slot (instance already in `handle`); a missing or
  // unloaded plug-in, or one without an instance, leaves the slot unbound.
  void Attach(CEffectPlugin* plugin);
  // Destroys the instance and clears the slot.
  void Unbind();
  // Runs the bound instance over the block in place.
  void Process(int32_t* dst, int32_t* src, int32_t frames);
  void Process(int32_t* block, int32_t frames) { Process(block, block, frames); }
  int32_t GetParam(int32_t index);
  // One parameter's text, at most EffectDescribeBufferSize bytes with the
  // terminator; "NOTHING" when unbound.
  void DescribeParam(int32_t index, char* text);
  int32_t ParamCount();
  bool IsBound() const { return bound != 0 && plugin != nullptr; }
};

static_assert(sizeof(CEffectSlot) == sizeof(EffectSlotRecord));
