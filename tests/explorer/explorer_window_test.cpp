#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "explorer/explorer_window.h"
#include "module/explorer_record.h"
#include "module/routine_vector.h"
#include "module/text.h"
#include "simhost/bus/bus.h"
#include "simhost/commands/commands.h"
#include "simhost/controls/controls.h"
#include "simhost/library/libraries.h"
#include "simhost/nodes/explorer_nodes.h"
#include "simhost/siblings/siblings.h"
#include "simhost/text/text_area.h"
#include "simhost/windows/explorer_host.h"
#include "tests/support/override.h"
#include "tests/support/registry_values.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_frame.h"

namespace {

using zoltest::CallRoutine;

// What the hook of a test saw and answers.
struct HookLog {
  std::vector<int32_t> events;
  int32_t answer = 1;
  bool subscribe = false;  // on event 77, a subscription of the main control to posts {1, 0, 0}
  int heard = 0;           // posts the subscription was handed
  // On event 77: these shown flags (tree, child list) set on the main control, when set.
  std::optional<std::pair<int16_t, int16_t>> shown;
  bool wrap = false;  // on event 77, the main control's SetAttributes and Destroy recorded
  std::vector<int64_t> views;  // the view mode at each command event
  ControlHandle* tree = nullptr;
  ControlHandle* view = nullptr;
  std::vector<std::string> told;  // what the wrapped main control was told
  ControlMethodTable wrapped{};
  ControlMethodTable* original = nullptr;
};
HookLog* g_hook = nullptr;

Status WrapSet(void* instance, ControlAttribute* list, int32_t count) {
  for (int32_t i = 0; i < count; ++i)
    if (list[i].code == zolzu2::attr::NodeListDestroying) g_hook->told.push_back("0x2078=" + std::to_string(list[i].value));
  return InvokeCallback<method::SetAttributes>(g_hook->original->slot[SlotSetAttributes], instance, list, count);
}
Status WrapDestroy(ControlHandle* control) {
  g_hook->told.push_back("destroy");
  control->methods = g_hook->original;
  return ControlDestroy(control);
}

// The controls a focus move was handed, as "tree" and "view".
std::vector<std::string> g_ring;
int32_t RecordFocusMove(HostWindow*, ControlHandle** ring, int32_t count, int32_t forward) {
  for (int32_t i = 0; i < count; ++i)
    g_ring.push_back(ring[i] == g_hook->tree ? "tree" : ring[i] == g_hook->view ? "view" : "other");
  g_ring.push_back(forward ? "forward" : "backward");
  return 1;
}

ControlHandle* Pointer(ControlHandle* control, int16_t code) {
  ControlAttribute a = AttrQuery(code, AttrPointer);
  ControlGetAttributes(control, &a, 1);
  return static_cast<ControlHandle*>(AttrValuePointer(a));
}

Status HeardPost(ControlHandle*, const BusEvent*, const InterestRecord*, int64_t, int64_t, uint64_t) {
  ++g_hook->heard;
  return 0;
}

int32_t Hook(HostFrame* frame, int32_t event) {
  g_hook->events.push_back(event);
  ControlHandle* main = frame->client->control;
  if (event == FrameEventCommand) {
    ControlAttribute view = AttrQuery(zolzu2::attr::ViewMode);
    ControlGetAttributes(main, &view, 1);
    g_hook->views.push_back(view.value);
  }
  if (event != 77) return g_hook->answer;
  sim::Sim& sim = sim::Sim::Current();
  g_hook->tree = Pointer(main, zolzu2::attr::NodeListTree);
  g_hook->view = Pointer(main, zolzu2::attr::NodeListView);
  if (g_hook->shown) {
    ControlAttribute shown[] = {AttrI16(zolzu2::attr::NodeListTreeShown, g_hook->shown->first),
                                AttrI16(zolzu2::attr::NodeListChildShown, g_hook->shown->second)};
    ControlSetAttributes(main, shown, 2);
  }
  if (g_hook->wrap) {
    g_hook->original = main->methods;
    g_hook->wrapped = *main->methods;
    g_hook->wrapped.slot[SlotSetAttributes] = sim.MakeHostCallback(&WrapSet, g_hook);
    g_hook->wrapped.slot[SlotDestroy] = sim.MakeHostCallback(&WrapDestroy, g_hook);
    main->methods = &g_hook->wrapped;
  }
  if (g_hook->subscribe) {
    static CallbackHandle heard = nullptr;
    heard = sim.MakeHostCallback(&HeardPost, g_hook);
    ControlAttribute list[] = {ControlAttribute{0, 0, AttrNodeRecord, 0, 0, 0, nullptr}, AttrInt(0, 1), AttrPtr(0, heard),
                               AttrInt(0, 0)};
    ControlMethods(frame->client->control, NodeSubscribe, list, 4);
  }
  return g_hook->answer;
}

class ExplorerWindowTest : public zoltest::HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    g_hook = &hook_;
  }
  void TearDown() override {
    host().FreeCallbacksOf(&hook_);
    g_ring.clear();
    g_hook = nullptr;
    HostTest::TearDown();
  }
  // Opens a window as the host's EXPROOT does: its option words current.
  void Open(const std::string& options, ExplorerEventHook hook = nullptr) {
    auto& commands = host().area<sim::Commands>();
    commands.Submit("EXPROOT " + options + ";");
    commands.TakeNext();
    commands.NextToken();
    CallRoutine<routine::ExplorerRunWindow>(nullptr, nullptr, hook, nullptr);
  }
  int64_t Ended() { return host().CallCount<sim::svc::HostEndCommand>(); }
  HookLog hook_;
  zolzu2::ExplorerRecord* Record() {
    zolzu2::ExplorerRecord* r = zolzu2::ReachExplorerRecord();
    return r;
  }
  const sim::SimFrame* Made(const std::string& title) { return host().area<sim::Frames>().Made(title); }
};

TEST_F(ExplorerWindowTest, OptionWordsChooseTheTitleAndIcon) {
  struct Case {
    const char* options;
    const char* title;
    uint32_t icon;
  } cases[] = {
      {"EXPLORATION", "Explorer", 385},
      {"ICON=5 DIR='/tmp'", "My Favorite Folders", 656},
      {"DIR='/tmp' ICON=5", "My Favorite Folders", 5},
      {"FILES ICON=5", "My Favorite Folders", 657},
      {"LIB=WORK", "Contents of 'Work'", 385},
      {"CATX=ZOLHELP.CORE", "Contents of 'zolhelp.core'", 385},
      {"TITLE='Mine' REFS", "Mine", 659},
      {"", "Libraries", 411},
  };
  for (const Case& c : cases) {
    Steps("close");
    Open(c.options);
    const sim::SimFrame* f = Made(c.title);
    ASSERT_NE(f, nullptr) << c.options;
    EXPECT_EQ(f->record.icon, c.icon) << c.options;
    EXPECT_TRUE(f->destroyed) << c.options;
    EXPECT_EQ(Record()->explorerFrames[0], nullptr) << c.options;
  }
}

TEST_F(ExplorerWindowTest, ValuesThatDoNotFitOrDoNotNameSomethingAreRefused) {
  for (const std::string& options : {std::string("CAT=WORK"), std::string("BOGUS"), std::string("TIT"),
                                    "DIR='" + std::string(600, 'a') + "'", std::string("LIB=WORKWORKWORK")}) {
    Steps("answer ok");
    Open(options);
    EXPECT_TRUE(host().area<sim::Frames>().Open().empty()) << options;
  }
  EXPECT_EQ(Transcript("message").size(), 0u);  // cancelled: 614/15 is not issued
  EXPECT_EQ(host().TranscriptOf("box").size() > 0, true);
  Steps("answer ok");
  Open("LIB=NOLIB");
  EXPECT_TRUE(host().TranscriptHas("box", "The library NOLIB is not assigned."));
  // Each refusal is told under the Explorer's title, never an empty one.
  for (const std::string& box : Transcript("box")) {
    if (box.find(" -> ") == std::string::npos) {
      EXPECT_EQ(box.rfind("\"Explorer\" stop OK: ", 0), 0u) << box;
    }
  }
}

TEST_F(ExplorerWindowTest, TheNumberIsTheFirstFreeSlot) {
  zoltest::TestFrame a("Explorer"), b("Explorer 2"), c("Explorer 3");
  Record()->explorerFrames[0] = a.get();
  Record()->explorerFrames[1] = b.get();
  Record()->explorerFrames[2] = c.get();
  Steps("close");
  Open("EXPLORER");
  EXPECT_NE(Made("Explorer 4"), nullptr);
  Record()->explorerFrames[1] = nullptr;
  Steps("close");
  Open("EXPLORER");
  EXPECT_NE(Made("Explorer 2"), nullptr);
  EXPECT_EQ(Record()->explorerFrames[0], a.get());
  EXPECT_EQ(Record()->explorerFrames[2], c.get());
  for (auto& slot : Record()->explorerFrames) slot = nullptr;
}

TEST_F(ExplorerWindowTest, AllSlotsTakenRefusesTheWindow) {
  zoltest::TestFrame a("Explorer");
  for (auto& slot : Record()->explorerFrames) slot = a.get();
  Open("EXPLORER");
  EXPECT_EQ(Record()->explorerFrames[0], a.get());
  EXPECT_EQ(Made("Explorer 201"), nullptr);
  EXPECT_EQ(Transcript("message").size(), 1u);
  for (auto& slot : Record()->explorerFrames) slot = nullptr;
}

TEST_F(ExplorerWindowTest, TheHostsExprootOpensAWindowWithTheWordsAfterIt) {
  for (const char* command : {"EXPROOT LIB=WORK", "EXPLORER"}) {
    Steps("close");
    HostSubmitCommand(command, static_cast<int32_t>(std::strlen(command)), 0, 0);
    HostRunCommands();
  }
  EXPECT_NE(Made("Contents of 'Work'"), nullptr);
  EXPECT_NE(Made("Explorer"), nullptr);
}

TEST_F(ExplorerWindowTest, ClosingCommandsEndTheCommandUnlessTheHostKeepsTheWindow) {
  // DMS off: CANCEL and END close the window and end the command.
  for (const char* word : {"CANCEL", "END"}) {
    const int64_t before = Ended();
    Steps(std::string("command \"") + word + "\"");
    Open("LIB=WORK");
    EXPECT_TRUE(Made("Contents of 'Work'")->destroyed) << word;
    EXPECT_EQ(Ended(), before + 1) << word;
  }
  // The host's own close (3001) closes without ending the command.
  const int64_t before = Ended();
  Steps("close");
  Open("LIB=WORK");
  EXPECT_EQ(Ended(), before);

  // DMS on and the windowing query answering 1: DLGENDR runs and the window stays, for
  // CANCEL and for the frame's close request alike.
  host().area<sim::TextArea>().SetOption("DMS", "1");
  host().area<sim::ExplorerHost>().windowingAnswer = 1;
  host().ClearTranscript();
  Steps("command \"CANCEL\"\nevent 1023\nclose");
  Open("LIB=WORK");
  EXPECT_EQ(Transcript("command"), (std::vector<std::string>{"EXPROOT LIB=WORK (3101)", "CANCEL (3030)", "DLGENDR (3103)",
                                                            "DLGENDR (3103)", "host close (3001)"}));
  EXPECT_EQ(Ended(), before);
  // DMS off again: the query alone keeps the window on a close request, not on CANCEL.
  host().area<sim::TextArea>().SetOption("DMS", "0");
  host().ClearTranscript();
  Steps("event 1023\ncommand \"CANCEL\"");
  Open("LIB=WORK");
  EXPECT_EQ(Transcript("command"),
            (std::vector<std::string>{"EXPROOT LIB=WORK (3101)", "DLGENDR (3103)", "CANCEL (3030)"}));
  EXPECT_EQ(Ended(), before + 1);
}

TEST_F(ExplorerWindowTest, TheHookSeesEventsFirstAndAnsweringZeroKeepsTheCommandFromTheControl) {
  hook_.answer = 0;
  Steps("command \"BOGUS\"\nevent 77\nclose");
  Open("LIB=WORK", &Hook);
  EXPECT_EQ(hook_.events, (std::vector<int32_t>{FrameEventCommand, 77}));
  EXPECT_TRUE(Made("Contents of 'Work'")->destroyed);
  EXPECT_FALSE(host().TranscriptHas("message", "BOGUS"));
  // Answering 1, the current node hands the word to the command processor.
  hook_.answer = 1;
  Steps("command \"BOGUS\"\nclose");
  Open("LIB=WORK", &Hook);
  EXPECT_TRUE(host().TranscriptHas("message", "BOGUS is not a valid command"));
}

TEST_F(ExplorerWindowTest, TheHostsCloseMarksTheControlBeforeDestroyingItAndEndsNoCommand) {
  hook_.wrap = true;
  const int64_t before = Ended();
  Steps("event 77\nclose");
  Open("LIB=WORK", &Hook);
  EXPECT_EQ(hook_.told, (std::vector<std::string>{"0x2078=1", "destroy"}));
  EXPECT_EQ(Ended(), before);
}

TEST_F(ExplorerWindowTest, FocusMovesBetweenWhatIsShown) {
  struct Case {
    int16_t tree, child;
    std::vector<std::string> ring;
  } cases[] = {
      {1, 1, {"tree", "view", "forward"}},
      {0, 1, {"view", "view", "forward"}},
      {1, 0, {"tree", "tree", "forward"}},
      {0, 0, {"view", "tree", "forward"}},
  };
  host().Bind<sim::svc::HostFocusMove>(&RecordFocusMove);
  for (const Case& c : cases) {
    g_ring.clear();
    hook_.shown = std::make_pair(c.tree, c.child);
    Steps("event 77\nevent 10\nclose");
    Open("LIB=WORK", &Hook);
    ASSERT_NE(hook_.view, nullptr);
    EXPECT_EQ(g_ring, c.ring) << c.tree << c.child;
  }
  g_ring.clear();
  hook_.shown = std::make_pair(int16_t{1}, int16_t{1});
  Steps("event 77\nevent 11\nclose");
  Open("LIB=WORK", &Hook);
  EXPECT_EQ(g_ring, (std::vector<std::string>{"tree", "view", "backward"}));
}

TEST_F(ExplorerWindowTest, APendingPostWakesTheWaitAndIsPumped) {
  hook_.subscribe = true;
  Steps("event 77\npost 1 0 0\nclose");
  Open("LIB=WORK", &Hook);
  EXPECT_EQ(hook_.events, (std::vector<int32_t>{77, FrameEventNone, FrameEventFileChange}));
  EXPECT_EQ(hook_.heard, 1);
}

TEST_F(ExplorerWindowTest, TheHostTakesItsOwnWordsWhileAWindowWaits) {
  // EXPLORER typed in a waiting Explorer opens a second one; LIBASSIGN is the host's too.
  Steps("command \"EXPLORER\"\nclose\ncommand \"LIBASSIGN\"\npress \"Cancel\"\nclose");
  Open("LIB=WORK");
  EXPECT_TRUE(Made("Explorer 2")->destroyed);
  EXPECT_TRUE(Made("Contents of 'Work'")->destroyed);
  EXPECT_TRUE(host().TranscriptHas("command", "LIBASSIGN (3105)"));
}

// What a key on a library node or on a row of its view hands to its handler.
std::vector<std::string>* g_keys = nullptr;
Status RecordMemberKey(ControlHandle*, NodeData* node, ControlAttribute* list) {
  g_keys->push_back("member key " + std::to_string(list[0].value) + " on kind " + std::to_string(node->kind) + " " +
                    node->entry->name);
  return 0;
}
Status RecordEntryKey(ControlHandle*, NodeData* node, ControlAttribute* list) {
  g_keys->push_back("entry key " + std::to_string(list[0].value) + " row " + std::to_string(list[1].value) +
                    " of kind " + std::to_string(node->kind));
  return 0;
}

TEST_F(ExplorerWindowTest, ALiveExplorerOnWorkHandsTypedWordsAndKeysToItsCurrentNode) {
  sim::Libraries& libraries = host().area<sim::Libraries>();
  sim::Library* work = libraries.Find("WORK");
  ASSERT_EQ(libraries.CreateCatalog(*work, "SALES", nullptr), 0);
  ASSERT_EQ(libraries.CreateCatalog(*work, "MY'CAT", nullptr), StatusMemberNameInvalid);
  ASSERT_EQ(libraries.CreateCatalog(*work, "COSTS", nullptr), 0);
  std::vector<std::string> keys;
  g_keys = &keys;
  auto overrides = std::make_unique<zoltest::Overrides>();
  overrides->SetRoutine<routine::MemberKeyEvent>(&RecordMemberKey);
  overrides->SetRoutine<routine::EntryKeyEvent>(&RecordEntryKey);
  Steps("select \"COSTS\" \"SALES\" in list#1\n"
        "command \"SHOWPROPS\"\n"
        "\"Work.Costs Properties\": press \"Close\"\n"
        "\"Work.Sales Properties\": press \"Close\"\n"
        "command \"DETAILS\"\n"
        "command \"DETAILS\"\n"
        "node key \"Work\" 68 in tree#1\n"
        "row key \"SALES\" 80 in list#1\n"
        "node select \"Work\" \"COSTS\" in tree#1\n"
        "command \"SHOWPROPS\"\n"
        "close");
  Open("LIB=WORK", &Hook);
  overrides.reset();
  g_keys = nullptr;
  // The library's view held its members: two of them, one command each, queued for the
  // host, which shows each sheet in turn.
  std::vector<std::string> commands = Transcript("command");
  std::vector<std::string> sheets;
  for (const std::string& c : commands)
    if (c.rfind("DMPROPSHEET", 0) == 0) sheets.push_back(c.substr(0, c.find(" (")));
  EXPECT_EQ(sheets, (std::vector<std::string>{"DMPROPSHEET 'WORK.COSTS.CATALOG'", "DMPROPSHEET 'WORK.SALES.CATALOG'"}));
  EXPECT_NE(Made("Work.Costs Properties"), nullptr);
  EXPECT_NE(Made("Work.Sales Properties"), nullptr);
  // A catalog node of the tree was selected: its view has no rows selected.
  EXPECT_TRUE(host().TranscriptHas("message", "No item is selected."));
  // DETAILS toggles the view of the real node: 3 to 2 and back.
  EXPECT_EQ(hook_.views, (std::vector<int64_t>{3, 3, 2, 3}));
  const sim::SimFrame* f = Made("Contents of 'Work'");
  EXPECT_EQ(f->menuItems.at(MenuList).check, 1);
  EXPECT_EQ(keys, (std::vector<std::string>{"member key 68 on kind 2 WORK", "entry key 80 row 2 of kind 2"}));
  EXPECT_EQ(host().area<sim::ExplorerNodes>().LiveNodes(), 0u);
}

TEST_F(ExplorerWindowTest, TheHostsRootsStartOnANode) {
  struct Case {
    const char* options;
    const char* title;
    std::string expected;  // what typing EXPDEBUG finds
  } cases[] = {{"", "Libraries", "IS ON."}, {"EXPLORER", "Explorer", "IS OFF."}};
  for (const Case& c : cases) {
    Steps("command \"EXPDEBUG\"\nclose");
    Open(c.options);
    EXPECT_TRUE(Made(c.title)->destroyed);
    ASSERT_FALSE(Transcript("log").empty());
    EXPECT_NE(Transcript("log").back().find(c.expected), std::string::npos) << c.options;
  }
  EXPECT_TRUE(host().TranscriptHas("node", "host node message 0x2004"));
  EXPECT_TRUE(host().TranscriptHas("node", "host node message 0x2015"));
}

TEST_F(ExplorerWindowTest, GetIconTestTypedInALiveExplorerLogsTheIconPicked) {
  sim::InstallSiblings(host());
  Steps("command \"GETICONTEST 5\"\n\"Select an Icon\": activate 2 in list#1 twice\nclose");
  Open("LIB=WORK");
  EXPECT_TRUE(Made("Select an Icon")->destroyed);
  EXPECT_TRUE(Made("Contents of 'Work'")->destroyed);
  EXPECT_TRUE(host().TranscriptHas("log", "ICON (102) WAS SELECTED."));
}

TEST_F(ExplorerWindowTest, OpenIconKeysAnswersTheOrOfItsOpens) {
  EXPECT_EQ(zolzu2::ExplorerOpenIconKeys(), 0);
  char name[8] = {'w', 'o', 'r', 'k', ' ', ' ', ' ', ' '};
  zolzu2::UpcaseName8(name);
  EXPECT_EQ(std::string(name, 8), "WORK    ");
}

}  // namespace

namespace {

// End to end through the host's own nodes: a key on a member row runs the user's action,
// and D on WORK's node is refused.
TEST_F(ExplorerWindowTest, KeysInAWindowOnWorkRunActionsAndProtectWork) {
  sim::Library* work = host().area<sim::Libraries>().Find("WORK");
  sim::Member member;
  member.name = "CLASS";
  member.type = "DATA";
  host().area<sim::Libraries>().PutMember(*work, member);
  Steps("row key \"CLASS\" 118 in list#1\n"
        "node key \"Work\" 68 in tree#1\n"
        "close");
  Open("LIB=WORK");
  EXPECT_TRUE(host().TranscriptHas("command", "SHOWTABLE WORK.'CLASS'"));
  EXPECT_TRUE(host().TranscriptHas("message", "The key D does not delete the library WORK: it is protected."));
  EXPECT_NE(host().area<sim::Libraries>().Find("WORK"), nullptr);
}

// The same through the host-folder nodes: a key on a file row reaches the folder's row
// keys, a key on the folder's node its node keys, and a properties request on a row is
// not taken for a key.
TEST_F(ExplorerWindowTest, KeysOnAFoldersRowsAndNodeReachTheirHandlers) {
  zoltest::TempFolder dir;
  dir.Folder("data");
  const std::string file = dir.File("data/a.txt"), typeless = dir.File("data/notes");
  zoltest::SetRegistryText("CORE\\EXPLORER\\KEYEVENTS\\FILES\\TXT", "E", "VIEWLOG FILE='%s'");
  zoltest::SetRegistryText("CORE\\EXPLORER\\KEYEVENTS\\FILES\\*", "E", "VIEWANY FILE='%s'");
  zoltest::SetRegistryText("CORE\\EXPLORER\\KEYEVENTS\\FILES\\FOLDER", "O", "VIEWDIR DIR='%s'");
  Steps("node select \"data\" in tree#1\n"
        "row key \"a.txt\" 101 in list#1\n"
        "row key \"notes\" 101 in list#1\n"
        "node key \"data\" 111 in tree#1\n"
        "row properties \"a.txt\" in list#1\n"
        "close");
  Open("DIR='" + dir / "data" + "' NODE=data");
  EXPECT_TRUE(host().TranscriptHas("command", "VIEWLOG FILE='" + file + "'"));
  EXPECT_TRUE(host().TranscriptHas("command", "VIEWANY FILE='" + typeless + "'"));  // a file without a type
  EXPECT_TRUE(host().TranscriptHas("command", "VIEWDIR DIR='" + dir / "data" + "'"));
  EXPECT_TRUE(host().TranscriptHas("command", "SHOWPROPS"));
}

}  // namespace

namespace {

// What FIND and EXPAND left behind, seen at the next event: the current node's name and
// whether the window's "nothing done" bit was set (cleared again for the next command).
std::vector<std::string>* g_found = nullptr;
int32_t FoundHook(HostFrame* frame, int32_t event) {
  if (event != FrameEventCommand && event != 77) return 1;
  ControlAttribute current = AttrQuery(zolzu2::attr::CurrentNode, AttrNodeRecord);
  ControlGetAttributes(frame->client->control, &current, 1);
  const auto* node = static_cast<const NodeRecord*>(AttrValuePointer(current));
  std::string name = node && node->name ? std::string(node->name, static_cast<size_t>(node->length)) : "-";
  g_found->push_back(name + ((frame->state & ExplorerFlagBeep) ? " (nothing)" : ""));
  frame->state &= ~ExplorerFlagBeep;
  return 1;
}

TEST_F(ExplorerWindowTest, FindAndExpandSelectTheNamedChildOfTheCurrentNode) {
  zoltest::TempFolder dir;
  dir.Folder("data/alpha/inner");
  dir.Folder("data/beta");
  std::vector<std::string> found;
  g_found = &found;
  Steps("command \"FIND beta\"\n"
        "command \"FIND\"\n"
        "command \"FIND gamma\"\n"
        "node select \"data\" in tree#1\n"
        "command \"EXPAND alpha\"\n"
        "command \"FIND inner\"\n"
        "event 77\n"
        "close");
  Open("DIR='" + dir / "data" + "' NODE=data", &FoundHook);
  g_found = nullptr;
  // Each entry is what the steps before it left: the first is the window as it opened (the
  // loop sets the bit as it starts), the fourth after FIND gamma and the node select.
  EXPECT_EQ(found, (std::vector<std::string>{"data (nothing)", "beta", "beta (nothing)", "data (nothing)", "alpha",
                                             "inner"}));
  // A name that is not there is said so on the message line, once.
  std::vector<std::string> said;
  for (const std::string& line : host().TranscriptOf("message"))
    if (line.find("No item below") != std::string::npos) said.push_back(line);
  ASSERT_EQ(said.size(), 1u);
  EXPECT_NE(said[0].find("No item below the selected one is named gamma: nothing was done."), std::string::npos);
}

}  // namespace

namespace {

// On the first event 77: whether the main control was made in the window's pane, and a
// second window for the frame.  Every event 77 is counted.
int g_seventySevens = 0;
bool g_inPane = false;
int32_t SecondWindowHook(HostFrame* frame, int32_t event) {
  if (event != 77 || ++g_seventySevens > 1) return 1;
  const sim::SimControl* main = sim::Sim::Current().area<sim::Controls>().Find(frame->client->control);
  g_inPane = main && main->parentArgument == frame->client;
  HostWindow* second = nullptr;
  HostFrameCreateWindow(frame, &second, 1, 1, 10, 10, 0);
  return 1;
}

TEST_F(ExplorerWindowTest, TheControlIsMadeInThePaneAndEvent1005WaitsOnTheSecondWindow) {
  g_seventySevens = 0;
  // The second 77 is the second window's: the loop does not see it.
  Steps("event 77\nevent 1005\nevent 77\nevent 77\nclose");
  Open("LIB=WORK", &SecondWindowHook);
  EXPECT_TRUE(g_inPane);
  EXPECT_EQ(g_seventySevens, 2);
  EXPECT_TRUE(host().TranscriptHas("event", "\"Contents of 'Work'\": waits on its second window"));
}

}  // namespace

namespace {

// What the window shows, read at each event 77: the tree and child list shown, the view,
// the split and the geometry of its main control, and its message line.
struct Look {
  int64_t tree, child, view, split;
  int64_t x, y, width, height;
  std::string message;
};
std::vector<Look> g_looks;
int32_t LookHook(HostFrame* frame, int32_t event) {
  if (event != 77) return 1;
  ControlAttribute a[] = {AttrQuery(zolzu2::attr::NodeListTreeShown), AttrQuery(zolzu2::attr::NodeListChildShown),
                          AttrQuery(zolzu2::attr::ViewMode),          AttrQuery(zolzu2::attr::NodeListSplit),
                          AttrQuery(zolzu2::attr::X),                 AttrQuery(zolzu2::attr::Y),
                          AttrQuery(zolzu2::attr::Width),             AttrQuery(zolzu2::attr::Height)};
  ControlGetAttributes(frame->client->control, a, 8);
  const sim::SimFrame* f = sim::Sim::Current().area<sim::Frames>().Live(frame, "test");
  g_looks.push_back({a[0].value, a[1].value, a[2].value, a[3].value, a[4].value, a[5].value, a[6].value, a[7].value,
                     f != nullptr ? f->messageLine : ""});
  return 1;
}

class ExplorerWindowLookTest : public ExplorerWindowTest {
 protected:
  void SetUp() override {
    ExplorerWindowTest::SetUp();
    g_looks.clear();
    sim::Member member;
    member.name = "CLASS";
    member.type = "DATA";
    sim::Libraries& libraries = host().area<sim::Libraries>();
    libraries.PutMember(*libraries.Find("WORK"), member);
  }
  // Opens a window on the options, reads it at event 77 and closes it.
  std::optional<Look> LookOf(const std::string& options) {
    g_looks.clear();
    Steps("event 77\nclose");
    Open(options, &LookHook);
    if (g_looks.empty()) return std::nullopt;
    return g_looks.back();
  }
};

// NOTREE, NOCHILD and VIEW= set what the window shows; CAT and DAT without an equals sign
// are passed over, and the word after them is read as an option of its own.
TEST_F(ExplorerWindowLookTest, ShownPartsFollowTheOptionWordsAndABareCatOrDatIsPassedOver) {
  struct Case {
    const char* options;
    const char* title;
    int64_t tree, child, view;
  } cases[] = {
      {"LIB=WORK", "Contents of 'Work'", 1, 1, 3},
      {"LIB=WORK NOTREE", "Contents of 'Work'", 0, 1, 2},
      {"LIB=WORK NOCHILD VIEW=1", "Contents of 'Work'", 1, 0, 1},
      {"NOTREE VIEW=0", "Libraries", 0, 1, 0},
      {"CAT=ZOLHELP.CORE", "Contents of 'zolhelp.core'", 0, 1, 2},
      {"DAT=WORK.CLASS", "Contents of 'work.class'", 0, 1, 2},
      {"CAT LIB=WORK", "Contents of 'Work'", 1, 1, 3},
      {"DAT NOCHILD LIB=WORK", "Contents of 'Work'", 1, 0, 3},
      {"CAT NOTREE", "Libraries", 0, 1, 2},
      {"LIB=WORK DAT", "Contents of 'Work'", 1, 1, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    const std::optional<Look> look = LookOf(c.options);
    ASSERT_TRUE(look.has_value());
    EXPECT_NE(Made(c.title), nullptr);
    EXPECT_EQ(look->tree, c.tree);
    EXPECT_EQ(look->child, c.child);
    EXPECT_EQ(look->view, c.view);
  }
  EXPECT_TRUE(host().TranscriptOf("box").empty());
}

// A data set that does not open: its return code is reported, the command ended and the
// window not opened, with the message that says so.
TEST_F(ExplorerWindowLookTest, ADataSetThatDoesNotOpenOpensNoWindow) {
  const int64_t ended = Ended();
  Open("DAT=WORK.NOSUCH");
  EXPECT_EQ(Ended(), ended + 1);
  EXPECT_EQ(Transcript("return-code").size(), 1u);
  EXPECT_EQ(Transcript("message"), std::vector<std::string>{"614/15 The Explorer window could not be opened."});
  EXPECT_TRUE(host().area<sim::Frames>().Open().empty());
}

// The saved state the host hands the new frame: when its first word is set, the split,
// view, tree and child list flags come back from it, over what the options say.
std::vector<uint32_t> g_saved;
Status SetGeometryWithSavedState(HostFrame* frame, int32_t row, int32_t column, int32_t rows, int32_t columns) {
  if (frame->savedState != nullptr) std::memcpy(frame->savedState, g_saved.data(), g_saved.size() * 4);
  frame->row = row, frame->column = column, frame->rows = rows, frame->columns = columns;
  return 0;
}

TEST_F(ExplorerWindowLookTest, TheSavedStateRestoresViewTreeAndChildList) {
  host().Bind<sim::svc::HostFrameSetGeometry>(&SetGeometryWithSavedState);
  struct Case {
    std::vector<uint32_t> saved;
    int64_t tree, child, view, split;  // split 0: the window's own
  } cases[] = {
      {{1, 333, 1, 0, 0}, 0, 0, 1, 333},
      {{1, 0, 2, 1, 0}, 1, 0, 2, 0},
      {{0, 333, 1, 0, 0}, 1, 1, 3, 0},  // nothing saved
  };
  g_saved.assign(5, 0);
  const int64_t own = LookOf("LIB=WORK VIEW=3")->split;
  for (const Case& c : cases) {
    g_saved = c.saved;
    const std::optional<Look> look = LookOf("LIB=WORK VIEW=3");
    ASSERT_TRUE(look.has_value());
    EXPECT_EQ(look->tree, c.tree) << c.saved[0] << c.saved[2];
    EXPECT_EQ(look->child, c.child) << c.saved[0] << c.saved[2];
    EXPECT_EQ(look->view, c.view) << c.saved[0] << c.saved[2];
    EXPECT_EQ(look->split, c.split != 0 ? c.split : own) << c.saved[0] << c.saved[2];
  }
}

// Under MSGCASE the whole title is upper-cased; without it a catalog's is lower-cased.
TEST_F(ExplorerWindowLookTest, MsgcaseUpperCasesTheTitle) {
  struct Case {
    const char* msgcase;
    const char* options;
    const char* title;
  } cases[] = {
      {"1", "LIB=WORK", "CONTENTS OF 'WORK'"},
      {"1", "CAT=ZOLHELP.CORE", "CONTENTS OF 'ZOLHELP.CORE'"},
      {"0", "CAT=ZOLHELP.CORE", "Contents of 'zolhelp.core'"},
  };
  for (const Case& c : cases) {
    host().area<sim::TextArea>().SetOption("MSGCASE", c.msgcase);
    ASSERT_TRUE(LookOf(c.options).has_value()) << c.options;
    EXPECT_NE(Made(c.title), nullptr) << c.msgcase << " " << c.options;
  }
}

// DLL= roots the window in the objects of the module it names: its list routine is called.
TEST_F(ExplorerWindowLookTest, DllRootsTheWindowInTheModulesObjects) {
  ASSERT_TRUE(LookOf("DLL=zolzmeml").has_value());
  EXPECT_NE(Made("Explorer"), nullptr);
  EXPECT_TRUE(host().TranscriptHas("routine", "ZOLZMEML for object none"));
  EXPECT_FALSE(host().TranscriptHas("routine", "ZOLZSLN"));
}

// A resized frame sizes the main control to its new extent (two cells wider on a display
// that asks for it) and blanks the message line.
int32_t ResizeHook(HostFrame* frame, int32_t event) {
  if (event == 76) {
    HostFrameSetGeometry(frame, 1, 1, 30, 100);
    ControlAttribute moved[] = {AttrInt(zolzu2::attr::X, 5), AttrInt(zolzu2::attr::Y, 5),
                                AttrInt(zolzu2::attr::Width, 10), AttrInt(zolzu2::attr::Height, 10)};
    ControlSetAttributes(frame->client->control, moved, 4);
    HostSetMessageLine(frame, "old", 3, 0);
  }
  return LookHook(frame, event);
}

TEST_F(ExplorerWindowLookTest, AResizeSizesTheMainControlToTheFrame) {
  DisplayRecord& display = host().area<sim::Frames>().display();
  const int32_t cw = display.cellWidth, ch = display.cellHeight;
  for (uint32_t flags : {0u, 0x8000u}) {
    display.flags = flags;
    g_looks.clear();
    Steps("event 76\nevent 1027\nevent 77\nclose");
    Open("LIB=WORK", &ResizeHook);
    ASSERT_EQ(g_looks.size(), 1u);
    const Look& l = g_looks[0];
    EXPECT_EQ(std::vector<int64_t>({l.x, l.y, l.width, l.height}),
              std::vector<int64_t>({0, 0, 100 * cw + (flags ? 2 * cw : 0), 30 * ch}))
        << flags;
    EXPECT_EQ(l.message, " ");
  }
  display.flags = 0;
}

}  // namespace
