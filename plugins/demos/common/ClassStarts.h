#pragma once
// The class starts of a library that a skin may load into more than one
// slot. Each slot starts and ends the class once, but the library (and so
// its class-wide variables: sprite arrays, palette reservations, timers) is
// loaded once: the first start makes that state, later starts only count,
// and the last end undoes it.
//
//   ClassStarts Starts;
//   case DemoMsgStaticCreate: return Starts.Start([] { return MakeSprites(); });
//   case DemoMsgStaticDestroy: Starts.End([] { DeleteSprites(); });
#include <cstdint>

class ClassStarts {
 public:
  // make() (true when the state was made) runs for the first start only.
  // 1 when the class is started, 0 when make() refused.
  template <typename Make>
  int32_t Start(Make make) {
    if (count_ > 0 || make()) {
      ++count_;
      return 1;
    }
    return 0;
  }
  // undo() runs at the end of the last start. The end the host sends after
  // a refused start (or without any) finds nothing to undo.
  template <typename Undo>
  void End(Undo undo) {
    if (count_ == 0) return;
    if (--count_ == 0) undo();
  }
  int32_t Count() const { return count_; }

 private:
  int32_t count_ = 0;
};
