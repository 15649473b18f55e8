// The type editor: its checks at OK, the menu keys it loads and writes back, Reset, and
// the commands of its action list.
#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "explorer_options/explorer_options.h"
#include "host/files.h"
#include "host/registry.h"
#include "host/routines.h"
#include "simhost/registry/registry.h"
#include "simhost/registry/type_icons.h"
#include "simhost/script/script.h"
#include "simhost/siblings/siblings.h"
#include "tests/support/registry_values.h"
#include "tests/explorer_options/options_fixture.h"
#include "tests/support/test_frame.h"

namespace {

using Lines = std::vector<std::string>;

constexpr char kTableMenu[] = "CORE\\EXPLORER\\MENUS\\MEMBERS\\TABLE";
constexpr char kTableIcon[] = "CORE\\EXPLORER\\ICONS\\MEMBERS\\TABLE";
constexpr char kTxtMenu[] = "CORE\\EXPLORER\\MENUS\\FILES\\TXT";

// Another session's write at one moment of a save: once the save's stage is made (a slot's
// value Key set), when the save next opens a key of the merged registry, the look it takes
// at the type before it writes.
std::function<void()> g_afterStaged;
bool g_staged = false;
sim::svc::HostRegistrySetValue::Sig* g_setValue = nullptr;
sim::svc::HostRegistryOpenKey::Sig* g_openKey = nullptr;

Status NoteStaged(SessionHandle caller, uint32_t key, const char* name, int32_t nameLength, int32_t type,
                  const void* data, int32_t dataLength, int32_t reserved) {
  g_staged = g_staged || std::string_view(name, static_cast<size_t>(std::max(nameLength, 0))) == "Key";
  return g_setValue(caller, key, name, nameLength, type, data, dataLength, reserved);
}

Status TheirsBeforeLooking(SessionHandle caller, uint32_t parent, const char* path, int32_t pathLength,
                           uint32_t* key) {
  if (g_staged && g_afterStaged && parent == RegistryRootMerged) std::exchange(g_afterStaged, nullptr)();
  return g_openKey(caller, parent, path, pathLength, key);
}

// Arms that write, or (null) puts the services back.
void AfterStaged(sim::Sim& host, std::function<void()> theirs) {
  if (g_setValue == nullptr) g_setValue = sim::Trampoline<sim::svc::HostRegistrySetValue>::impl;
  if (g_openKey == nullptr) g_openKey = sim::Trampoline<sim::svc::HostRegistryOpenKey>::impl;
  g_afterStaged = std::move(theirs);
  g_staged = false;
  host.Bind<sim::svc::HostRegistrySetValue>(g_afterStaged ? &NoteStaged : g_setValue);
  host.Bind<sim::svc::HostRegistryOpenKey>(g_afterStaged ? &TheirsBeforeLooking : g_openKey);
}

// The editor as it stood when the steps were done.
struct Seen {
  bool open = false;
  Lines rows;  // "label|command"
  std::vector<int32_t> selected;
  std::string defaultAction;
  int32_t icon = 0;
  std::map<std::string, bool> greyed;  // by the button's label
  std::string type;
  bool typeReadOnly = false;
};

sim::RegistryKeyPath PathOf(sim::RegistryView view, const std::string& path) {
  sim::RegistryKeyPath key{view, {}};
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('\\', start);
    if (end == std::string::npos) end = path.size();
    key.names.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return key;
}

class TypeEditorTest : public zoltest::HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    sim::InstallSiblings(host());
    parent_.emplace("Explorer Options", 2, 5, 30, 100);
  }
  void TearDown() override {
    parent_.reset();
    host().FreeCallbacksOf(this);
    HostTest::TearDown();
  }

  sim::Registry& registry() { return host().area<sim::Registry>(); }

  // Runs the editor on a type of the page: the steps, a look at the editor, `midway`, then
  // the lines of `last`.
  Status Run(uint32_t page, int32_t add, const std::string& type, int32_t icon, const std::string& steps,
             const std::string& last = "close") {
    seen_ = Seen{};
    if (!steps.empty()) Steps(steps);
    std::vector<sim::Step> tail = zoltest::ParseSteps(last);
    bool looked = false;
    host().area<sim::Script>().SetFeeder([&]() -> std::optional<sim::Step> {
      if (!looked) {
        looked = true;
        Look();
        if (midway_) midway_();
      }
      if (tail.empty()) return std::nullopt;
      sim::Step next = tail.front();
      tail.erase(tail.begin());
      return next;
    });
    zolzu2::ExplorerOptionsRecord options{};
    options.frame = parent_->get();
    options.page = page;
    std::memset(type_, 0, sizeof type_);
    char description[zolzu2::OptionsTextCapacity] = {};
    std::strncpy(type_, type.c_str(), sizeof type_ - 1);
    std::strncpy(description, description_.c_str(), sizeof description - 1);
    icon_ = icon;
    changed_ = 0;
    const Status s = zolzu2::ExplorerTypeEditor(add, &options, type_, description, &icon_, &changed_);
    host().area<sim::Script>().SetFeeder(nullptr);
    midway_ = nullptr;
    return s;
  }

  void Look() {
    sim::SimFrame* f = Frame("Modify Type");
    if (f == nullptr) f = Frame("Add Type");
    if (f == nullptr) return;
    seen_.open = true;
    int entry = 0;
    for (sim::SimControl* c : host().area<sim::Controls>().In(*f)) {
      if (c->cls == ClassList) {
        for (size_t i = 0; i < c->rows.size(); ++i) {
          seen_.rows.push_back(c->rows[i].cells.at(0) + "|" + c->rows[i].cells.at(1));
          if (c->rows[i].selected) seen_.selected.push_back(static_cast<int32_t>(i + 1));
        }
      } else if (c->cls == ClassButton) {
        seen_.greyed[c->text] = c->greyed;
        if (c->text == "Icon...") seen_.icon = static_cast<int32_t>(c->other[attr::Icon].value);
      } else if (c->cls == ClassEntry) {
        ++entry;
        if (entry == 1) {
          seen_.type = c->text;
          seen_.typeReadOnly = c->readOnly;
        } else if (entry == 3) {
          seen_.defaultAction = c->text;
        }
      }
    }
  }

  // A key's values as "name=data", in the order the layer holds them; "(none)" without the key.
  Lines Values(sim::RegistryView view, const std::string& path) {
    sim::RegistryTree tree;
    if (registry().Snapshot(PathOf(view, path), false, &tree) != 0) return {"(none)"};
    Lines out;
    for (const sim::RegistryValueData& v : tree.values) out.push_back(v.name + "=" + v.data);
    return out;
  }
  static Lines Sorted(Lines lines) {
    std::sort(lines.begin(), lines.end());
    return lines;
  }
  // A user key of the type's menu, made of these values.
  void UserMenu(const std::string& path, const std::vector<std::pair<std::string, std::string>>& values) {
    ASSERT_EQ(registry().CreatePath(PathOf(sim::RegistryView::User, path), nullptr), 0);
    for (const auto& [name, data] : values) ASSERT_TRUE(zoltest::SetRegistryText(path, name, data, sim::RegistryView::User));
  }
  int32_t MemberIcon(const char* type8) { return sim::LookupTypeIcon(registry(), sim::TypeIconKind::Members, type8); }
  size_t BoxesWith(const std::string& text) {
    size_t n = 0;
    for (const std::string& line : Transcript("box")) n += line.find(text) != std::string::npos;
    return n;
  }
  // The editor's list answers its next row read as a host out of memory does, then as
  // before.
  void FailNextRowRead() {
    sim::SimFrame* f = Frame("Modify Type");
    ASSERT_NE(f, nullptr);
    for (sim::SimControl* c : host().area<sim::Controls>().In(*f))
      if (c->cls == ClassList) {
        failing_ = c;
        kept_ = c->methods.slot[SlotMethods];
        c->methods.slot[SlotMethods] = host().MakeHostCallback(&FailingRowRead, this);
        current_ = this;
      }
  }
  static Status FailingRowRead(ControlHandle* c, int32_t message, ControlAttribute* list, int32_t count) {
    TypeEditorTest& t = *current_;
    if (message != ListReadRow)
      return InvokeCallback<method::Methods>(t.kept_, c, message, list, count);
    t.failing_->methods.slot[SlotMethods] = t.kept_;
    return StatusOutOfMemory;
  }
  static inline TypeEditorTest* current_ = nullptr;

  // A host of its own, as the test's first one started.
  void Fresh() {
    parent_.reset();
    host().FreeCallbacksOf(this);
    sim_.reset();
    SetUp();
  }
  // The user's registry, each key's subkeys by name, and the icon TXT shows: what a save
  // of TXT changes.
  std::string UserLayerAndIcon() {
    sim::RegistryTree tree;
    if (registry().Snapshot(sim::RegistryKeyPath{sim::RegistryView::User, {}}, true, &tree) != 0) return "(unread)";
    std::string out;
    std::function<void(const sim::RegistryTree&, const std::string&)> add = [&](const sim::RegistryTree& t,
                                                                                  const std::string& at) {
      for (const sim::RegistryValueData& v : t.values)
        out += at + " " + v.name + "=" + std::to_string(v.type) + ":" + v.data + "\n";
      std::vector<const sim::RegistryTree*> subkeys;
      for (const sim::RegistryTree& k : t.subkeys) subkeys.push_back(&k);
      std::sort(subkeys.begin(), subkeys.end(), [](auto* a, auto* b) { return a->name < b->name; });
      for (const sim::RegistryTree* k : subkeys) {
        out += at + "\\" + k->name + "\n";
        add(*k, at + "\\" + k->name);
      }
    };
    add(tree, "");
    return out + "icon " + std::to_string(sim::LookupTypeIcon(registry(), sim::TypeIconKind::Files, "TXT     "));
  }
  sim::SimControl* failing_ = nullptr;
  CallbackHandle kept_ = nullptr;

  std::optional<zoltest::TestFrame> parent_;
  std::function<void()> midway_;
  std::string description_;
  Seen seen_;
  char type_[zolzu2::OptionsTextCapacity] = {};
  int32_t icon_ = 0;
  uint32_t changed_ = 0;
};

// Chooses icon 102 in the icon selector.
constexpr char kChooseIcon[] =
    "press \"Icon...\"\n\"Select an Icon\": select 1 in choice#1\n\"Select an Icon\": activate 2 in list#1";

TEST_F(TypeEditorTest, LoadsTheMenuInOrderWithTheDefaultAndTheBuiltInCommand) {
  ASSERT_EQ(Run(zolzu2::PageMembers, 0, "TABLE   ", 6, ""), StatusCancelled);
  ASSERT_TRUE(seen_.open);
  // Two separators after one action come back in the reverse of their reading order.
  EXPECT_EQ(seen_.rows, (Lines{"&Open|(Default)", "Line after Open|Separator", "&Print|HARDCOPY DATA=%8b.%s",
                               "Second line|Separator", "Line after Print|Separator",
                               "P&roperties|PROPERTIES %8b.%s"}));
  EXPECT_EQ(seen_.defaultAction, "(Default)");
  EXPECT_EQ(seen_.type, "TABLE   ");
  EXPECT_TRUE(seen_.typeReadOnly);
  EXPECT_EQ(seen_.icon, 6);
  // The user's registry holds no copy of the key: Reset has nothing to delete.
  EXPECT_TRUE(seen_.greyed["Reset"]);
  EXPECT_FALSE(seen_.greyed["Remove"]);
  EXPECT_EQ(changed_, 0u);
}

// The editor answers a change exactly when something was stored: the window that called it
// then enters its changed state, which says that something was.
TEST_F(TypeEditorTest, TheEditorAnswersAChangeOnlyWhenSomethingWasStored) {
  struct Case {
    const char* what;
    std::string steps, last;
    Status result;
    uint32_t changed;
  } cases[] = {
      {"OK with nothing changed", "", "press \"OK\"", 0, 0},
      {"OK after a refused Reset", "press \"Reset\"\nanswer ok\nanswer ok", "press \"OK\"", 0, 0},
      {"Cancel after a Reset that was stored", "press \"Reset\"\nanswer ok", "press \"Cancel\"", StatusCancelled, 1},
      {"OK after a change", "press \"Add...\"\ntype \"A\" in entry#1\ntype \"a\" in entry#2\npress \"OK\"",
       "press \"OK\"", 0, 1},
  };
  for (const Case& c : cases) {
    Fresh();
    UserMenu(kTableMenu, {{"1;Mine", "m"}});
    const Lines before = Values(sim::RegistryView::User, kTableMenu);
    if (std::string(c.what) == "OK after a refused Reset")
      host().FailService<host::svc::HostRegistryRemoveKey>(1, StatusRegistryReadOnly);
    ASSERT_EQ(Run(zolzu2::PageMembers, 0, "TABLE   ", 6, c.steps, c.last), c.result) << c.what;
    EXPECT_EQ(changed_, c.changed) << c.what;
    if (c.changed == 0) {
      EXPECT_EQ(Values(sim::RegistryView::User, kTableMenu), before) << c.what;
    }
  }
}

TEST_F(TypeEditorTest, AMenuSavedUnchangedReadsBackTheSame) {
  ASSERT_EQ(Run(zolzu2::PageMembers, 0, "TABLE   ", 6, kChooseIcon, "press \"OK\""), 0);
  // Separators, the mark of -2;&Print and the "@" command and default are written back.
  EXPECT_EQ(Sorted(Values(sim::RegistryView::User, kTableMenu)), Sorted(Values(sim::RegistryView::System, kTableMenu)));
  EXPECT_EQ(MemberIcon("TABLE   "), 102);
}

TEST_F(TypeEditorTest, UnusualNumbersListEveryActionOnce) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> values;
    Lines rows, saved;
  } cases[] = {
      {"a leading separator follows the first action",
       {{"0;Top", "Separator"}, {"1;A", "a"}, {"2;B", "b"}},
       {"A|a", "Top|Separator", "B|b"},
       {"1;A=a", "1;Top=Separator", "2;B=b"}},
      {"numbers beyond the count, gaps and duplicates",
       {{"9;D", "d"}, {"2;B", "b"}, {"5;A", "a"}, {"2;C", "c"}},
       {"B|b", "C|c", "A|a", "D|d"},
       {"1;B=b", "2;C=c", "3;A=a", "4;D=d"}},
      {"separators in a key without actions", {{"3;S", "Separator"}}, {"S|Separator"}, {"0;S=Separator"}},
  };
  for (const Case& c : cases) {
    registry().RemoveAt(PathOf(sim::RegistryView::User, "CORE\\EXPLORER\\MENUS\\FILES\\XYZ"), true);
    UserMenu("CORE\\EXPLORER\\MENUS\\FILES\\XYZ", c.values);
    ASSERT_EQ(Run(zolzu2::PageFiles, 0, "XYZ", 23, kChooseIcon, "press \"OK\""), 0) << c.what;
    EXPECT_EQ(seen_.rows, c.rows) << c.what;
    EXPECT_EQ(Values(sim::RegistryView::User, "CORE\\EXPLORER\\MENUS\\FILES\\XYZ"), c.saved) << c.what;
  }
}

TEST_F(TypeEditorTest, AMarkGoesOnlyWithItsOwnLabel) {
  UserMenu("CORE\\EXPLORER\\MENUS\\FILES\\XYZ", {{"1;Print all", "pa"}, {"-2;Print", "p"}, {"-3;Send", "s"}});
  // A new action Send to... does not take the mark of Send.
  ASSERT_EQ(Run(zolzu2::PageFiles, 0, "XYZ", 23,
                "press \"Add...\"\ntype \"Send to\" in entry#1\ntype \"mail\" in entry#2\npress \"OK\"",
                "press \"OK\""),
            0);
  EXPECT_EQ(Values(sim::RegistryView::User, "CORE\\EXPLORER\\MENUS\\FILES\\XYZ"),
            (Lines{"1;Print all=pa", "-2;Print=p", "-3;Send=s", "4;Send to=mail"}));
}

TEST_F(TypeEditorTest, TheBuiltInCommandIsShownByItsTextAndStoredAsAt) {
  // Typed either way, the command is "@".
  ASSERT_EQ(Run(zolzu2::PageFiles, 0, "LOG", 25,
                "press \"Add...\"\ntype \"One\" in entry#1\ntype \"@\" in entry#2\npress \"OK\"\n"
                "press \"Add...\"\ntype \"Two\" in entry#1\ntype \"(Default)\" in entry#2\npress \"OK\"",
                "press \"OK\""),
            0);
  EXPECT_EQ(seen_.rows, (Lines{"One|(Default)", "Two|(Default)"}));
  EXPECT_EQ(seen_.defaultAction, "(Default)");
  EXPECT_EQ(Values(sim::RegistryView::User, "CORE\\EXPLORER\\MENUS\\FILES\\LOG"),
            (Lines{"1;One=@", "2;Two=@", "@=@"}));
}

TEST_F(TypeEditorTest, AnEmptyListAndDefaultLeaveAnEmptyUserKey) {
  ASSERT_EQ(Run(zolzu2::PageFiles, 0, "LOG", 25, kChooseIcon, "press \"OK\""), 0);
  EXPECT_EQ(Values(sim::RegistryView::User, "CORE\\EXPLORER\\MENUS\\FILES\\LOG"), Lines{});
}

TEST_F(TypeEditorTest, ARefusedSaveKeepsTheUsersKeyAndTheEditorOpen) {
  const std::vector<std::pair<std::string, std::string>> own = {{"1;Mine", "m"}, {"2;Yours", "y"}, {"@", "m"}};
  struct Case {
    const char* what;
    std::function<void(sim::Sim&)> fail;
    const char* told = "The registry is read-only.";
  } cases[] = {
      {"remove", [](sim::Sim& h) { h.FailService<host::svc::HostRegistryRemoveKey>(1, StatusRegistryReadOnly); }},
      {"create", [](sim::Sim& h) { h.FailService<host::svc::HostRegistryCreateKey>(1, StatusRegistryReadOnly); }},
      {"third write", [](sim::Sim& h) { h.FailService<host::svc::HostRegistrySetValue>(3, StatusRegistryReadOnly); }},
      // What another window keeps below the key is not the editor's to delete.
      {"a subkey below the user's key",
       [](sim::Sim& h) {
         h.area<sim::Registry>().CreatePath(PathOf(sim::RegistryView::User, std::string(kTxtMenu) + "\\KEPT"), nullptr);
       },
       "The registry key has subkeys."},
  };
  for (const Case& c : cases) {
    registry().RemoveAt(PathOf(sim::RegistryView::User, kTxtMenu), true);
    UserMenu(kTxtMenu, own);
    const Lines before = Values(sim::RegistryView::User, kTxtMenu);
    midway_ = [&] { c.fail(host()); };
    // The save is refused and told; the editor waits, and Cancel ends it.
    ASSERT_EQ(Run(zolzu2::PageFiles, 0, "TXT", 23, "select 1 in list#1\npress \"Set Default\"",
                  "press \"OK\"\nanswer ok\npress \"Cancel\""),
              StatusCancelled)
        << c.what;
    EXPECT_TRUE(host().TranscriptHas("box", c.told)) << c.what;
    EXPECT_EQ(Values(sim::RegistryView::User, kTxtMenu), before) << c.what;
  }
}

// A list whose rows cannot all be read stores nothing: the user is told, the editor waits,
// and the caller hears of no change.
TEST_F(TypeEditorTest, ASaveThatCannotReadTheListStoresNothingAndSaysSo) {
  UserMenu(kTxtMenu, {{"1;Mine", "m"}, {"2;Yours", "y"}, {"@", "m"}});
  const Lines before = Values(sim::RegistryView::User, kTxtMenu);
  midway_ = [this] { FailNextRowRead(); };
  ASSERT_EQ(Run(zolzu2::PageFiles, 0, "TXT", 23, "select \"Yours\" in list#1\npress \"Set Default\"",
                "press \"OK\"\nanswer ok\npress \"Cancel\""),
            StatusCancelled);
  EXPECT_EQ(changed_, 0u);
  EXPECT_EQ(BoxesWith("The actions could not be read from the list: nothing was stored."), 1u);
  EXPECT_EQ(Values(sim::RegistryView::User, kTxtMenu), before);
}

TEST_F(TypeEditorTest, ResetOfAFileTypeCopiesTheSystemsMenu) {
  UserMenu(kTxtMenu, {{"1;Mine", "m"}});
  ASSERT_EQ(sim::SetUserTypeIcon(registry(), sim::TypeIconKind::Files, "TXT     ", 500), 0);
  ASSERT_EQ(Run(zolzu2::PageFiles, 0, "TXT", 500, "press \"Reset\"\nanswer ok", "press \"Cancel\""), StatusCancelled);
  EXPECT_EQ(Values(sim::RegistryView::User, kTxtMenu), Values(sim::RegistryView::System, kTxtMenu));
  EXPECT_EQ(sim::LookupTypeIcon(registry(), sim::TypeIconKind::Files, "TXT     "), 23);
  EXPECT_EQ(seen_.icon, 23);
  EXPECT_EQ(seen_.rows, (Lines{"&Edit|JOTTER FILE='%s'", "&View|JOTTER FILE='%s' VIEWONLY"}));
  EXPECT_TRUE(seen_.greyed["Reset"]);
}

TEST_F(TypeEditorTest, ResetOfAFileTypeOnlyTheUserHasKeepsItsKeyEmpty) {
  UserMenu("CORE\\EXPLORER\\MENUS\\FILES\\XYZ", {{"1;Mine", "m"}});
  ASSERT_EQ(Run(zolzu2::PageFiles, 0, "XYZ", 23, "press \"Reset\"\nanswer ok", "press \"Cancel\""), StatusCancelled);
  // The file page still lists the type.
  EXPECT_EQ(Values(sim::RegistryView::User, "CORE\\EXPLORER\\MENUS\\FILES\\XYZ"), Lines{});
  EXPECT_TRUE(seen_.rows.empty());
  EXPECT_TRUE(seen_.greyed["Modify..."]);
}

TEST_F(TypeEditorTest, ResetOfAMemberTypeDeletesTheUsersKeysForGood) {
  UserMenu(kTableMenu, {{"1;Mine", "m"}});
  ASSERT_EQ(sim::SetUserTypeIcon(registry(), sim::TypeIconKind::Members, "TABLE   ", 500), 0);
  ASSERT_EQ(Run(zolzu2::PageMembers, 0, "TABLE   ", 500, "", "press \"Reset\"\nanswer ok\npress \"Cancel\""),
            StatusCancelled);
  // The merged key shows the user's action among the system's.
  EXPECT_NE(std::find(seen_.rows.begin(), seen_.rows.end(), "Mine|m"), seen_.rows.end());
  EXPECT_FALSE(seen_.greyed["Reset"]);
  // Cancel does not bring them back.
  EXPECT_EQ(Values(sim::RegistryView::User, kTableMenu), Lines{"(none)"});
  EXPECT_EQ(Values(sim::RegistryView::User, kTableIcon), Lines{"(none)"});
  EXPECT_EQ(MemberIcon("TABLE   "), 6);
}

TEST_F(TypeEditorTest, ResetAnsweredCancelChangesNothing) {
  UserMenu(kTableMenu, {{"1;Mine", "m"}});
  ASSERT_EQ(Run(zolzu2::PageMembers, 0, "TABLE   ", 6, "press \"Reset\"\nanswer cancel"), StatusCancelled);
  EXPECT_EQ(Values(sim::RegistryView::User, kTableMenu), Lines{"1;Mine=m"});
  EXPECT_FALSE(seen_.greyed["Reset"]);
}

TEST_F(TypeEditorTest, AddingActions) {
  struct Case {
    const char* what;
    std::string steps;
    Lines rows;
    std::string defaultAction;
  } cases[] = {
      {"the first action becomes the default",
       "press \"Add...\"\ntype \"A\" in entry#1\ntype \"a\" in entry#2\npress \"OK\"\n"
       "press \"Add...\"\ntype \"B\" in entry#1\ntype \"b\" in entry#2\npress \"OK\"",
       {"A|a", "B|b"},
       "a"},
      {"a blank field and the label @ are refused, the texts kept",
       "press \"Add...\"\ntype \"A\" in entry#1\npress \"OK\"\nanswer ok\ntype \"@\" in entry#1\n"
       "type \"a\" in entry#2\npress \"OK\"\nanswer ok\ntype \"A\" in entry#1\npress \"OK\"",
       {"A|a"},
       "a"},
      {"a separator is an action with the command Separator, and never the default",
       "press \"Add...\"\ntype \"Line\" in entry#1\ntype \"Separator\" in entry#2\npress \"OK\"",
       {"Line|Separator"},
       ""},
      {"the first action after a separator becomes the default",
       "press \"Add...\"\ntype \"Line\" in entry#1\ntype \"Separator\" in entry#2\npress \"OK\"\n"
       "press \"Add...\"\ntype \"A\" in entry#1\ntype \"a\" in entry#2\npress \"OK\"",
       {"Line|Separator", "A|a"},
       "a"},
      {"a label whose value name would not fit is refused",
       "press \"Add...\"\ntype \"" + std::string(250, 'L') + "\" in entry#1\ntype \"a\" in entry#2\npress \"OK\"\n"
       "answer ok\npress \"Cancel\"",
       {},
       ""},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(Run(zolzu2::PageFiles, 0, "LOG", 25, c.steps), StatusCancelled) << c.what;
    EXPECT_EQ(seen_.rows, c.rows) << c.what;
    EXPECT_EQ(seen_.defaultAction, c.defaultAction) << c.what;
    EXPECT_EQ(seen_.greyed["Modify..."], c.rows.empty()) << c.what;
    EXPECT_EQ(seen_.greyed["Reset"], c.rows.empty()) << c.what;
  }
  EXPECT_TRUE(host().TranscriptHas("box", "Enter both a label and a command."));
  EXPECT_TRUE(host().TranscriptHas("box", "The label @ is kept for the default action: choose another."));
  EXPECT_TRUE(host().TranscriptHas("box", "The label is too long: at most 249 characters."));
}

// Removing the default action makes the first action the default, never a separator.
TEST_F(TypeEditorTest, RemovingTheDefaultPassesOverSeparators) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> menu;
    Lines rows;
    std::string defaultAction;
  } cases[] = {
      {"a separator first", {{"1;Line", "Separator"}, {"2;A", "a"}, {"3;B", "b"}, {"@", "a"}}, {"Line|Separator", "B|b"},
       "b"},
      {"only separators left", {{"1;Line", "Separator"}, {"2;A", "a"}, {"@", "a"}}, {"Line|Separator"}, ""},
  };
  for (const Case& c : cases) {
    registry().RemoveAt(PathOf(sim::RegistryView::User, "CORE\\EXPLORER\\MENUS\\FILES\\XYZ"), true);
    UserMenu("CORE\\EXPLORER\\MENUS\\FILES\\XYZ", c.menu);
    ASSERT_EQ(Run(zolzu2::PageFiles, 0, "XYZ", 23, "select 2 in list#1\npress \"Remove\"\nanswer ok"), StatusCancelled)
        << c.what;
    EXPECT_EQ(seen_.rows, c.rows) << c.what;
    EXPECT_EQ(seen_.defaultAction, c.defaultAction) << c.what;
  }
}

// The longest label the editor takes is read back: the action is neither lost from the
// list nor deleted by the next save.
TEST_F(TypeEditorTest, TheLongestLabelTakenIsReadBack) {
  const std::string label(249, 'L');  // the longest, as the refusal of a longer one says
  ASSERT_EQ(Run(zolzu2::PageFiles, 0, "LOG", 25,
                "press \"Add...\"\ntype \"" + label + "\" in entry#1\ntype \"c\" in entry#2\npress \"OK\"\n"
                "press \"Add...\"\ntype \"Last\" in entry#1\ntype \"d\" in entry#2\npress \"OK\"",
                "press \"OK\""),
            0);
  const Lines stored = {"1;" + label + "=c", "2;Last=d", "@=c"};
  EXPECT_EQ(Values(sim::RegistryView::User, "CORE\\EXPLORER\\MENUS\\FILES\\LOG"), stored);
  ASSERT_EQ(Run(zolzu2::PageFiles, 0, "LOG", 25,
                "press \"Add...\"\ntype \"Extra\" in entry#1\ntype \"x\" in entry#2\npress \"OK\"", "press \"OK\""),
            0);
  EXPECT_EQ(seen_.rows, (Lines{label + "|c", "Last|d", "Extra|x"}));
  EXPECT_EQ(Values(sim::RegistryView::User, "CORE\\EXPLORER\\MENUS\\FILES\\LOG"),
            (Lines{"1;" + label + "=c", "2;Last=d", "3;Extra=x", "@=c"}));
}

// A type is added once: a name whose menu key exists, in the user's registry or the
// system's, is refused and the editor waits; its menu stays as it was.
TEST_F(TypeEditorTest, AddingATypeThatExistsIsRefused) {
  UserMenu(kTxtMenu, {{"1;&Print", "HARDCOPY FILE='%s'"}});
  for (const char* name : {"TXT", "txt", "HTML"}) {
    const Lines user = Values(sim::RegistryView::User, kTxtMenu);
    ASSERT_EQ(Run(zolzu2::PageFiles, 1, "", -1, std::string("type \"") + name + "\" in entry#1",
                  "press \"OK\"\nanswer ok\npress \"Cancel\""),
              StatusCancelled)
        << name;
    EXPECT_EQ(changed_, 0u) << name;
    EXPECT_EQ(Values(sim::RegistryView::User, kTxtMenu), user) << name;
    EXPECT_EQ(Values(sim::RegistryView::User, "CORE\\EXPLORER\\MENUS\\FILES\\HTML"), Lines{"(none)"}) << name;
  }
  EXPECT_EQ(BoxesWith("A type of that name exists already"), 3u);
}

TEST_F(TypeEditorTest, ActionsOnTheSelectedRow) {
  struct Case {
    const char* what;
    const char* steps;
    Lines rows;
    std::string defaultAction;
    bool resetGreyed;
  } cases[] = {
      {"add after the selected row",
       "select 1 in list#1\npress \"Add...\"\ntype \"Print\" in entry#1\ntype \"p\" in entry#2\npress \"OK\"",
       {"&Edit|JOTTER FILE='%s'", "Print|p", "&View|JOTTER FILE='%s' VIEWONLY"},
       "JOTTER FILE='%s' VIEWONLY",
       false},
      {"modifying the default's command changes the default",
       "select 2 in list#1\nactivate 2 in list#1\ntype \"VIEW '%s'\" in entry#2\npress \"OK\"",
       {"&Edit|JOTTER FILE='%s'", "&View|VIEW '%s'"},
       "VIEW '%s'",
       false},
      {"removing the default makes the first row the default",
       "select 2 in list#1\npress \"Remove\"\nanswer ok",
       {"&Edit|JOTTER FILE='%s'"},
       "JOTTER FILE='%s'",
       false},
      {"removing the last row empties the default",
       "select 1 in list#1\npress \"Remove\"\nanswer ok\nselect 1 in list#1\npress \"Remove\"\nanswer ok",
       {},
       "",
       false},
      {"Set default on the default changes nothing",
       "select 2 in list#1\npress \"Set Default\"",
       {"&Edit|JOTTER FILE='%s'", "&View|JOTTER FILE='%s' VIEWONLY"},
       "JOTTER FILE='%s' VIEWONLY",
       true},
      {"Set default on another row",
       "select 1 in list#1\npress \"Set Default\"",
       {"&Edit|JOTTER FILE='%s'", "&View|JOTTER FILE='%s' VIEWONLY"},
       "JOTTER FILE='%s'",
       false},
      {"nothing selected is told",
       "press \"Modify...\"\nanswer ok\npress \"Remove\"\nanswer ok\npress \"Set Default\"\nanswer ok",
       {"&Edit|JOTTER FILE='%s'", "&View|JOTTER FILE='%s' VIEWONLY"},
       "JOTTER FILE='%s' VIEWONLY",
       true},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(Run(zolzu2::PageFiles, 0, "TXT", 23, c.steps), StatusCancelled) << c.what;
    EXPECT_EQ(seen_.rows, c.rows) << c.what;
    EXPECT_EQ(seen_.defaultAction, c.defaultAction) << c.what;
    EXPECT_EQ(seen_.greyed["Reset"], c.resetGreyed) << c.what;
    for (const char* b : {"Modify...", "Remove", "Set Default"}) EXPECT_EQ(seen_.greyed[b], c.rows.empty()) << c.what;
    // Nothing reaches the registry before OK.
    EXPECT_EQ(Values(sim::RegistryView::User, kTxtMenu), Lines{"(none)"}) << c.what;
  }
  EXPECT_TRUE(host().TranscriptHas("box", "Select a row first."));
}

TEST_F(TypeEditorTest, TheListsMenuEnablesAddAndFollowsResetWithoutARow) {
  UserMenu("CORE\\EXPLORER\\MENUS\\FILES\\XYZ", {{"1;Mine", "m"}, {"2;Yours", "y"}});
  ASSERT_EQ(Run(zolzu2::PageFiles, 0, "XYZ", 23, "popup list#1\npick none\nselect 2 in list#1\npopup list#1\npick 4"),
            StatusCancelled);
  const Lines menus = Transcript("menu");
  ASSERT_GE(menus.size(), 4u);
  EXPECT_NE(menus[0].find(R"("Add...", "Modify..." (greyed), "Remove" (greyed), "Set Default" (greyed), "Reset")"),
            std::string::npos)
      << menus[0];
  EXPECT_NE(menus[2].find(R"("Add...", "Modify...", "Remove", "Set Default", "Reset")"), std::string::npos) << menus[2];
  EXPECT_EQ(seen_.defaultAction, "y");
}

// What the buttons, the list's menu and the default-action field show as the list
// empties, fills or is reset.
TEST_F(TypeEditorTest, TheButtonsTheMenuAndTheDefaultFollowTheList) {
  constexpr char kXyzMenu[] = "CORE\\EXPLORER\\MENUS\\FILES\\XYZ";
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> user;  // XYZ's user menu
    const char* type;
    const char* steps;
    std::string defaultAction;
    bool setDefaultGreyed;
    const char* menu;  // what the list's last menu showed, when it was opened
  } cases[] = {
      {"a type with no action opens with Set Default greyed", {}, "XYZ", "", "", true, nullptr},
      {"Reset empties the default action",
       {{"1;Mine", "m"}, {"@", "m"}},
       "XYZ",
       "press \"Reset\"\nanswer ok",
       "",
       true,
       nullptr},
      {"the menu's Reset is greyed with the button though a row is selected",
       {},
       "TXT",
       "select 1 in list#1\npopup list#1\npick none",
       "JOTTER FILE='%s' VIEWONLY",
       false,
       R"("Add...", "Modify...", "Remove", "Set Default", "Reset" (greyed))"},
      {"the menu's Reset is enabled with the button though no row is selected",
       {{"1;Mine", "m"}},
       "XYZ",
       "popup list#1\npick none",
       "",
       false,
       R"("Add...", "Modify..." (greyed), "Remove" (greyed), "Set Default" (greyed), "Reset")"},
  };
  for (const Case& c : cases) {
    registry().RemoveAt(PathOf(sim::RegistryView::User, kXyzMenu), true);
    if (std::string(c.type) == "XYZ") UserMenu(kXyzMenu, c.user);
    const size_t menusBefore = Transcript("menu").size();
    ASSERT_EQ(Run(zolzu2::PageFiles, 0, c.type, 23, c.steps), StatusCancelled) << c.what;
    EXPECT_EQ(seen_.defaultAction, c.defaultAction) << c.what;
    EXPECT_EQ(seen_.greyed["Set Default"], c.setDefaultGreyed) << c.what;
    const Lines menus = Transcript("menu");
    if (c.menu == nullptr) continue;
    ASSERT_GT(menus.size(), menusBefore + 1) << c.what;
    const std::string& shown = menus[menus.size() - 2];  // the last line is what was picked
    EXPECT_EQ(shown.substr(shown.find(": ") + 2), c.menu) << c.what;
  }
}

TEST_F(TypeEditorTest, OkChecksTheNameAndTheIcon) {
  struct Case {
    const char* what;
    uint32_t page;
    int32_t add;
    std::string type;
    int32_t icon;
    std::string steps, last;
    Status result;
    std::string box;  // a box the editor showed, or none
  } cases[] = {
      {"a blank name", zolzu2::PageFiles, 1, "", -1, "", "press \"OK\"\nanswer ok\npress \"Cancel\"", StatusCancelled,
       "Enter a name for the type."},
      {"a name with the key separator", zolzu2::PageFiles, 1, "", -1, "type \"A\\\\B\" in entry#1",
       "press \"OK\"\nanswer ok\npress \"Cancel\"", StatusCancelled,
       "A key or value name cannot contain a backslash (\\)."},
      {"the default icon asks for one; cancelled, the editor waits", zolzu2::PageMembers, 0, "TABLE   ", 99, "",
       "press \"OK\"\nanswer ok\n\"Select an Icon\": close\npress \"Cancel\"", StatusCancelled,
       "This type has no icon of its own."},
      {"a new type must choose an icon", zolzu2::PageFiles, 1, "", -1, "type \"MD\" in entry#1",
       "enter\nanswer ok\n\"Select an Icon\": select 1 in choice#1\n\"Select an Icon\": activate 2 in list#1", 0,
       "This type has no icon of its own."},
      {"the type * is never asked", zolzu2::PageFiles, 0, "*", 99, "", "press \"OK\"", 0, ""},
  };
  for (const Case& c : cases) {
    const size_t boxesBefore = Transcript("box").size();
    ASSERT_EQ(Run(c.page, c.add, c.type, c.icon, c.steps, c.last), c.result) << c.what;
    const Lines boxes = Transcript("box");
    const Lines shown(boxes.begin() + static_cast<std::ptrdiff_t>(boxesBefore), boxes.end());
    if (c.box.empty())
      EXPECT_TRUE(shown.empty()) << c.what;
    else
      EXPECT_TRUE(!shown.empty() && shown[0].find(c.box) != std::string::npos) << c.what;
  }
  // The new type MD came back with its icon and an empty menu; * keeps its icon button off.
  EXPECT_EQ(std::string(type_), "*");
  EXPECT_TRUE(seen_.greyed["Icon..."]);
  EXPECT_EQ(sim::LookupTypeIcon(registry(), sim::TypeIconKind::Files, "MD      "), 102);
  EXPECT_EQ(Values(sim::RegistryView::User, "CORE\\EXPLORER\\MENUS\\FILES\\MD"), Lines{});
}

TEST_F(TypeEditorTest, TheFixedSizeDisplayDoesNotAskForAnIcon) {
  host().area<sim::Frames>().display().flags |= 0x8000;
  ASSERT_EQ(Run(zolzu2::PageMembers, 0, "TABLE   ", 99, "", "press \"OK\""), 0);
  EXPECT_TRUE(Transcript("box").empty());
}

TEST_F(TypeEditorTest, NoIconOfItsOwnAsksBeforeRemovingAndIsNeverRegistered) {
  // 647 is chosen in the icon selector: its second group's last icon.
  const std::string choose647 =
      "press \"Icon...\"\n\"Select an Icon\": select 2 in choice#1\n\"Select an Icon\": activate 5 in list#1\n"
      "press \"OK\"\nanswer ";
  ASSERT_EQ(sim::SetUserTypeIcon(registry(), sim::TypeIconKind::Members, "TABLE   ", 500), 0);
  ASSERT_EQ(Run(zolzu2::PageMembers, 0, "TABLE   ", 500, "", choose647 + "no"), 0);
  EXPECT_EQ(MemberIcon("TABLE   "), 500);
  // Yes removes the icon the type shows, the system's registration under the user's too.
  ASSERT_EQ(Run(zolzu2::PageMembers, 0, "TABLE   ", 500, "", choose647 + "yes"), 0);
  EXPECT_EQ(MemberIcon("TABLE   "), NoIcon);
  EXPECT_TRUE(host().TranscriptHas("box", "Remove the icon registered for this type? The type then shows the default icon."));
  // The menu was stored (the icon changed), the icon 647 never.
  EXPECT_EQ(Sorted(Values(sim::RegistryView::User, kTableMenu)), Sorted(Values(sim::RegistryView::System, kTableMenu)));
  // Reset gives the type the system's icon again.
  ASSERT_EQ(Run(zolzu2::PageMembers, 0, "TABLE   ", 99, "press \"Reset\"\nanswer ok"), StatusCancelled);
  EXPECT_EQ(MemberIcon("TABLE   "), 6);
}

TEST_F(TypeEditorTest, AddModeStoresTheNameButNotTheDescription) {
  ASSERT_EQ(Run(zolzu2::PageFiles, 1, "", 662,
                "type \"MDX\" in entry#1\ntype \"Markdown files\" in entry#2", "enter in entry#2"),
            0);
  EXPECT_EQ(std::string(type_), "MDX");
  EXPECT_EQ(changed_, 1u);
  EXPECT_FALSE(seen_.typeReadOnly);
  sim::RegistryTree tree;
  ASSERT_EQ(registry().Snapshot(PathOf(sim::RegistryView::User, "CORE"), true, &tree), 0);
  std::function<bool(const sim::RegistryTree&)> holds = [&](const sim::RegistryTree& t) {
    for (const auto& v : t.values)
      if (v.data.find("Markdown") != std::string::npos) return true;
    return std::any_of(t.subkeys.begin(), t.subkeys.end(), holds);
  };
  EXPECT_FALSE(holds(tree));
  // The new name is an 8-byte type and a registry key: the field takes no more, and a
  // longer name is not taken at all, never cut to another type.
  ASSERT_EQ(Run(zolzu2::PageFiles, 1, "", 662, "type \"MARKDOWNS\" in entry#1\ntype \"MARKDOWN\" in entry#1",
                "enter in entry#2"),
            0);
  EXPECT_TRUE(host().TranscriptHas("event", "takes at most 8 bytes, not 9: nothing typed"));
  EXPECT_EQ(seen_.type, "MARKDOWN");
  EXPECT_EQ(std::string(type_), "MARKDOWN");
}

// The merged registry joins a type's user and system values value by value: what OK
// saves over a system type's menu is what the editor, and the Explorer's "@" lookup, read
// back, and the system's key stays as it was.
TEST_F(TypeEditorTest, WhatIsSavedIsWhatIsReadBack) {
  const std::string addPrint =
      "select 1 in list#1\npress \"Add...\"\ntype \"&Print\" in entry#1\ntype \"HARDCOPY FILE='%s'\" in entry#2\n"
      "press \"OK\"";
  const std::string removeView = "select 2 in list#1\npress \"Remove\"\nanswer ok";
  struct Case {
    const char* what;
    uint32_t page;
    std::string type, steps;
    Lines rows;
    std::string defaultAction;
  } cases[] = {
      {"a system action removed, and the default with it", zolzu2::PageFiles, "TXT", removeView,
       {"&Edit|JOTTER FILE='%s'"}, "JOTTER FILE='%s'"},
      {"an action added between the system's", zolzu2::PageFiles, "TXT", addPrint,
       {"&Edit|JOTTER FILE='%s'", "&Print|HARDCOPY FILE='%s'", "&View|JOTTER FILE='%s' VIEWONLY"},
       "JOTTER FILE='%s' VIEWONLY"},
      {"every action removed, and so the default", zolzu2::PageFiles, "TXT",
       removeView + "\nselect 1 in list#1\npress \"Remove\"\nanswer ok", {}, ""},
      {"a member type's separators and marks, one action removed", zolzu2::PageMembers, "TABLE   ",
       "select 6 in list#1\npress \"Remove\"\nanswer ok",
       {"&Open|(Default)", "Line after Open|Separator", "&Print|HARDCOPY DATA=%8b.%s", "Second line|Separator",
        "Line after Print|Separator"},
       "(Default)"},
  };
  for (const Case& c : cases) {
    Fresh();
    const std::string menu = c.page == zolzu2::PageFiles ? kTxtMenu : kTableMenu;
    const Lines system = Values(sim::RegistryView::System, menu);
    ASSERT_EQ(Run(c.page, 0, c.type, 23, c.steps + "\n" + kChooseIcon, "press \"OK\""), 0) << c.what;
    ASSERT_EQ(Run(c.page, 0, c.type, 102, ""), StatusCancelled) << c.what;
    EXPECT_EQ(seen_.rows, c.rows) << c.what;
    EXPECT_EQ(seen_.defaultAction, c.defaultAction) << c.what;
    EXPECT_EQ(Values(sim::RegistryView::System, menu), system) << c.what;
    if (c.page != zolzu2::PageFiles) continue;
    // The Explorer opens a .txt file with the default action the editor shows, or none.
    char type[8] = {'T', 'X', 'T', ' ', ' ', ' ', ' ', ' '}, command[512] = {};
    int32_t length = sizeof command;
    const Status found = zoltest::CallRoutine<routine::FileMenuKeyLookup>(type, command, &length);
    EXPECT_EQ(found == 0 ? std::string(command, static_cast<size_t>(length)) : std::string(), c.defaultAction)
        << c.what;
  }
}

// What the editor could not read is not deleted by its save: a menu that loaded short
// (an action longer than the list holds, a read the host refused) is not saved, and the
// user is told; an action of 257 to 300 bytes is read whole, and the mark after it kept.
TEST_F(TypeEditorTest, AMenuThatLoadedShortIsNotSaved) {
  static constexpr char kXyz[] = "CORE\\EXPLORER\\MENUS\\FILES\\XYZ";
  const std::string addOne = "press \"Add...\"\ntype \"&New\" in entry#1\ntype \"n\" in entry#2\npress \"OK\"";
  const std::vector<std::pair<std::string, std::string>> own = {
      {"1;&Open", "o"}, {"2;&Wide", std::string(280, 'w')}, {"-3;&Print", "p"}, {"@", "o"}};
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> menu;
    std::function<void(sim::Sim&)> refuse;  // before the editor starts
  } cases[] = {
      {"an action longer than 300 bytes",
       {{"1;&Open", "o"}, {"2;&Long", std::string(301, 'l')}, {"3;&Third", "t"}},
       nullptr},
      {"the key not opened",
       own,
       [](sim::Sim& h) { h.area<sim::Registry>().FailKeyPath(kXyz, StatusRegistryBusy); }},
      {"its values not counted", own,
       [](sim::Sim& h) { h.FailService<host::svc::HostRegistryQueryKeyInfo>(1, StatusRegistryBusy); }},
      {"a value not read", own,
       [](sim::Sim& h) { h.FailService<host::svc::HostRegistryEnumValue>(2, StatusRegistryBusy); }},
      {"a value's name not read", own,
       [](sim::Sim& h) { h.FailService<host::svc::HostParseMenuItemText>(2, StatusFailed); }},
  };
  for (const Case& c : cases) {
    Fresh();
    UserMenu(kXyz, c.menu);
    const Lines before = Values(sim::RegistryView::User, kXyz);
    if (c.refuse) c.refuse(host());
    ASSERT_EQ(Run(zolzu2::PageFiles, 0, "XYZ", 23, addOne, "press \"OK\"\nanswer ok\npress \"Cancel\""),
              StatusCancelled)
        << c.what;
    EXPECT_EQ(BoxesWith("Some of this type's actions could not be read, and saving would delete them"), 1u)
        << c.what;
    EXPECT_EQ(Values(sim::RegistryView::User, kXyz), before) << c.what;
    EXPECT_EQ(changed_, 0u) << c.what;
  }
  Fresh();
  UserMenu(kXyz, own);
  ASSERT_EQ(Run(zolzu2::PageFiles, 0, "XYZ", 23, addOne, "press \"OK\""), 0);
  EXPECT_EQ(Values(sim::RegistryView::User, kXyz),
            (Lines{"1;&Open=o", "2;&Wide=" + std::string(280, 'w'), "-3;&Print=p", "4;&New=n", "@=o"}));
}

// Each host call of OK refused, one case each: the user's keys are as they were (the
// levels above the menu key that the save made too), the editor says so and waits, and
// Cancel then answers that nothing changed.
TEST_F(TypeEditorTest, ARefusedStepOfOkLeavesTheKeysAsTheyWereAndSaysSo) {
  const std::vector<std::pair<std::string, std::string>> marked = {
      {"1;&Edit", "JOTTER FILE='%s'"}, {"2;&View", "JOTTER FILE='%s' VIEWONLY"}, {"-3;&Own", "o"}};
  struct Case {
    const char* what;
    bool userKey;  // TXT's user key is `marked`; else the user's registry has no MENUS key
    std::function<void(sim::Sim&)> refuse;
  } cases[] = {
      {"the icon, after the menu was written", false,
       [](sim::Sim& h) { h.FailService<host::svc::HostSetFileTypeIcon>(1, StatusRegistryReadOnly); }},
      {"the icon over the user's key", true,
       [](sim::Sim& h) { h.FailService<host::svc::HostSetFileTypeIcon>(1, StatusRegistryReadOnly); }},
      {"a value's write half way, below levels the save made", false,
       [](sim::Sim& h) { h.FailService<host::svc::HostRegistrySetValue>(2, StatusRegistryReadOnly); }},
      {"the old marks' read", true,
       [](sim::Sim& h) { h.FailService<host::svc::HostRegistryEnumValue>(1, StatusRegistryBusy); }},
      {"an old mark's parse", true,
       [](sim::Sim& h) { h.FailService<host::svc::HostParseMenuItemText>(1, StatusFailed); }},
      {"the system's key's read", false,
       [](sim::Sim& h) { h.FailService<host::svc::HostRegistryOpenKey>(2, StatusRegistryBusy); }},
  };
  for (const Case& c : cases) {
    Fresh();
    if (c.userKey) UserMenu(kTxtMenu, marked);
    const std::string before = UserLayerAndIcon();
    midway_ = [&] { c.refuse(host()); };
    ASSERT_EQ(Run(zolzu2::PageFiles, 0, "TXT", 23,
                  "select 1 in list#1\npress \"Add...\"\ntype \"&Print\" in entry#1\ntype \"p\" in entry#2\n"
                  "press \"OK\"\n" + std::string(kChooseIcon),
                  "press \"OK\"\nanswer ok\npress \"Cancel\""),
              StatusCancelled)
        << c.what;
    EXPECT_EQ(changed_, 0u) << c.what;
    EXPECT_EQ(BoxesWith("Nothing was changed."), 1u) << c.what;
    EXPECT_EQ(UserLayerAndIcon(), before) << c.what;
  }
}

// A prompt or the icon selector that the host could not show makes no edit and says so: a
// failure status is never taken for an icon.
TEST_F(TypeEditorTest, AWindowTheHostCouldNotShowIsTold) {
  for (const char* step : {"press \"Add...\"", "select 1 in list#1\npress \"Modify...\"", "press \"Icon...\""}) {
    Fresh();
    const std::string before = UserLayerAndIcon();
    midway_ = [&] { host().FailService<host::svc::HostFrameCreate>(1); };
    ASSERT_EQ(Run(zolzu2::PageFiles, 0, "TXT", 23, "", std::string(step) + "\nanswer ok\npress \"OK\""), 0) << step;
    EXPECT_EQ(BoxesWith("The operation failed."), 1u) << step;
    EXPECT_EQ(UserLayerAndIcon(), before) << step;
  }
}

// The text that stands for the built-in command "@" cannot be read from the catalog: the
// editor shows "@" itself, and stores it as it was.
TEST_F(TypeEditorTest, WithoutThePlaceholdersTextTheBuiltInCommandStaysAt) {
  constexpr char kXyz[] = "CORE\\EXPLORER\\MENUS\\FILES\\XYZ";
  UserMenu(kXyz, {{"1;&Open", "@"}, {"2;&Edit", "e"}, {"@", "@"}});
  // The editor's second catalog text, after its title.
  host().FailService<host::svc::HostMessageText>(2, StatusFailed);
  ASSERT_EQ(Run(zolzu2::PageFiles, 0, "XYZ", 23, "select 2 in list#1\npress \"Remove\"\nanswer ok", "press \"OK\""), 0);
  EXPECT_EQ(seen_.rows, Lines{"&Open|@"});
  EXPECT_EQ(seen_.defaultAction, "@");
  EXPECT_EQ(Values(sim::RegistryView::User, kXyz), (Lines{"1;&Open=@", "@=@"}));
}

// A change of TXT's menu and icon rerun with each host call refused in turn, of OK and of
// the menu's load (the registry's and the parser's calls of the editor's start; a label
// refused would change what the user can do): the user's registry and TXT's icon are as
// before or as after, never between, and as after exactly when the editor answers that
// it stored; a refused registry or icon call of OK is told.
TEST_F(TypeEditorTest, ASaveIsWholeOrAbsentWhicheverCallIsRefused) {
  const std::vector<std::pair<std::string, std::string>> marked = {
      {"1;&Edit", "JOTTER FILE='%s'"}, {"2;&View", "JOTTER FILE='%s' VIEWONLY"}, {"-3;&Own", "@"}, {"@", "@"}};
  const std::string edits =
      "select 2 in list#1\npress \"Remove\"\nanswer ok\nselect 1 in list#1\npress \"Add...\"\n"
      "type \"&Print\" in entry#1\ntype \"HARDCOPY FILE='%s'\" in entry#2\npress \"OK\"\n" +
      std::string(kChooseIcon);
  const std::string addAtEnd = "press \"Add...\"\ntype \"&Print\" in entry#1\ntype \"p\" in entry#2\npress \"OK\"\n" +
                               std::string(kChooseIcon);
  struct Case {
    const char* what;
    bool userKey;
    bool atStart;  // else the calls of OK
  } cases[] = {
      {"OK over a type only the system has a key of", false, false},
      {"OK over a user's key with a mark and the built-in command", true, false},
      {"the editor's start and load", true, true},
  };
  for (const Case& c : cases) {
    auto run = [&](std::function<void()> arm, std::function<void()> disarm) {
      Fresh();
      host().area<sim::Script>().Allow(sim::UnscriptedAny);
      if (c.userKey) UserMenu(kTxtMenu, marked);
      if (c.atStart) {
        arm();
        midway_ = disarm;
        const Status s = Run(zolzu2::PageFiles, 0, "TXT", 23, "", addAtEnd + "\npress \"OK\"");
        host().ClearServiceFaults();
        return s;
      }
      midway_ = arm;
      const Status s = Run(zolzu2::PageFiles, 0, "TXT", 23, edits, "press \"OK\"");
      disarm();
      return s;
    };
    // A clean run: what after is, and the calls the stretch makes.
    std::vector<int64_t> counts;
    std::string before;
    ASSERT_EQ(run(
                  [&] {
                    before = UserLayerAndIcon();
                    counts = host().CallCounts();
                  },
                  [&] {
                    for (size_t i = 0; i < counts.size(); ++i) counts[i] = host().CallCounts()[i] - counts[i];
                  }),
              0)
        << c.what;
    const std::string after = UserLayerAndIcon();
    ASSERT_NE(after, before) << c.what;
    const std::vector<int64_t> calls = counts;
    for (size_t service = 0; service < calls.size(); ++service)
      for (int64_t nth = 1; nth <= calls[service]; ++nth) {
        const std::string name = host::kServices[service].name;
        const bool registry = name.rfind("HostRegistry", 0) == 0 || name == "HostParseMenuItemText";
        if (c.atStart && !registry) break;
        const std::string where = std::string(c.what) + ": " + name + " refused on call " + std::to_string(nth);
        size_t boxes = 0;
        const Status s = run(
            [&] {
              boxes = Transcript("box").size();
              host().FailServiceAt(static_cast<host::ServiceIndex>(service), static_cast<int>(nth), false);
            },
            [&] { host().ClearServiceFaults(); });
        TakePendingSteps();
        TakeFaults();
        const std::string now = UserLayerAndIcon();
        EXPECT_TRUE(now == before || now == after) << where << "\n" << now << "\nafter:\n" << after;
        EXPECT_EQ(now == after, s == 0 && changed_ == 1) << where;
        if (!c.atStart && (registry || name == "HostSetFileTypeIcon") && now == before) {
          EXPECT_GT(Transcript("box").size(), boxes) << where;
        }
      }
  }
}

// Reset is whole too: a refused step puts the user's menu key back, and says so.
TEST_F(TypeEditorTest, ARefusedResetChangesNothingAndSaysSo) {
  struct Case {
    const char* what;
    std::function<void(sim::Sim&)> refuse;
  } cases[] = {
      {"the user's icon key not deleted",
       [](sim::Sim& h) { h.FailService<host::svc::HostRegistryRemoveKey>(2, StatusRegistryReadOnly); }},
      {"the system's menu not read",
       [](sim::Sim& h) { h.FailService<host::svc::HostRegistryEnumValue>(1, StatusRegistryBusy); }},
      {"a value of the copy not written",
       [](sim::Sim& h) { h.FailService<host::svc::HostRegistrySetValue>(2, StatusRegistryReadOnly); }},
  };
  for (const Case& c : cases) {
    Fresh();
    UserMenu(kTxtMenu, {{"1;Mine", "m"}});
    ASSERT_EQ(sim::SetUserTypeIcon(registry(), sim::TypeIconKind::Files, "TXT     ", 500), 0);
    const std::string before = UserLayerAndIcon();
    midway_ = [&] { c.refuse(host()); };
    ASSERT_EQ(Run(zolzu2::PageFiles, 0, "TXT", 500, "", "press \"Reset\"\nanswer ok\nanswer ok\npress \"Cancel\""),
              StatusCancelled)
        << c.what;
    EXPECT_EQ(BoxesWith("Nothing was changed."), 1u) << c.what;
    EXPECT_EQ(UserLayerAndIcon(), before) << c.what;
  }
}

// Another session changes the type while this editor shows it.  What was changed there is
// never undone here: a menu or an icon changed since the editor read it refuses OK and
// Reset, saying so (the editor waits); an icon the user left alone is not written back.
TEST_F(TypeEditorTest, WhatAnotherSessionChangedMeanwhileIsKept) {
  const std::string removeView = "select 2 in list#1\npress \"Remove\"\nanswer ok";
  const std::string addPrint = "press \"Add...\"\ntype \"&Print\" in entry#1\ntype \"p\" in entry#2\npress \"OK\"";
  const auto theirAction = [this] {
    ASSERT_TRUE(zoltest::SetRegistryText(kTxtMenu, "3;&Theirs", "THEIRS '%s'", sim::RegistryView::User));
  };
  const auto theirView = [this] {
    ASSERT_TRUE(zoltest::SetRegistryText(kTxtMenu, "2;&View", "THEIRS '%s'", sim::RegistryView::User));
  };
  const auto theirIcon = [this] {
    ASSERT_EQ(sim::SetUserTypeIcon(registry(), sim::TypeIconKind::Files, "TXT     ", 500), 0);
  };
  struct Case {
    const char* what;
    bool userKey;  // TXT has a user key when the editor opens; else only the system's
    std::function<void()> theirs;
    std::string mine, last;
    bool refused;
    bool staged = false;  // theirs comes once the save has made its stage, before it looks again
  } cases[] = {
      {"an action saved to a type the user had a key of", true, theirAction, removeView,
       "press \"OK\"\nanswer ok\npress \"Cancel\"", true},
      {"a first change of a type the user had no key of", false, theirAction, removeView,
       "press \"OK\"\nanswer ok\npress \"Cancel\"", true},
      {"Reset over another session's action", true, theirAction, "",
       "press \"Reset\"\nanswer ok\nanswer ok\npress \"Cancel\"", true},
      {"an icon set there, chosen here too", false, theirIcon, kChooseIcon,
       "press \"OK\"\nanswer ok\npress \"Cancel\"", true},
      {"an icon set there, left alone here", false, theirIcon, addPrint, "press \"OK\"", false},
      {"an action changed while the save staged", true, theirView, removeView,
       "press \"OK\"\nanswer ok\npress \"Cancel\"", true, true},
      {"a first key of the type written while the save staged", false, theirAction, removeView,
       "press \"OK\"\nanswer ok\npress \"Cancel\"", true, true},
      {"Reset over an action changed while it staged", true, theirView, "",
       "press \"Reset\"\nanswer ok\nanswer ok\npress \"Cancel\"", true, true},
  };
  for (const Case& c : cases) {
    Fresh();
    if (c.userKey) UserMenu(kTxtMenu, {{"1;&Edit", "JOTTER FILE='%s'"}, {"2;&View", "JOTTER FILE='%s' VIEWONLY"}});
    std::string theirs;
    const auto write = [&] {
      c.theirs();
      theirs = UserLayerAndIcon();
    };
    midway_ = [&] {
      if (!c.staged) return write();
      AfterStaged(host(), [&] {
        write();
        // The stage is the save's own, and goes with it.
        for (size_t at; (at = theirs.find("\\ZOLZU2.KEPT")) != std::string::npos;)
          theirs.erase(at, theirs.find('\n', at) + 1 - at);
      });
    };
    ASSERT_EQ(Run(zolzu2::PageFiles, 0, "TXT", 23, c.mine, c.last), c.refused ? StatusCancelled : 0) << c.what;
    AfterStaged(host(), nullptr);
    if (c.refused) {
      EXPECT_EQ(BoxesWith("This type was changed in another session after this window read it"), 1u) << c.what;
      EXPECT_EQ(UserLayerAndIcon(), theirs) << c.what;
      EXPECT_EQ(changed_, 0u) << c.what;
      continue;
    }
    EXPECT_EQ(sim::LookupTypeIcon(registry(), sim::TypeIconKind::Files, "TXT     "), 500) << c.what;
    ASSERT_EQ(Run(zolzu2::PageFiles, 0, "TXT", 500, ""), StatusCancelled) << c.what;
    EXPECT_NE(std::find(seen_.rows.begin(), seen_.rows.end(), "&Print|p"), seen_.rows.end()) << c.what;
  }
}

}  // namespace
