// What the menus' answers and the command words reach, with what; the words that would
// write into the top node, which stands for no key; and the words the dispatcher carries
// out itself.
#include <cstring>
#include <string>

#include "simhost/commands/commands.h"
#include "simhost/registry/registry_file.h"
#include "tests/regedit/callee_log.h"
#include "tests/regedit/regedit_fixture.h"

namespace {

using zoltest::RegeditTest;
using Lines = std::vector<std::string>;
using Path = zoltest::RegeditPath;
using zoltest::kTop;
using zoltest::kUser;

using zoltest::kUserU;

// The answer is kept in a static because AnswerMenu goes into the callee table as a plain function
// pointer and cannot capture a test's variable. It lasts from test to test, so each test sets it
// before it opens a menu.
int32_t& MenuAnswer() {
  static int32_t answer = 0;
  return answer;
}
// Takes the place of the real menu and returns the prepared answer without looking at the items or
// their flags, so even an answer with no item behind it can be given.
int32_t AnswerMenu(ControlHandle*, RegeditKeyNode*, const char*, ControlHandle*, const int32_t*, int32_t) {
  return MenuAnswer();
}

// The new values' dialogs as the log writes them, in the key U.
std::string NewValue(const char* title, int32_t type, int32_t size, int32_t flags) {
  // The key is fixed as U, so these lines match only while U is the current key.
  return "editValue \"" + std::string(title) + "\" type " + std::to_string(type) + " size " + std::to_string(size) +
         " flags " + std::to_string(flags) + " in U";
}
const std::string kString = NewValue("String Value", 3, 256, 1);
const std::string kBinary = NewValue("Binary Value", 1, 8192, 1);
// This line and kUnsigned differ in the flags alone, 3 against 1. The unsigned commands give the
// line with 3 as well once viewHex is set.
const std::string kDword = NewValue("Unsigned Integer Value", 4, 14, 3);
const std::string kUnsigned = NewValue("Unsigned Integer Value", 4, 14, 1);
const std::string kSigned = NewValue("Signed Integer Value", 5, 14, 1);
const std::string kDouble = NewValue("Double Value", 2, 35, 1);
const std::string kLink = NewValue("String Value", 6, 256, 1);

// Each test starts with U selected in the user root, with the subkey sub and the value v in its
// list. A test that adds a value to U afterwards can therefore tell from the rows whether the list
// was filled again.
class MenuCommandsTest : public RegeditTest {
 protected:
  void SetUp() override {
    RegeditTest::SetUp();
    AddKeys("[HKEY_USER_ROOT\\U]\n\"v\"=signed:1\n[HKEY_USER_ROOT\\U\\sub]\n");
    ASSERT_EQ(Open(), 0);
    // The item of U exists only after its root was expanded, so the order of these two calls
    // matters.
    Expand(kUser);
    Select(kUserU);
  }
};

TEST_F(MenuCommandsTest, EachAnswerOfTheTreesMenuReachesItsWork) {
  zoltest::Overrides o;
  o.Set(zolzu2::RegeditCalleeTable().popupMenu, &AnswerMenu);
  zoltest::CalleeLog log;
  // The index in the table is the menu's answer: 0 is a menu left without a choice, 1 to 14 are
  // its items, and 15 is one past the last and must do nothing.
  const Lines table[] = {
      {},  // nothing chosen
      {"newKey"},      {kString},           {kBinary},        {kDword},
      {kUnsigned},     {kSigned},           {kDouble},        {kLink},
      {"copyItem 0 1"}, {"pasteItem 1"},    {"renameItem 0 1"}, {"deleteKey current"},
      {"findFirst"},   {"findFirst"},  // Find next before any search
      {},  // no such item
  };
  for (int32_t answer = 0; answer < static_cast<int32_t>(std::size(table)); ++answer) {
    MenuAnswer() = answer;
    Fire(TreeEventMenu, kUserU);
    // Take also empties the log, so each answer is compared with its own calls only.
    EXPECT_EQ(log.Take(), table[answer]) << answer;
  }
  view_.viewHex = 1;
  std::strcpy(view_.findText, "x");
  // The same two answers now lead elsewhere: 5 opens the unsigned dialog with flags 3 instead of
  // 1, and 14 goes on with the search because there is a text to find.
  for (int32_t answer : {5, 14}) {
    MenuAnswer() = answer;
    Fire(TreeEventMenu, kUserU);
  }
  EXPECT_EQ(log.Take(), (Lines{NewValue("Unsigned Integer Value", 4, 14, 3), "findNext"}));
}

TEST_F(MenuCommandsTest, EachAnswerOfTheListsMenusReachesItsWork) {
  zoltest::Overrides o;
  o.Set(zolzu2::RegeditCalleeTable().popupMenu, &AnswerMenu);
  zoltest::CalleeLog log;
  // Tries the answers from 0 to one past the last and puts the answer in front of each logged
  // line. A call made for 0 or for last + 1 would thus appear as an extra line and fail the
  // comparison.
  auto answers = [&](const char* row, int32_t last) {
    Lines out;
    for (int32_t answer = 0; answer <= last + 1; ++answer) {
      // The row is selected anew for each answer, so that none depends on what the one before did
      // to the selection.
      if (row) SelectRow(row);
      MenuAnswer() = answer;
      controls().Popup(*List());
      for (std::string& line : log.Take()) out.push_back(std::to_string(answer) + ": " + line);
    }
    return out;
  };
  // No row: new values, in this menu's own order.
  EXPECT_EQ(answers(nullptr, 7), (Lines{"1: " + kString, "2: " + kBinary, "3: " + kDword, "4: " + kSigned,
                                        "5: " + kUnsigned, "6: " + kDouble, "7: " + kLink}));
  EXPECT_EQ(answers("sub", 5), (Lines{"1: modifyValue in U", "2: deleteKey \"sub\"", "3: renameItem 0 0",
                                      "4: copyItem 0 0", "5: pasteItem 0"}));
  // The first number after renameItem and copyItem is 1 for a value and 0 for a subkey. The second
  // is 0 from this menu and 1 from the tree's.
  EXPECT_EQ(answers("v", 5), (Lines{"1: modifyValue in U", "2: deleteValue in U", "3: renameItem 1 0",
                                    "4: copyItem 1 0", "5: pasteItem 0"}));
  // What changed the key is shown.
  AddKeys("[HKEY_USER_ROOT\\U]\n\"w\"=signed:2\n");
  // The logged call now answers success and a change. The value w went straight into the registry,
  // so it can get into the rows only if the list is filled again.
  log.Answer(0, 1);
  SelectRow("v");
  MenuAnswer() = 1;
  controls().Popup(*List());
  EXPECT_EQ(zoltest::LastOf(Rows()), (std::pair<std::string, std::string>{"w", "2"}));
}

TEST_F(MenuCommandsTest, EachWordReachesItsWork) {
  zoltest::CalleeLog log;
  struct Case {
    const char* word;
    const char* row;  // selected in the list first
    Lines calls;
  };
  // DELKEY depends on the row: with v selected it takes the current key, with sub selected it
  // names that subkey. REGPASTEX works like REGPASTE while NEWSIGN reaches nothing, so a typed
  // word must hold the whole known word and may run on after it.
  const Case cases[] = {
      {"NEWSIGNED", nullptr, {kSigned}},
      {"NEWUNSIGNED", nullptr, {kUnsigned}},
      {"NEWDWORD", nullptr, {kDword}},
      {"NEWSTRING", nullptr, {kString}},
      {"NEWLINK", nullptr, {kLink}},
      {"NEWDOUBLE", nullptr, {kDouble}},
      {"NEWBINARY", nullptr, {kBinary}},
      {"NEWKEY", nullptr, {"newKey"}},
      {"REGMODIFY", "v", {"modifyValue in U"}},
      {"DELKEY", "v", {"deleteKey current"}},
      {"DELKEY", "sub", {"deleteKey \"sub\""}},
      {"DELVAL", "v", {"deleteValue in U"}},
      {"REGOPT", nullptr, {"optionsDialog"}},
      {"RENAMEKEY", nullptr, {"renameItem 0 0"}},
      {"RENAMEVAL", nullptr, {"renameItem 1 0"}},
      {"COPYKEY", nullptr, {"copyItem 0 0"}},
      {"COPYVAL", nullptr, {"copyItem 1 0"}},
      {"REGPASTE", nullptr, {"pasteItem 0"}},
      {"REGPASTEX", nullptr, {"pasteItem 0"}},
      {"REGIMPORT", nullptr, {"registryFile import in U"}},
      {"REGEXPORT", nullptr, {"registryFile export in U"}},
      {"REGUNINSTALL", nullptr, {"registryFile uninstall in U"}},
      {"REGCOMPARE", nullptr, {"registryFile compare in U"}},
      {"REGFIND", nullptr, {"findFirst"}},
      {"FINDNEXT", nullptr, {"findFirst"}},  // nothing searched for yet
      {"NEWSIGN", nullptr, {}},              // shorter than the word
  };
  for (const Case& c : cases) {
    // A case without a row does not clear the selection made by an earlier one, so the order of
    // the cases counts.
    if (c.row) SelectRow(c.row);
    Type(c.word);
    EXPECT_EQ(log.Take(), c.calls) << c.word;
  }
  // The words follow the same two fields as the menu answers: viewHex turns the flags to 3, and a
  // filled findText turns the first search into the next one.
  view_.viewHex = 1;
  std::strcpy(view_.findText, "x");
  Type("NEWUNSIGNED");
  Type("FINDNEXT");
  EXPECT_EQ(log.Take(), (Lines{NewValue("Unsigned Integer Value", 4, 14, 3), "findNext"}));
}

TEST_F(MenuCommandsTest, AWordTheEditorDoesNotKnowIsReportedAndEndsTheCommand) {
  Type("REGXYZ");
  EXPECT_EQ(Frame(kTitle)->messageLine, "ERROR: REGXYZ is not a valid command.");
  // The rest of the command line is dropped, so no word after an unknown one is carried out.
  EXPECT_EQ(host().area<sim::Commands>().Current()->kind, sim::TokenEndOfInput);
}

TEST_F(MenuCommandsTest, WordsThatWouldWriteIntoTheTopNodeAreRefused) {
  Select(kTop);
  const std::string before = Export();
  // One answer for each of the three words, queued ahead because each box comes up while its word
  // is being carried out.
  Steps("answer ok\nanswer ok\nanswer ok");
  for (const char* word : {"NEWKEY", "NEWSTRING", "REGPASTE"}) Type(word);
  EXPECT_EQ(Export(), before);
  const Lines boxes = Transcript("box");
  // Stops the test here if the lines are missing, since boxes[0] is read next.
  ASSERT_EQ(boxes.size(), 6u);
  EXPECT_NE(boxes[0].find("A root of the registry cannot be changed or deleted."), std::string::npos) << boxes[0];

  // None of the writing words reaches its work there; the reading words do.
  zoltest::CalleeLog log;
  // The first three words ran without the log, so the unchanged export was the proof. From here
  // the log records the calls, and an empty log shows that each word was stopped before its work.
  for (const char* word : {"NEWSIGNED", "NEWUNSIGNED", "NEWDWORD", "NEWLINK", "NEWDOUBLE", "NEWBINARY", "REGMODIFY",
                           "DELVAL", "RENAMEKEY", "RENAMEVAL"}) {
    Steps("answer ok");
    Type(word);
  }
  EXPECT_TRUE(log.Take().empty());
  // No box answers are queued, as these words are not refused here. DELKEY is passed on too, with
  // the current key, although it is no reading word.
  for (const char* word : {"COPYKEY", "REGFIND", "REGEXPORT", "DELKEY"}) Type(word);
  EXPECT_EQ(log.Take(), (Lines{"copyItem 0 0", "findFirst", "registryFile export in ZOL_REGISTRY",
                               "deleteKey current"}));
}

TEST_F(MenuCommandsTest, TheOptionsChangeTheListOnlyWhenAccepted) {
  zoltest::CalleeLog log;
  AddKeys("[HKEY_USER_ROOT\\U]\n\"w\"=signed:2\n");
  // Calls the dispatcher directly, because Type does not hand back the changed flag. The word must
  // be submitted and taken first, so that it is the current one. The start value of -1 shows
  // whether the dispatcher wrote the flag at all.
  auto word = [&] {
    auto& commands = host().area<sim::Commands>();
    commands.Submit("REGOPT;");
    commands.TakeNext();
    int32_t changed = -1;
    zolzu2::RegeditDispatchCommand(control_, Node(kUserU), &changed);
    return changed;
  };
  log.Answer(StatusCancelled, 0);
  EXPECT_EQ(word(), 0);
  Type("REGOPT");
  // w is already in the registry, so two rows prove that a cancelled dialog did not fill the list
  // again.
  EXPECT_EQ(Rows().size(), 2u);  // sub and v, as before
  log.Answer(0, 0);
  // For this word the status alone decides: the second answer is 0, and the change is still
  // reported.
  EXPECT_EQ(word(), 1);
  Type("REGOPT");
  EXPECT_EQ(zoltest::LastOf(Rows()), (std::pair<std::string, std::string>{"w", "2"}));
}

TEST_F(MenuCommandsTest, UplevelRefreshAndEndAreTheDispatchersOwn) {
  Type("UPLEVEL");
  EXPECT_EQ(Current(), "HKEY_USER_ROOT");
  Type("UPLEVEL");
  EXPECT_EQ(Current(), "ZOL_REGISTRY");
  // The top-level item has no parent: nothing happens.
  Type("UPLEVEL");
  EXPECT_EQ(Current(), "ZOL_REGISTRY");
  // The roots read their keys again.
  AddKeys("[HKEY_USER_ROOT\\V]\n");
  // V shows up without a new expansion of the user root, so the refresh itself reads the keys
  // below the roots.
  Type("REGREFRESH");
  EXPECT_EQ(Children(kUser), (Path{"CORE", "U", "V"}));
  EXPECT_EQ(host().area<sim::Frames>().BusyCount(BusyRegistryEditor), 0);
  // The window's loop takes the end.
  Type("REGEND");
  // The word does not close the window itself. It queues END, which is left for the window's loop.
  EXPECT_EQ(TakeQueuedCommands(), Lines{"END"});
}

}  // namespace
