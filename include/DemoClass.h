#pragma once
// The message procedure every demo class has, written once. A class gives
// only its handlers; TDemoClass<Demo>::Proc is the switch around them:
//
//   DemoMsgStaticCreate, DemoMsgStaticDestroy, DemoMsgSetCallBack (class
//       level) -> Demo::ClassMessage (message, a, b); 0 without one
//   DemoMsgGetName (class and instance level) -> the name Demo::ClassName,
//       copied by CopyDemoName; 0 without one
//   DemoMsgCreate -> Demo::New (), else new (std::nothrow) Instance
//   DemoMsgDestroy -> Demo::Delete (instance), else delete; answers
//       Demo::DestroyAnswer (0 without one)
//   any other message to an instance -> instance->Proc (message, a, b)
//   anything else (an instance message without an instance) -> 0
//
// Demo is the instance type itself, or a class type that names its
// instances with `using Instance = ...`. A class that must tell live
// handles from stale ones gives Demo::Find (handle), null for a stale one
// (which then gets 0 to everything).
//
//   struct Ripple {
//     static constexpr const char* ClassName = "WATER";
//     static intptr_t ClassMessage(int32_t message, intptr_t a, intptr_t b);
//     intptr_t Proc(int32_t message, intptr_t a, intptr_t b);
//   };
//   const DemoInfo RippleInfo = {..., .messageProc = TDemoClass<Ripple>::Proc, ...};
#include <cstdint>
#include <cstring>
#include <new>

#include "DemoInfo.h"

// The class name answer of DemoMsgGetName: at most size bytes of name, in
// the strncpy form (padded with 0, unterminated when it fills them). 1.
inline intptr_t CopyDemoName(intptr_t buffer, intptr_t size, const char* name) {
  if (buffer && size > 0) std::strncpy(reinterpret_cast<char*>(buffer), name, size_t(size));
  return 1;
}

namespace democlass {
template <typename Demo>
struct InstanceOf {
  using Type = Demo;
};
template <typename Demo>
requires requires { typename Demo::Instance; }
struct InstanceOf<Demo> {
  using Type = typename Demo::Instance;
};
}  // namespace democlass

template <typename Demo>
class TDemoClass {
 public:
  using Instance = typename democlass::InstanceOf<Demo>::Type;

  static intptr_t Proc(void* handle, int32_t message, intptr_t a, intptr_t b) {
    switch (message) {
      case DemoMsgStaticCreate:
      case DemoMsgStaticDestroy:
      case DemoMsgSetCallBack:
        if constexpr (requires { Demo::ClassMessage(message, a, b); })
          return Demo::ClassMessage(message, a, b);
        else
          return 0;
      case DemoMsgCreate:
        return reinterpret_cast<intptr_t>(New());
    }
    Instance* self = Find(handle);
    switch (message) {
      case DemoMsgGetName:
        if constexpr (requires { Demo::ClassName; })
          return handle && !self ? 0 : CopyDemoName(a, b, Demo::ClassName);
        else
          break;
      case DemoMsgDestroy:
        if constexpr (requires { Demo::Delete(self); }) {
          if (!self) return 0;
          Demo::Delete(self);
        } else {
          delete self;
        }
        if constexpr (requires { Demo::DestroyAnswer; })
          return Demo::DestroyAnswer;
        else
          return 0;
    }
    return self ? self->Proc(message, a, b) : 0;
  }

 private:
  static Instance* New() {
    if constexpr (requires { Demo::New(); })
      return Demo::New();
    else
      return new (std::nothrow) Instance;
  }
  static Instance* Find(void* handle) {
    if constexpr (requires { Demo::Find(handle); })
      return handle ? Demo::Find(handle) : nullptr;
    else
      return static_cast<Instance*>(handle);
  }
};
