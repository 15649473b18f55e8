// The host's REGEDIT window around the editor: opened by the host's word, its commands
// handed to the editor, reopened by ";END;REGEDIT;".
#include <string>

#include "regedit/regedit.h"
#include "simhost/commands/commands.h"
#include "simhost/regedit/regedit_window.h"
#include "tests/support/host_test.h"
#include "tests/support/override.h"

namespace {

std::vector<std::string>& Words() {
  static std::vector<std::string> words;
  return words;
}

Status RecordWord(ControlHandle*, RegeditKeyNode* node, int32_t* changed) {
  const CommandRecord* token = HostCurrentCommandToken();
  Words().push_back(std::string(token->text, token->length) + " on " + std::string(node->keyPath, node->keyPathLength));
  *changed = 0;
  return 0;
}

using RegeditWindowTest = zoltest::HostTest;

TEST_F(RegeditWindowTest, TheWordOpensTheEditorAndEndRegeditOpensItAgain) {
  zoltest::Overrides o;
  o.Set(zolzu2::RegeditCalleeTable().dispatchCommand, &RecordWord);
  Words().clear();
  Steps("command \"REGXYZ\"\ncommand \";END;REGEDIT;\"\nclose");
  auto& commands = host().area<sim::Commands>();
  commands.Submit("REGEDIT;");
  commands.Run();
  std::vector<std::string> shown;
  for (const std::string& line : Transcript("frame"))
    if (line == "shown \"Registry Editor\"") shown.push_back(line);
  EXPECT_EQ(shown.size(), 2u);
  // Each window planted the editor in its control, which handed the word to the editor.
  EXPECT_EQ(Words(), std::vector<std::string>{"REGXYZ on ZOL_REGISTRY"});
  EXPECT_FALSE(host().area<sim::Frames>().AnyOpen());
  const sim::SimFrame* made = host().area<sim::Frames>().Made("Registry Editor");
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->menuItems.count(zolzu2::RegeditItem2709), 1u);
}

}  // namespace
