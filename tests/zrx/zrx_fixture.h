// A host with a pool for compiled patterns, and short forms of compile and match.
#pragma once
#include <string>
#include <vector>

#include "tests/support/host_test.h"
#include "zrx/zrx.h"

namespace zoltest {

class ZrxTest : public HostTest {
 public:
  // The registers after the last match: counter, start, end, then every name's.
  static std::vector<int32_t> Registers(const zolzu2::ZrxPattern* h);

 protected:
  void SetUp() override;
  void TearDown() override;

  // Compiles and expects the given result of zrxcomp.
  zolzu2::ZrxPattern* Compile(const char* pattern, const char* options, int32_t expected = 0);
  // Compiles (expecting success) and matches the whole text.
  int32_t Match(const char* pattern, const char* options, const std::string& text, int32_t start = 1,
                int32_t end = -1);
  MemoryPool* pool_ = nullptr;
};

}  // namespace zoltest
