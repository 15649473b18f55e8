/*
 * Gives each test a fresh memory pool and wraps compiling, matching and reading registers. Handles
 * are allocated from that pool and never freed singly, so they last until TearDown.
 */
#include "tests/zrx/zrx_fixture.h"

namespace zoltest {

void ZrxTest::SetUp() {
  HostTest::SetUp();
  pool_ = HostPoolCreate(nullptr, 1024, 0);
  ASSERT_NE(pool_, nullptr);
}

void ZrxTest::TearDown() {
  // The pool goes first, while the host that provides it is still up.
  HostPoolDestroy(pool_);
  HostTest::TearDown();
}

zolzu2::ZrxPattern* ZrxTest::Compile(const char* pattern, const char* options, int32_t expected) {
  zolzu2::ZrxPattern* h = nullptr;
  int32_t result = zolzu2::zrxcomp(pattern, nullptr, options, pool_, &h);
  // A mismatch is reported without stopping, so h may come back null.
  EXPECT_EQ(result, expected) << "pattern «" << (pattern ? pattern : "(null)") << "» options " << options
                              << (h ? " error " + std::to_string(h->errorNumber) + " at " +
                                          std::to_string(h->errorPosition)
                                    : std::string());
  return h;
}

int32_t ZrxTest::Match(const char* pattern, const char* options, const std::string& text, int32_t start,
                       int32_t end) {
  zolzu2::ZrxPattern* h = Compile(pattern, options);
  // The explicit length lets a text contain NULs.
  return zolzu2::zrxmatch(h, text.data(), static_cast<int32_t>(text.size()), start, end);
}

std::vector<int32_t> ZrxTest::Registers(const zolzu2::ZrxPattern* h) {
  const int32_t* r = zolzu2::zrxregisters(h);
  // At least three values are copied: default counter, start and end.
  return r ? std::vector<int32_t>(r, r + (h->registerCount > 3 ? h->registerCount : 3)) : std::vector<int32_t>();
}

}  // namespace zoltest
