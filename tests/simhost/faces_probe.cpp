// Reads faces long dead and says whether they read as dead ones: faces_test.cpp runs it
// under valgrind.  Exit status 0 when they do.
#include <cstdio>

#include "tests/simhost/stale_faces.h"

int main() {
  sim::Faces<zoltest::StaleFace> faces(zoltest::kDeadFace);
  constexpr int kMade = 200000, kRead = 1000;
  const std::vector<zoltest::StaleFace*> made = zoltest::BuryFaces(faces, kMade);
  const int64_t read = zoltest::WeighFaces(made.data(), kRead, kMade / kRead);
  std::printf("read %lld, dead faces make %lld\n", static_cast<long long>(read),
              static_cast<long long>(zoltest::DeadWeight(kRead)));
  return read == zoltest::DeadWeight(kRead) ? 0 : 1;
}
