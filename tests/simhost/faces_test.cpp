// The pages of dead faces given back, and the fault handler that revives one a stale
// handle reaches: it takes only such faults, and valgrind's runs read what the host's do.
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "simhost/core/sanitizers.h"
#include "tests/simhost/stale_faces.h"
#include "tests/support/programs.h"

#include <gtest/gtest.h>

namespace {

#if !ZOL_ADDRESS_SANITIZER
// Once pages were given back, the handler is there: a stale read is revived and goes on,
// and any other SIGSEGV (sent by a process, or a fault elsewhere) ends the process as it
// would have without the handler.
TEST(FacesDeathTest, OnlyAStaleReadIsRevived) {
  const struct {
    const char* what;
    std::function<void(zoltest::StaleFace&)> act;
    bool survives;
  } cases[] = {
      {"a stale read", [](zoltest::StaleFace& stale) { std::exit(stale.a == zoltest::kDeadFace.a ? 0 : 1); }, true},
      {"a signal another process sends", [](zoltest::StaleFace&) { ::kill(::getpid(), SIGSEGV); }, false},
      {"a signal the process raises", [](zoltest::StaleFace&) { ::raise(SIGSEGV); }, false},
      {"a fault outside the faces",
       [](zoltest::StaleFace&) {
         void* page = ::mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
         static_cast<volatile char*>(page)[0] = 1;
       },
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto run = [&c] {
      sim::Faces<zoltest::StaleFace> faces(zoltest::kDeadFace);
      c.act(*zoltest::BuryFaces(faces, 20000).front());
      std::exit(0);
    };
    if (c.survives) EXPECT_EXIT(run(), testing::ExitedWithCode(0), "");
    else EXPECT_EXIT(run(), testing::KilledBySignal(SIGSEGV), "");
  }
}
#endif

#ifdef ZOL_FACES_PROBE
// valgrind goes on from a fault with the registers of before the access: a stale face read
// there must still read as a dead one.
TEST(FacesUnderValgrind, AStaleFaceReadsAsADeadOne) {
  const zoltest::ProgramRun run = zoltest::RunProgram({"valgrind", "-q", "--error-exitcode=2", ZOL_FACES_PROBE});
  ASSERT_EQ(run.error, "");
  EXPECT_EQ(run.status, 0) << run.out;
}
#endif

}  // namespace
