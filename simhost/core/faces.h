// The records a module reads through a handle (a frame's, a window's, a control's), kept
// apart from what the host keeps about them.  A face outlives what it stood for and never
// stands for anything else: a handle kept past its window's end reads a dead record and
// is refused, and never reaches memory given back or another window's record.  A face is
// a few dozen bytes, its host's record a few hundred and more.
#pragma once
#include <deque>

namespace sim {

template <class T>
class Faces {
 public:
  T& Make() { return faces_.emplace_back(); }  // zero filled

 private:
  std::deque<T> faces_;  // never shrinks: addresses stay put and are not used again
};

}  // namespace sim
