// Makes an object on the stack reachable through a slot for as long as a scope lasts: handlers
// called meanwhile (a stop, a close) find it there, and find nothing once it is gone.
#pragma once

namespace ledgerly {

template <class T>
class ReachableWhile {
 public:
  ReachableWhile(T*& slot, T& object) : slot_(slot) { slot_ = &object; }
  ~ReachableWhile() { slot_ = nullptr; }
  ReachableWhile(const ReachableWhile&) = delete;
  ReachableWhile& operator=(const ReachableWhile&) = delete;

 private:
  T*& slot_;
};

}  // namespace ledgerly
