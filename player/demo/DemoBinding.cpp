/*
 * Holds one instance of a demo plug-in and its three parameters: Bind creates the instance and
 * sets each parameter from the plug-in, Send and Draw forward to the instance while one is bound,
 * and Unbind destroys it.
 */
#include "player/demo/DemoBinding.h"

#include "DemoInfo.h"
#include "WinNumbers.h"
#include "player/demo/DemoPlugin.h"

void CDemoBinding::Bind(CDemoPlugin* plugin, void* argument) {
  Unbind();
  if (!plugin || !plugin->CanCreate()) return;
  void* handle = plugin->CreateInstance(argument);
  if (!handle) return;
  plugin_ = plugin;
  handle_ = handle;
  // Each parameter starts at what GetParam gives for selector 2; selectors 0 and 1 are the bounds
  // SetParam compares against.
  for (int32_t i = 0; i < 3; ++i) SetParam(i, plugin->GetParam(i, 2));
}

void CDemoBinding::SetParam(int32_t index, int32_t value) {
  // Calls without a bound plug-in, or with an index outside 0..2, change nothing.
  if (!plugin_ || index < 0 || index > 2) return;
  const int32_t min = plugin_->GetParam(index, 0), max = plugin_->GetParam(index, 1);
  if (value < min) {
    params_[index] = min;
  } else if (value > max) {
    params_[index] = max;
  } else {
    params_[index] = value;
    plugin_->Send(handle_, DemoMsgSetParam, index, value);
  }
}

void CDemoBinding::Unbind() {
  CDemoPlugin* plugin = plugin_;
  void* handle = handle_;
  // Cleared first: the class may call back into the host while it destroys.
  plugin_ = nullptr;
  handle_ = nullptr;
  params_[0] = params_[1] = params_[2] = 0;
  if (plugin) plugin->DestroyInstance(handle);
}

intptr_t CDemoBinding::Send(int32_t message, intptr_t a, intptr_t b) {
  if (!plugin_) return 0;
  const intptr_t answer = plugin_->Send(handle_, message, a, b);
  // WM_DESTROY ends the binding after the instance has answered it.
  if (message == WM_DESTROY) Unbind();
  return answer;
}

void CDemoBinding::Draw(uint8_t* pixels, int32_t* rows) {
  if (plugin_) plugin_->Draw(handle_, pixels, rows);
}
