#pragma once
// The call of an operation by its index in an object's table of operations,
// for plug-in libraries: the function is taken from the table the object
// points to and called with the object first, so a library built from
// include/ alone never binds to the program's functions by name. R and A
// must be the operation's declared result and argument types.
#include <cstdint>

template <typename R, typename T, typename... A>
inline R CallOperation(T* object, int32_t index, A... args) {
  void* const* table = *reinterpret_cast<void* const* const*>(object);
  using Fn = R (*)(T*, A...);
  return reinterpret_cast<Fn>(table[index])(object, args...);
}
