// Faces read long after they died, in a loop whose registers change around each read, as
// the host's checks of a stale handle read them; shared by faces_test.cpp and the program
// it runs under valgrind.
#pragma once
#include <cstdint>
#include <vector>

#include "simhost/core/faces.h"

namespace zoltest {

struct StaleFace {
  int64_t a, b, c, d;
};
inline constexpr StaleFace kDeadFace{-1, -2, -3, -4};

// The faces made, each left as a dead one reads, and buried: all but the last pages are
// given back where the host gives pages back.
inline std::vector<StaleFace*> BuryFaces(sim::Faces<StaleFace>& faces, int count) {
  std::vector<StaleFace*> made;
  for (int i = 0; i < count; ++i) made.push_back(&faces.Make());
  for (StaleFace* face : made) {
    *face = kDeadFace;
    faces.Bury(*face);
  }
  return made;
}

// A sum over every `step`th face, weighed by a count kept in a register across each read.
[[gnu::noinline]] inline int64_t WeighFaces(StaleFace* const* faces, int count, int step) {
  int64_t sum = 0, weight = 0;
  for (int i = 0; i < count; ++i) {
    weight += 3;
    sum += faces[i * step]->a * weight + faces[i * step]->d;
    weight += 7;
  }
  return sum + weight * 1000003;
}

// The same sum as dead faces make it.
inline int64_t DeadWeight(int count) {
  int64_t sum = 0, weight = 0;
  for (int i = 0; i < count; ++i) {
    weight += 3;
    sum += kDeadFace.a * weight + kDeadFace.d;
    weight += 7;
  }
  return sum + weight * 1000003;
}

}  // namespace zoltest
