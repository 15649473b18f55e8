// Small helpers of the member and entry operation tests.
#pragma once
#include <cstring>
#include <string>
#include <vector>

#include "host/records.h"
#include "simhost/library/libraries.h"
#include "simhost/siblings/siblings.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_frame.h"

namespace zoltest {

// A counted name over the text (at most 32 bytes).
inline CountedName Name(const std::string& text) {
  CountedName n{};
  n.length = static_cast<int16_t>(text.size());
  std::memcpy(n.text, text.data(), text.size());
  return n;
}

// How many of the lines hold the fragment.
inline size_t Count(const std::vector<std::string>& lines, const std::string& fragment) {
  size_t n = 0;
  for (const auto& l : lines) n += l.find(fragment) != std::string::npos;
  return n;
}

// An Explorer frame with the sibling modules, and the library PLAIN on the folder "plain"
// of a temporary folder.
class PlainLibraryTest : public FrameTest {
 protected:
  PlainLibraryTest() : FrameTest("Explorer") {}
  void SetUp() override {
    FrameTest::SetUp();
    sim::InstallSiblings(host());
    folder_.Folder("plain");
    libs().Attach("PLAIN", folder_ / "plain");
  }
  sim::Libraries& libs() { return host().area<sim::Libraries>(); }

  TempFolder folder_;
};

}  // namespace zoltest
