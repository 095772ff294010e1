// An effect instance in a channel slot or the master slot.
#include "engine/effects/EffectSlot.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/TextCopy.h"

namespace {
// Text shown in place of parameters when no plug-in is bound.
const char kNothing[] = "NOTHING";
}

CEffectSlot::CEffectSlot() {
  operations = &Operations;
  // Puts every field in the unbound state, with no plug-in, no instance and zeroed values.
  Unbind();
}

CEffectSlot::~CEffectSlot() { Unbind(); }

void CEffectSlot::Attach(CEffectPlugin* p) {
  if (!p || !p->loaded || !handle) {
    Unbind();
    return;
  }
  // A slot moving from another plug-in leaves that plug-in's user list.
  if (plugin && plugin != p) Plugin()->RemoveUser(this);
  bound = 1;
  plugin = p;
  p->AddUser(this);
  // Every new instance starts at its defaults.
  const int32_t count = p->ParamCount();
  for (int32_t i = 0; i < count; ++i) SetParam(i, p->GetParamBound(i, EffectBoundDefault));
}

void CEffectSlot::Unbind() {
  if (CEffectPlugin* p = Plugin()) {
    // The instance is destroyed by its own plug-in before the pointers are cleared.
    if (handle) p->DestroyInstance(handle);
    p->RemoveUser(this);
  }
  plugin = nullptr;
  handle = nullptr;
  values[0] = values[1] = values[2] = 0;
  bound = 0;
}

void CEffectSlot::Process(int32_t* dst, int32_t* src, int32_t frames) {
  if (bound && plugin && handle) Plugin()->Process(handle, dst, src, frames, this);
}

intptr_t CEffectSlot::Message(int32_t message, intptr_t a, intptr_t b) {
  if (!IsBound()) return 0;
  return Plugin()->Message(handle, message, a, b, this);
}

intptr_t CEffectSlot::SetParam(int32_t index, int32_t value) {
  return Message(EffectMsgSetParam, index, value);
}

int32_t CEffectSlot::GetParam(int32_t index) {
  return static_cast<int32_t>(Message(EffectMsgGetParam, index, 0));
}

int32_t CEffectSlot::ParamCount() { return IsBound() ? Plugin()->ParamCount() : 0; }

int32_t CEffectSlot::GetParamSpan(int32_t index) {
  if (!IsBound()) return 0;
  CEffectPlugin* p = Plugin();
  const int64_t span = std::llabs(static_cast<int64_t>(p->GetParamBound(index, EffectBoundMax)) -
                                  p->GetParamBound(index, EffectBoundMin));
  // The span saturates, e.g. bounds INT32_MIN..INT32_MAX give 4294967295, returned as INT32_MAX.
  return span > INT32_MAX ? INT32_MAX : static_cast<int32_t>(span);
}

void CEffectSlot::DescribeParam(int32_t index, char* text) {
  if (!IsBound()) {
    CopyWholeChars(text, EffectDescribeBufferSize, kNothing);
    return;
  }
  char buffer[EffectDescribeBufferSize] = {};
  // When the library writes no description, "name:value" is built instead. The name is limited to
  // the buffer minus 11 bytes, leaving room for the colon, eight hex digits, a space and the
  // terminator.
  if (Message(EffectMsgDescribe, index, reinterpret_cast<intptr_t>(buffer)) == 0) {
    buffer[0] = 0;
    const char* name = Plugin()->GetParamName(index);
    if (name && name[0])
      std::snprintf(buffer, sizeof buffer, "%.*s:%8X ", EffectDescribeBufferSize - 11, name,
                    static_cast<unsigned>(GetParam(index)));
  }
  buffer[sizeof buffer - 1] = 0;
  std::memcpy(text, buffer, sizeof buffer);
}

void CEffectSlot::DescribeParams(char* text) {
  if (!IsBound()) {
    CopyWholeChars(text, EffectDescribeTextSize, kNothing);
    return;
  }
  text[0] = 0;
  size_t used = 0;
  const int32_t count = ParamCount();
  for (int32_t i = 0; i < count && used + 1 < EffectDescribeTextSize; ++i) {
    char part[EffectDescribeBufferSize];
    DescribeParam(i, part);
    const size_t n = CopyWholeChars(text + used, EffectDescribeTextSize - used, part);
    used += n;
    // CopyWholeChars stopped short of part's terminator, so the text is full and later parameters
    // are dropped.
    if (part[n] != 0) break;  // the text is full
  }
}
