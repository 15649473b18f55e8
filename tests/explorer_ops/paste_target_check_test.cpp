#include <string>

#include "tests/explorer_ops/host_files_fixture.h"

namespace {

using PasteTargetTest = zoltest::HostFilesTest;

struct InsideCase {
  std::string source, target;
  bool refused;
};

// The texts are walked up as they are written; the paths the host resolves them to are
// compared component by component, so that no link, "." or "..", or trailing separator
// hides a target inside its source.
TEST_F(PasteTargetTest, TargetInsideSourceIsRefused) {
  const std::string s = dir_.Folder("s"), data = dir_.Folder("s/data/x/y");
  const std::string d = s + "/data";
  dir_.Folder("s/database");
  dir_.Folder("t/data/x");
  const std::string link = dir_.Link("to-data", d);
  const InsideCase cases[] = {
      {d, d, true},
      {d, d + "/x/y", true},
      {d, s + "/database", false},
      {d, dir_ / "t/data/x", false},
      {d + "   ", d, false},  // a path is every byte: another folder
      {d, d + "/", true},
      {d, d + "/x/..", true},
      {d, s + "/database/../data/x", true},
      {d, link + "/x", true},
      {link, d + "/x", false},  // a link is the path it is, not where it points
      {d, s, false},
      {d, "/", false},
      {"/", d, true},
      {d, "/" + std::string(PathTextSize, 'p'), true},  // too long to tell
  };
  for (const InsideCase& c : cases) {
    EXPECT_EQ(zolzu2::TargetInsideSourceCheck(Rec(c.source), Rec(c.target)), c.refused ? StatusFailed : 0)
        << c.source << " onto " << c.target;
  }
}

}  // namespace
