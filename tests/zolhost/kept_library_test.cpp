// A library definition kept for later sessions names the folder the user chose, whatever
// folder a later session starts in: two zolhost sessions on one data folder, each started
// in a working folder of its own.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"
#include "tests/support/zolhost_session.h"

namespace {

namespace fs = std::filesystem;

// Runs the steps in a session started in `folder`; answers what it printed.
std::string RunSession(const std::string& data, const std::string& folder, const std::vector<std::string>& steps,
                int* status) {
  zoltest::ZolhostSession session(data, {}, folder);
  session.Feed(steps);
  const std::string out = session.Rest();
  *status = session.Wait();
  return out;
}

TEST(KeptLibrary, ALaterSessionFromAnotherFolderAssignsTheFolderTheUserChose) {
  zoltest::TempFolder temp;
  const std::string data = temp.Folder("data"), one = temp.Folder("one"), two = temp.Folder("two");
  temp.Folder("one/sales");
  temp.Folder("two/sales");
  for (const char* member : {"one/q1.zoldat", "one/sales/q1.zoldat", "two/q2.zoldat", "two/sales/q2.zoldat"})
    temp.File(member, "north,10\n");
  // The folder as the dialog offers it ("."), and as a relative path typed.
  const struct {
    const char* libref;
    const char* typed;  // null: the dialog's own default
    std::string chosen;
  } cases[] = {{"HERE", nullptr, one}, {"SALES", "sales", one + "/sales"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.libref);
    std::vector<std::string> steps = {"submit \"LIBASSIGN\"", std::string("type \"") + c.libref + "\" in entry#1"};
    if (c.typed) steps.push_back(std::string("type \"") + c.typed + "\" in entry#2");
    steps.insert(steps.end(), {"press checkbox#1", "press \"OK\""});
    int status = -1;
    const std::string first = RunSession(data, one, steps, &status);
    EXPECT_EQ(status, 0) << first;
    EXPECT_NE(first.find("[library] " + std::string(c.libref) + " assigned to \"" + (c.typed ? c.typed : ".") + "\""),
              std::string::npos)
        << first;

    // From the other folder the library is the one chosen, and a DELETE there acts on
    // the member it lists, in that folder.
    const std::string second = RunSession(data, two,
                                   {std::string("submit \"EXPROOT LIB=") + c.libref + "\"", "select \"Q1\" in list#1",
                                    "command \"DELETE\"", "answer ok", "close"},
                                   &status);
    EXPECT_EQ(status, 0) << second;
    EXPECT_NE(second.find("[library] DATA " + std::string(c.libref) + ".Q1 deleted"), std::string::npos) << second;
    EXPECT_FALSE(fs::exists(c.chosen + "/q1.zoldat"));
    EXPECT_TRUE(fs::exists(two + "/q2.zoldat"));
    EXPECT_TRUE(fs::exists(two + "/sales/q2.zoldat"));
  }

  // A definition kept with a relative folder (as an older session, or another module
  // through routine 70, kept it) names no folder of its own: it is not assigned.
  int status = -1;
  RunSession(data, one, {"call 70 \"REL\" 3 \"\" 0 \"sales\" 5 \"\" 0 1"}, &status);
  EXPECT_EQ(status, 0);
  const std::string later =
      RunSession(data, two, {"submit \"EXPROOT LIB=REL\"", "answer ok"}, &status);
  EXPECT_EQ(status, 0) << later;
  EXPECT_NE(later.find("The library REL is not assigned."), std::string::npos) << later;
  EXPECT_TRUE(fs::exists(two + "/sales/q2.zoldat"));
}

}  // namespace
