#pragma once
// One effect instance bound to a channel's effect slot or to a song's master
// slot. Embedded in CSong and CChannel and read by separately built demo
// plug-ins (bound flag, plug-in, and DescribeParams through the operation
// table), so the layout and the order of the four operations are fixed; no
// virtual destructor stands before them.
#include <cstddef>
#include <cstdint>

class CEffectPlugin;

// DescribeParams writes at most this many bytes, terminator included.
constexpr int32_t EffectDescribeTextSize = 256;

class CEffectSlot {
 public:
  CEffectSlot();
  ~CEffectSlot();
  CEffectSlot(const CEffectSlot&) = delete;
  CEffectSlot& operator=(const CEffectSlot&) = delete;

  // Operation table, in this order.
  virtual intptr_t SetParam(int32_t index, int32_t value);
  virtual int32_t GetParamSpan(int32_t index);
  // text must hold EffectDescribeTextSize bytes; "NOTHING" when unbound.
  virtual void DescribeParams(char* text);
  virtual intptr_t Message(int32_t message, intptr_t a, intptr_t b);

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

  int32_t bound = 0;
  int32_t tag = 0;  // given at binding: plug-in index, -1 or rate / 8
  CEffectPlugin* plugin = nullptr;
  void* handle = nullptr;
  int32_t values[3] = {0, 0, 0};  // parameter values kept for export-protocol instances
};

#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(CEffectSlot) == 32);
#else
static_assert(sizeof(CEffectSlot) == 48);
#endif
