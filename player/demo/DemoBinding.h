#pragma once
// The link of one placed instance to its class: the slot it was created
// from, the handle the class returned and the three parameter values.
#include <cstdint>

class CDemoPlugin;

class CDemoBinding {
 public:
  // Unbinds, then creates an instance of plugin with argument and sends
  // each parameter's default through SetParam. A class that cannot create,
  // or a create that answers null, leaves the binding unbound.
  void Bind(CDemoPlugin* plugin, void* argument);
  // Index 0 ... 2 only, while bound: a value below min stores min, above
  // max stores max (neither is sent); a value in [min, max] is stored and
  // sent as DemoMsgSetParam.
  void SetParam(int32_t index, int32_t value);
  // Destroys the instance when bound; clears everything.
  void Unbind();
  // Forwards to the instance, 0 when unbound; WM_DESTROY is forwarded and
  // then the binding unbinds.
  intptr_t Send(int32_t message, intptr_t a, intptr_t b);
  // The class draws the instance into the frame with that row table.
  void Draw(uint8_t* pixels, int32_t* rows);

  bool IsBound() const { return plugin_ != nullptr; }
  CDemoPlugin* Plugin() const { return plugin_; }
  void* Handle() const { return handle_; }
  int32_t Param(int32_t index) const { return index >= 0 && index < 3 ? params_[index] : 0; }

 private:
  CDemoPlugin* plugin_ = nullptr;
  void* handle_ = nullptr;
  int32_t params_[3] = {};
};
